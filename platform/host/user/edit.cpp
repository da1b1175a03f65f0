// edit.cpp -- the edit control: text, selection, caret, scrolling and the
// EM_* messages with their Windows 3.1 parameter packing.
#include <algorithm>
#include <tuple>

#include "platform/host/user/controls.h"

namespace host {

// Keeps an edit control's text, selection, caret and scroll position consistent, and answers its
// EM_ messages. LayoutEdit recomputes the lines from the text on each call, so no cached layout
// can go stale. The functions that move the caret set the offsets first, then may call
// EditScrollToCaret to bring it into view, and mark the window dirty for the painter. The width
// computed here is at least one column, which wrapping and scrolling rely on.
int EditTextColumns(const Window &edit) {
    // A vertical scroll bar takes the last column.
    int columns = edit.canvas.columns - ((edit.style & style::kVScroll) ? 1 : 0);
    return std::max(1, columns);
}

// Each line holds its start, the end of its shown text and the start of what follows. Unwrapped,
// "ab\r\ncd" gives {0,2,4} and {4,6,6}. Empty text still gives one line, and a trailing newline
// adds an empty last one, so callers may index the result without testing for empty.
std::vector<EditLine> LayoutEdit(const Window &edit) {
    const std::string &text = edit.text;
    std::vector<EditLine> lines;
    if (!IsMultiLine(edit)) {
        lines.push_back({0, text.size(), text.size()});
        return lines;
    }
    // A multi-line edit without ES_AUTOHSCROLL wraps its words at its width.
    bool wrap = (edit.style & style::kAutoHScroll) == 0;
    int width = EditTextColumns(edit);
    std::size_t p = 0;
    for (;;) {
        std::size_t nl = text.find('\n', p);
        std::size_t q = nl == std::string::npos ? text.size() : nl;
        // Hides a carriage return before the break, while next_paragraph still counts it. The q >
        // p test keeps an empty paragraph from looking at the character before it.
        std::size_t shown_end = (q > p && text[q - 1] == '\r') ? q - 1 : q;
        std::size_t next_paragraph = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t s = p;
        // Emits full lines until the rest fits; the rest is pushed after the loop. At width 8,
        // "hello world" stops at offset 8, goes back to the blank at 5 and gives {0,5,6}, then
        // {6,11,11}.
        while (wrap) {
            int column = 0;
            std::size_t i = s;
            std::size_t last_blank = std::string::npos;
            while (i < shown_end) {
                // A tab reaches to the next multiple of 8: at column 3 it takes 5 columns.
                int w = text[i] == '\t' ? 8 - column % 8 : 1;
                if (column + w > width)
                    break;
                if (text[i] == ' ')
                    last_blank = i;
                column += w;
                ++i;
            }
            if (i >= shown_end)
                break;
            std::size_t cut, next;
            // A blank that falls just past the edge is swallowed by the break, so the next line
            // does not begin with it.
            if (text[i] == ' ') {
                cut = i;
                next = i + 1;
            } else if (last_blank != std::string::npos && last_blank > s) {
                cut = last_blank;
                next = last_blank + 1;
            } else {
                // No usable blank: the word is split at the edge. Taking at least one character
                // guarantees progress when a tab is wider than the whole control; otherwise s
                // would never advance.
                cut = std::max(i, s + 1);
                next = cut;
            }
            lines.push_back({s, cut, next});
            s = next;
        }
        lines.push_back({s, shown_end, next_paragraph});
        if (nl == std::string::npos)
            break;
        p = nl + 1;
    }
    return lines;
}

std::size_t EditCaretLine(const Window &edit, const std::vector<EditLine> &lines) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= edit.caret)
            line = i;
    return line;
}

void EditScrollToCaret(Window &edit) {
    if (IsMultiLine(edit)) {
        auto lines = LayoutEdit(edit);
        auto line = static_cast<std::int32_t>(EditCaretLine(edit, lines));
        if (line < edit.first_line)
            edit.first_line = line;
        else if (line >= edit.first_line + edit.canvas.rows)
            edit.first_line = line - edit.canvas.rows + 1;
        return;
    }
    std::int32_t columns = EditTextColumns(edit);
    // The caret needs a cell of its own even after the last character: with 10 columns, caret 10
    // moves first_column to 1.
    if (edit.caret < edit.first_column)
        edit.first_column = edit.caret;
    else if (edit.caret >= edit.first_column + columns)
        edit.first_column = edit.caret - columns + 1;
}

void EditSetSelection(Window &edit, std::uint16_t start, std::uint16_t end, bool scroll) {
    // The scroll position is part of the snapshot, so a call that only scrolls still repaints.
    const auto before =
        std::tuple(edit.sel_start, edit.sel_end, edit.caret, edit.first_line, edit.first_column);
    auto length = static_cast<std::uint16_t>(edit.text.size());
    if (start == 0xFFFF) {
        // Start -1 removes the selection and leaves the caret where it is.
        edit.sel_start = edit.sel_end = edit.caret;
    } else {
        start = std::min(start, length);
        end = std::min(end, length); // 0xFFFF: to the end
        // The caret takes the end as given, before the two are ordered: 5 to 2 selects 2..5 with
        // the caret at 2.
        edit.caret = end;
        edit.sel_start = std::min(start, end);
        edit.sel_end = std::max(start, end);
    }
    if (scroll)
        EditScrollToCaret(edit);
    // Only a change needs painting: procedures that fix the selection on
    // WM_CTLCOLOR must not paint for ever.
    if (before !=
        std::tuple(edit.sel_start, edit.sel_end, edit.caret, edit.first_line, edit.first_column))
        edit.dirty = true;
}

void EditReplaceSelection(Window &edit, std::string_view text, std::size_t limit) {
    // The limit is on the resulting text, and what does not fit is cut off. With limit 10, 8
    // characters and 3 of them selected, 5 are kept and 5 may come in. With no room left the
    // selection is still deleted.
    std::size_t kept = edit.text.size() - (edit.sel_end - edit.sel_start);
    std::size_t room = kept < limit ? limit - kept : 0;
    text = text.substr(0, std::min(text.size(), room));
    edit.text.replace(edit.sel_start, edit.sel_end - edit.sel_start, text);
    edit.caret = static_cast<std::uint16_t>(edit.sel_start + text.size());
    edit.sel_start = edit.sel_end = edit.caret;
    EditScrollToCaret(edit);
    edit.dirty = true;
}

void EditMoveCaretLines(Window &edit, int delta) {
    if (!IsMultiLine(edit)) {
        // A single-line edit takes Up and Down as Left and Right.
        int caret = std::clamp(edit.caret + delta, 0, static_cast<int>(edit.text.size()));
        edit.caret = static_cast<std::uint16_t>(caret);
    } else {
        auto lines = LayoutEdit(edit);
        auto current = static_cast<int>(EditCaretLine(edit, lines));
        int target = std::clamp(current + delta, 0, static_cast<int>(lines.size()) - 1);
        // The column is a count of characters, recomputed on each move: going from column 8 to a
        // line of 3 lands on 3, and the next move starts from 3.
        std::size_t column = edit.caret - lines[static_cast<std::size_t>(current)].start;
        const EditLine &to = lines[static_cast<std::size_t>(target)];
        edit.caret = static_cast<std::uint16_t>(std::min(to.start + column, to.end));
    }
    edit.sel_start = edit.sel_end = edit.caret;
    EditScrollToCaret(edit);
    edit.dirty = true;
}

LRESULT EditMessage(Window &edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL:
        return MAKELONG(edit.sel_start, edit.sel_end);
    case EM_SETSEL:
        // Windows 3.1: word parameter 0 scrolls the caret into view.
        EditSetSelection(edit, LOWORD(lParam), HIWORD(lParam), wParam == 0);
        return TRUE;
    case EM_REPLACESEL: {
        // The parameter carries a host pointer; null counts as empty text and so just deletes the
        // selection.
        const char *text = reinterpret_cast<const char *>(lParam);
        EditReplaceSelection(edit, text ? text : "", kEditLimit);
        return 0;
    }
    case EM_LINESCROLL: {
        if (!IsMultiLine(edit))
            return FALSE;
        // Signed counts: 0xFFFF scrolls back by one. Only the view moves, not the caret, and the
        // last line may be scrolled up to the top row.
        auto lines = static_cast<std::int16_t>(LOWORD(lParam));
        auto columns = static_cast<std::int16_t>(HIWORD(lParam));
        auto count = static_cast<std::int32_t>(LayoutEdit(edit).size());
        edit.first_line = std::clamp(edit.first_line + lines, 0, std::max(0, count - 1));
        edit.first_column = std::max(0, edit.first_column + columns);
        edit.dirty = true;
        return TRUE;
    }
    case EM_SETREADONLY:
        // Read-only is kept both as a flag and as a style bit, and the two must change together.
        edit.read_only = wParam != 0;
        if (edit.read_only)
            edit.style |= style::kReadOnly;
        else
            edit.style &= ~style::kReadOnly;
        edit.dirty = true;
        return TRUE;
    default:
        return 0;
    }
}

} // namespace host
