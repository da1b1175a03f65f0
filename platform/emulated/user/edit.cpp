// edit.cpp -- the edit control: text, selection, caret, scrolling and the
// EM_* messages with their Windows 3.1 parameter packing.
#include <algorithm>
#include <tuple>

#include "platform/emulated/user/controls.h"

namespace emu {

// Implements a text field whose text, caret, selection and scroll position live in one Window and
// are changed in place. Work on lines starts from a layout computed afresh from text, style and
// canvas width, so no line table has to be kept in step with edits. Keys move a caret and drop the
// selection, while messages can also set a selection, replace it or scroll the view away from the
// caret. Text has to change before the caret is placed, because clamping and scrolling read the
// new text.
int EditTextColumns(const Window &edit) {
    // A vertical scroll bar takes the last column, and a blank one keeps
    // the text off it.
    int columns = edit.canvas.columns - ((edit.style & style::kVScroll) ? 2 : 0);
    return std::max(1, columns);
}

// Returns at least one line even for empty text, which callers rely on when they index the result
// or subtract one from its size. Each line holds its start, the end of its shown part and the
// offset where the following line begins; a line break or a swallowed blank lies between the last
// two.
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
    // One pass per paragraph. Text that ends in a newline gets a further, empty pass: "a\r\n"
    // gives {0, 1, 3} and {3, 3, 3}, so the caret has a line to stand on after the final break.
    for (;;) {
        std::size_t nl = text.find('\n', p);
        std::size_t q = nl == std::string::npos ? text.size() : nl;
        // The test q > p keeps text[q - 1] inside this paragraph; for empty text it would
        // otherwise read before the start.
        std::size_t shown_end = (q > p && text[q - 1] == '\r') ? q - 1 : q;
        std::size_t next_paragraph = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t s = p;
        while (wrap) {
            // Tab stops count from the start of the wrapped line, so the column restarts with each
            // one.
            int column = 0;
            std::size_t i = s;
            std::size_t last_blank = std::string::npos;
            while (i < shown_end) {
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
            // At width 23, "aaaa bbbb cccc dddd eeee ffff" overflows at offset 23, inside "eeee".
            // The last blank is at 19, so the line ends at 19 and the next starts at 20. A blank
            // at s itself does not count, since cutting there would give an empty line.
            std::size_t cut, next;
            // The overflowing character is itself a blank: the words before it fill the line
            // exactly, and the blank is swallowed.
            if (text[i] == ' ') {
                cut = i;
                next = i + 1;
            } else if (last_blank != std::string::npos && last_blank > s) {
                cut = last_blank;
                next = last_blank + 1;
            } else {
                // A word longer than the line is cut at the width. Taking at least one character
                // matters when even the first does not fit, such as a tab in a field under 8
                // columns; otherwise s would stand still and the loop would not end.
                cut = std::max(i, s + 1);
                next = cut;
            }
            lines.push_back({s, cut, next});
            s = next;
        }
        // The unwrapped rest of the paragraph, which may be empty.
        lines.push_back({s, shown_end, next_paragraph});
        if (nl == std::string::npos)
            break;
        p = nl + 1;
    }
    return lines;
}

// Picks the last line that starts at or before the caret. Where a long word was cut, the offset
// shared by both lines belongs to the lower one; a caret on a swallowed blank stays on the upper
// one.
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
    if (edit.caret < edit.first_column)
        edit.first_column = edit.caret;
    else if (edit.caret >= edit.first_column + columns)
        edit.first_column = edit.caret - columns + 1;
}

// The caret goes to the end the caller named, even if that is the lower one: 8 to 2 selects [2, 8)
// with the caret at 2. Both ends are clamped to the text first.
void EditSetSelection(Window &edit, std::uint16_t start, std::uint16_t end, bool scroll) {
    const auto before =
        std::tuple(edit.sel_start, edit.sel_end, edit.caret, edit.first_line, edit.first_column);
    auto length = static_cast<std::uint16_t>(edit.text.size());
    if (start == 0xFFFF) {
        // Start -1 removes the selection and leaves the caret where it is.
        edit.sel_start = edit.sel_end = edit.caret;
    } else {
        start = std::min(start, length);
        end = std::min(end, length); // 0xFFFF: to the end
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

// The limit covers the whole text, not the insertion: 8 characters with 3 selected and a limit of
// 10 leave room for 5. What does not fit is cut off, yet the selection is removed even when the
// room is 0. Read-only state is not consulted here.
void EditReplaceSelection(Window &edit, std::string_view text, std::size_t limit) {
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
        // Cannot go below zero, as the caret's line starts at or before the caret. The column
        // counts characters, and a shorter target line caps it at its end.
        std::size_t column = edit.caret - lines[static_cast<std::size_t>(current)].start;
        const EditLine &to = lines[static_cast<std::size_t>(target)];
        edit.caret = static_cast<std::uint16_t>(std::min(to.start + column, to.end));
    }
    edit.sel_start = edit.sel_end = edit.caret;
    EditScrollToCaret(edit);
    edit.dirty = true;
}

namespace {

// The display width of text[from, to) starting at display column `column`
// (a tab reaches the next multiple of 8).
int DisplayWidth(const std::string &text, std::size_t from, std::size_t to, int column) {
    int start = column;
    for (std::size_t i = from; i < to && i < text.size(); ++i)
        column += text[i] == '\t' ? 8 - column % 8 : 1;
    return column - start;
}

// The offset within [line.start, line.end] shown at display column `column`.
std::size_t OffsetAt(const std::string &text, const EditLine &line, int column) {
    int at = 0;
    for (std::size_t i = line.start; i < line.end; ++i) {
        int width = text[i] == '\t' ? 8 - at % 8 : 1;
        // The right part of a tab rounds to the offset behind it: for a tab over columns 0 to 7,
        // columns 0 to 4 give i and 5 to 7 give i + 1. One-cell characters give i.
        if (column < at + width)
            return column - at > width / 2 ? i + 1 : i;
        at += width;
    }
    return line.end;
}

// Clamps to the present text, so a caller that edits must do so first.
void SetCaret(Window &edit, std::size_t caret) {
    edit.caret = static_cast<std::uint16_t>(std::min(caret, edit.text.size()));
    edit.sel_start = edit.sel_end = edit.caret;
    EditScrollToCaret(edit);
    edit.dirty = true;
}

// One step left or right; a CR LF pair is one step.
std::size_t Step(const std::string &text, std::size_t at, bool forward) {
    if (forward) {
        if (at >= text.size())
            return at;
        return text.compare(at, 2, "\r\n") == 0 ? at + 2 : at + 1;
    }
    // At either end of the text the offset comes back unchanged, which EditKey reads as nothing to
    // delete.
    if (at == 0)
        return 0;
    return at >= 2 && text.compare(at - 2, 2, "\r\n") == 0 ? at - 2 : at - 1;
}

// Removes [from, to); from must not exceed to, as the length is unsigned.
void Erase(Window &edit, std::size_t from, std::size_t to) {
    edit.text.erase(from, to - from);
    SetCaret(edit, from);
}

// A page is one row less than the view, so one line stays visible. The view moves before the
// caret, whose own scrolling then corrects it only if the caret fell outside.
void Page(Window &edit, int direction) {
    auto count = static_cast<std::int32_t>(LayoutEdit(edit).size());
    std::int32_t page = std::max(1, edit.canvas.rows - 1);
    edit.first_line =
        std::clamp(edit.first_line + direction * page, 0, std::max(0, count - edit.canvas.rows));
    EditMoveCaretLines(edit, direction * page);
}

} // namespace

// Gives no cell when the caret is scrolled out of view. A caret on a swallowed blank or inside a
// CR LF shows at its line's end.
std::optional<std::pair<int, int>> EditCaretCell(const Window &edit) {
    auto lines = LayoutEdit(edit);
    std::size_t line = IsMultiLine(edit) ? EditCaretLine(edit, lines) : 0;
    int row = static_cast<int>(line) - (IsMultiLine(edit) ? edit.first_line : 0);
    int column = DisplayWidth(edit.text, lines[line].start,
                              std::min<std::size_t>(edit.caret, lines[line].end), 0) -
                 edit.first_column;
    if (row < 0 || row >= edit.canvas.rows || column < 0 || column >= EditTextColumns(edit))
        return std::nullopt;
    return std::pair{column, row};
}

// The reverse of EditCaretCell: scroll offsets are added back, and a row below the text lands on
// the last line.
void EditPlaceCaret(Window &edit, int column, int row) {
    auto lines = LayoutEdit(edit);
    std::size_t index =
        IsMultiLine(edit) ? static_cast<std::size_t>(std::max(0, edit.first_line + row)) : 0;
    if (index >= lines.size())
        index = lines.size() - 1;
    SetCaret(edit, OffsetAt(edit.text, lines[index], column + edit.first_column));
}

// From three rows up, the result stays between 1 and rows - 2, leaving the first and last row
// free. With 5 rows and 41 lines the view can start at 0 to 36; a start of 18 gives 1 + 18 * 2 /
// 36 = 2.
int ScrollThumbRow(const Window &edit, int line_count) {
    int rows = edit.canvas.rows;
    if (rows < 3)
        return 0;
    int last_first = std::max(0, line_count - rows); // the view of the last line
    if (last_first == 0)
        return 1;
    int first = std::clamp(edit.first_line, 0, last_first); // EM_LINESCROLL may go further
    return 1 + first * (rows - 3) / last_first;
}

// Moves the view and leaves the caret alone. It stops with the last line at the bottom, while
// EM_LINESCROLL can bring that line to the top.
void EditScrollLines(Window &edit, std::int32_t lines) {
    if (!IsMultiLine(edit))
        return;
    auto count = static_cast<std::int32_t>(LayoutEdit(edit).size());
    edit.first_line = std::clamp(edit.first_line + lines, 0, std::max(0, count - edit.canvas.rows));
    edit.dirty = true;
}

// Returns true only when the key changed the text; caret moves and refused deletions return false.
bool EditKey(Window &edit, Key key) {
    bool selection = edit.sel_start != edit.sel_end;
    switch (key) {
    case Key::Left:
    case Key::Right: {
        bool forward = key == Key::Right;
        // A selection collapses to the end the arrow points to.
        if (selection)
            SetCaret(edit, forward ? edit.sel_end : edit.sel_start);
        else
            SetCaret(edit, Step(edit.text, edit.caret, forward));
        return false;
    }
    case Key::Up:
    case Key::Down:
        EditMoveCaretLines(edit, key == Key::Up ? -1 : 1);
        return false;
    case Key::Home:
    case Key::End: {
        // Home and End work on the wrapped line the caret is in, not on the whole paragraph.
        auto lines = LayoutEdit(edit);
        const EditLine &line = lines[EditCaretLine(edit, lines)];
        SetCaret(edit, key == Key::Home ? line.start : line.end);
        return false;
    }
    case Key::PageUp:
    case Key::PageDown:
        if (IsMultiLine(edit))
            Page(edit, key == Key::PageUp ? -1 : 1);
        return false;
    case Key::Backspace:
    case Key::Delete: {
        if (edit.read_only)
            return false;
        if (selection) {
            Erase(edit, edit.sel_start, edit.sel_end);
            return true;
        }
        // The deletion spans the caret and one step from it, so Backspace behind a CR LF removes
        // both characters. The step lies before the caret for Backspace and behind it for Delete,
        // hence the min and max below.
        std::size_t other = Step(edit.text, edit.caret, key == Key::Delete);
        if (other == edit.caret)
            return false;
        Erase(edit, std::min<std::size_t>(other, edit.caret),
              std::max<std::size_t>(other, edit.caret));
        return true;
    }
    default:
        return false;
    }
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
        // A null pointer counts as empty text, so the message then just deletes the selection.
        const char *text = reinterpret_cast<const char *>(lParam);
        EditReplaceSelection(edit, text ? text : "", kEditLimit);
        return 0;
    }
    case EM_LINESCROLL: {
        if (!IsMultiLine(edit))
            return FALSE;
        // The words are signed: 0xFFFE scrolls two lines back.
        auto lines = static_cast<std::int16_t>(LOWORD(lParam));
        auto columns = static_cast<std::int16_t>(HIWORD(lParam));
        auto count = static_cast<std::int32_t>(LayoutEdit(edit).size());
        edit.first_line = std::clamp(edit.first_line + lines, 0, std::max(0, count - 1));
        edit.first_column = std::max(0, edit.first_column + columns);
        edit.dirty = true;
        return TRUE;
    }
    case EM_SETREADONLY:
        // The state is kept twice, as the flag that EditKey checks and as a style bit; both must
        // change together.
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

} // namespace emu
