// canvas.cpp -- the character-cell canvas and what GDI draws on it.
#include <algorithm>
#include <vector>

#include "platform/emulated/user/draw.h"

namespace emu {

namespace {

// Smallest n with size * n + offset >= p (floor division for negative p).
int FirstCell(int p, int size, int offset) {
    // Integer division truncates toward zero, which already rounds a negative d up, so only a
    // positive remainder needs the extra step. With size 4 and offset 2, p = 5 gives d = 3 and q =
    // 0, raised to 1 (centre 6); p = -3 gives d = -5 and q = -1 (centre -2), which stands.
    int d = p - offset;
    int q = d / size;
    if (q * size < d)
        ++q;
    return q;
}

// Half-open in both directions. After clipping an end may lie at or before its start, which means
// that no cell is covered.
struct CellRange {
    int first_column, end_column, first_row, end_row;
};

// The cells whose centres lie inside rect, clipped to the canvas.
CellRange Covered(const Canvas &canvas, const RECT &rect) {
    CellRange r;
    r.first_column = std::max(0, FirstCell(rect.left, kCellWidth, kCellWidth / 2));
    r.end_column = std::min(canvas.columns, FirstCell(rect.right, kCellWidth, kCellWidth / 2));
    r.first_row = std::max(0, FirstCell(rect.top, kCellHeight, kCellHeight / 2));
    r.end_row = std::min(canvas.rows, FirstCell(rect.bottom, kCellHeight, kCellHeight / 2));
    return r;
}

// An empty range holds no cell, so callers need no separate test for it.
bool Inside(const CellRange &r, int column, int row) {
    return column >= r.first_column && column < r.end_column && row >= r.first_row &&
           row < r.end_row;
}

// Tab stops fall at every eighth character of the output. The loop adds a blank before it tests,
// so a tab already at a stop moves on a full eight: "ab" and a tab give six blanks, and eight
// letters and a tab give eight.
std::string ExpandTabs(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') {
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// Breaks one paragraph into lines of at most `width` characters, after blanks.
void WrapInto(std::vector<std::string> &lines, std::string_view paragraph, int width) {
    // A width of zero would remove nothing in the hard split below, and the loop would never end.
    if (width < 1)
        width = 1;
    auto w = static_cast<std::size_t>(width);
    while (paragraph.size() > w) {
        // The search starts at index w, one past the line's last character, so a word ending
        // exactly at the width still fits. "hello big world" at width 9 finds the blank at 9 and
        // gives "hello big" and "world".
        std::size_t cut = paragraph.rfind(' ', w);
        // With no blank to break at, or only a leading one, the text is cut at the width, so each
        // pass makes progress.
        if (cut == std::string_view::npos || cut == 0) {
            lines.emplace_back(paragraph.substr(0, w));
            paragraph.remove_prefix(w);
            continue;
        }
        lines.emplace_back(paragraph.substr(0, cut));
        // The one blank at the break is dropped; further blanks after it start the next line.
        paragraph.remove_prefix(cut + 1);
    }
    // An empty paragraph still adds one empty line, so blank lines keep their height.
    lines.emplace_back(paragraph);
}

} // namespace

// The old contents are discarded, and even a zero or negative size leaves one cell. With cells 4
// wide, cx = 9 gives two columns (centres 2 and 6), and cx = 11 gives three.
void Canvas::resize(int cx, int cy) {
    // Cells whose centres lie in [0, cx) x [0, cy).
    columns = std::max(1, FirstCell(cx, kCellWidth, kCellWidth / 2));
    rows = std::max(1, FirstCell(cy, kCellHeight, kCellHeight / 2));
    cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
}

void Canvas::resize_cells(int new_columns, int new_rows) {
    columns = std::max(1, new_columns);
    rows = std::max(1, new_rows);
    cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
}

// Uses the same rule as Canvas::resize, so the two agree on a width's column count; keep them in
// step.
int CellsAcross(int cx) {
    return std::max(1, FirstCell(cx, kCellWidth, kCellWidth / 2));
}

// Cells are stored row by row. Column and row are checked separately, because a column past the
// end would otherwise land in the next row. PutText and PutGlyph rely on the null result to clip
// at the canvas edge.
Cell *Canvas::at(int column, int row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    return &cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(column)];
}

const Cell *Canvas::at(int column, int row) const {
    // The cast only shares the lookup: nothing is written, and the result is const again.
    return const_cast<Canvas *>(this)->at(column, row);
}

std::string Canvas::row_text(int row) const {
    std::string s;
    for (int c = 0; c < columns; ++c)
        if (const Cell *cell = at(c, row))
            s += cell->ch;
    return s;
}

// One character per cell, so an index here matches the same index in row_text.
std::string Canvas::inverted_row(int row) const {
    std::string s;
    for (int c = 0; c < columns; ++c)
        if (const Cell *cell = at(c, row))
            s += cell->inverted ? '#' : '.';
    return s;
}

std::string Canvas::text() const {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        std::string line = row_text(r);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (r)
            out += '\n';
        out += line;
    }
    // Empty rows at the bottom vanish, while those above the last text stay as empty lines.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void FillOn(Canvas &canvas, const RECT &rect, COLORREF colour) {
    CellRange r = Covered(canvas, rect);
    // An empty column range must stop here, since std::fill would get an end before its start.
    // Empty row ranges simply skip the loop.
    if (r.first_column >= r.end_column)
        return;
    // Every field but the background takes its default, so the fill also replaces the character,
    // glyph and inverted flag that a cell held.
    Cell filled;
    filled.background = colour;
    // A row's covered cells lie side by side: each row is filled at once.
    for (int row = r.first_row; row < r.end_row; ++row) {
        Cell *first = canvas.at(r.first_column, row);
        std::fill(first, first + (r.end_column - r.first_column), filled);
    }
}

// Inverting the same rectangle twice restores it. Covered has clipped to the canvas, so at()
// cannot return null here.
void InvertOn(Canvas &canvas, const RECT &rect) {
    CellRange r = Covered(canvas, rect);
    for (int row = r.first_row; row < r.end_row; ++row)
        for (int column = r.first_column; column < r.end_column; ++column)
            canvas.at(column, row)->inverted = !canvas.at(column, row)->inverted;
}

void PutText(Canvas &canvas, int column, int row, std::string_view text, COLORREF colour,
             COLORREF background) {
    for (char c : text) {
        if (Cell *cell = canvas.at(column, row))
            *cell = Cell{c, Glyph::None, colour, background};
        // The column advances for characters off the canvas too, so text starting at column -2
        // shows its third character in column 0.
        ++column;
    }
}

void PutGlyph(Canvas &canvas, int column, int row, Glyph glyph, char stand_in, COLORREF colour,
              COLORREF background) {
    if (Cell *cell = canvas.at(column, row))
        *cell = Cell{stand_in, glyph, colour, background};
}

// Rounds down for negative positions as well: with cells 4 wide, x = -3 gives -1 / 4, which must
// be column -1, where plain division would give 0.
CellOrigin CellOriginOf(const Window &control) {
    // The dialog cell holding the centre of the control's first cell, (x + 2, y + 4).
    auto floor_div = [](int p, int size) { return p >= 0 ? p / size : -((size - 1 - p) / size); };
    return CellOrigin{floor_div(control.x + kCellWidth / 2, kCellWidth),
                      floor_div(control.y + kCellHeight / 2, kCellHeight)};
}

// "&File" becomes "File" and "R&&D" becomes "R&D", since the character after an ampersand is
// copied as it is. An ampersand at the very end is dropped.
std::string WithoutPrefix(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

int DrawTextOn(Canvas &canvas, std::string_view text, RECT &rect, UINT format, COLORREF colour,
               COLORREF background) {
    std::string shown = (format & kDtNoPrefix) ? std::string(text) : WithoutPrefix(text);
    if (format & kDtExpandTabs)
        shown = ExpandTabs(shown);

    int width = rect.right - rect.left;
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(shown);
    } else {
        std::string_view rest = shown;
        for (;;) {
            std::size_t nl = rest.find('\n');
            // With no newline left, nl is npos and the paragraph is the whole rest. Text ending in
            // a newline therefore yields a last empty line, which counts in the height.
            std::string_view paragraph = rest.substr(0, nl);
            if (!paragraph.empty() && paragraph.back() == '\r')
                paragraph.remove_suffix(1);
            if (format & kDtWordBreak)
                WrapInto(lines, paragraph, width / kCellWidth);
            else
                lines.emplace_back(paragraph);
            if (nl == std::string_view::npos)
                break;
            rest.remove_prefix(nl + 1);
        }
    }
    int height = static_cast<int>(lines.size()) * kCellHeight;

    // Measuring leaves the canvas alone and moves only the right and bottom edges. Any wrapping
    // above has already used the width that the caller passed in.
    if (format & kDtCalcRect) {
        std::size_t longest = 0;
        for (const auto &line : lines)
            longest = std::max(longest, line.size());
        rect.right = static_cast<std::int16_t>(rect.left + static_cast<int>(longest) * kCellWidth);
        rect.bottom = static_cast<std::int16_t>(rect.top + height);
        return height;
    }

    RECT clip = rect;
    // Covered still clips this huge rectangle to the canvas, which keeps the unchecked at() below
    // from returning null.
    if (format & DT_NOCLIP)
        clip = RECT{-32768, -32768, 32767, 32767};
    CellRange allowed = Covered(canvas, clip);

    int y = rect.top;
    // Vertical placement applies to single lines only. With cells 8 high, a rectangle from 0 to 20
    // centres at y = 6, which FirstCell turns into row 1.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - kCellHeight) / 2;
        else if (format & kDtBottom)
            y = rect.bottom - kCellHeight;
    }
    for (const std::string &line : lines) {
        int line_width = static_cast<int>(line.size()) * kCellWidth;
        int x = rect.left;
        // A line wider than the rectangle starts left of it, and its two ends are clipped alike
        // unless DT_NOCLIP is set.
        if (format & DT_CENTER)
            x = rect.left + (width - line_width) / 2;
        else if (format & kDtRight)
            x = rect.right - line_width;
        int row = FirstCell(y, kCellHeight, kCellHeight / 2);
        for (std::size_t i = 0; i < line.size(); ++i) {
            int column =
                FirstCell(x + static_cast<int>(i) * kCellWidth, kCellWidth, kCellWidth / 2);
            // Skips rather than stops, because a line that starts left of the clip may still enter
            // it.
            if (!Inside(allowed, column, row))
                continue;
            *canvas.at(column, row) = Cell{line[i], Glyph::None, colour, background};
        }
        y += kCellHeight;
    }
    // The full height of the lines, including those that were clipped.
    return height;
}

} // namespace emu
