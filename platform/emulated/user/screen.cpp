// screen.cpp -- composing the modal stack onto terminal cells.
#include "platform/emulated/user/screen.h"

#include <algorithm>
#include <tuple>

#include "platform/emulated/user/controls.h"
#include "platform/emulated/user/draw.h"

namespace emu {

namespace {

// Paints the windows of a modal stack onto a grid of character cells and turns a mouse position on
// that grid back into a user action. ComposeScreen measures every shown window first, then either
// paints a notice that the terminal is too small or places and draws the windows from the bottom
// of the stack up, so later ones cover earlier ones. Drawing goes through Screen::at, which drops
// cells off the screen. MouseAction relies on the placements ComposeScreen recorded, so it needs
// the Screen the user is actually looking at.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr int kMenuBox = 3; // "[-]"

using Part = ScreenCell::Part;

// Replaces the whole cell, so inverted and focus marks left by a window underneath are cleared
// too. A position off the screen is ignored, which lets callers draw without clipping first.
void Put(Screen &s, int column, int row, char ch, Glyph glyph, COLORREF text, COLORREF background,
         Part part) {
    if (ScreenCell *cell = s.at(column, row))
        *cell = ScreenCell{ch, glyph, text, background, false, false, part};
}

void PutString(Screen &s, int column, int row, std::string_view text, COLORREF colour,
               COLORREF background, Part part) {
    for (char c : text) {
        // The cast matters where char is signed: ANSI letters from 0x80 up would be negative there
        // and turn into blanks.
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
        Put(s, column++, row, c, Glyph::None, colour, background, part);
    }
}

void DrawFrame(Screen &s, const Window &w, const PlacedWindow &p, bool active) {
    COLORREF bg = w.background;
    int right = p.left + p.columns - 1, bottom = p.top + p.rows - 1;
    for (int column = p.left + 1; column < right; ++column)
        Put(s, column, bottom, '-', Glyph::HLine, kBlack, bg, Part::Window);
    for (int row = p.top + 1; row < bottom; ++row) {
        Put(s, p.left, row, '|', Glyph::VLine, kBlack, bg, Part::Window);
        Put(s, right, row, '|', Glyph::VLine, kBlack, bg, Part::Window);
    }
    Put(s, p.left, p.top, '+', Glyph::TopLeft, kBlack, bg, Part::Window);
    Put(s, right, p.top, '+', Glyph::TopRight, kBlack, bg, Part::Window);
    Put(s, p.left, bottom, '+', Glyph::BottomLeft, kBlack, bg, Part::Window);
    Put(s, right, bottom, '+', Glyph::BottomRight, kBlack, bg, Part::Window);

    // The title bar: Windows 3.1's active caption is white on navy.
    Part part = active ? Part::ActiveTitle : Part::InactiveTitle;
    COLORREF text = active ? kWhite : kBlack, title_bg = active ? kNavy : kWhite;
    for (int column = p.left + 1; column < right; ++column)
        Put(s, column, p.top, ' ', Glyph::None, text, title_bg, part);
    // Cut to the space between the corners, so a very narrow frame keeps its right corner.
    PutString(s, p.left + 1, p.top, std::string("[-]").substr(0, std::max(0, p.columns - 2)), text,
              title_bg, part);
    // What is left for the caption after two corners, the box and one blank. A frame 27 wide
    // leaves 21, so a 12-character caption gets (21 - 12) / 2 = 4 more blanks and starts 9 cells
    // from the frame's left edge.
    int room = p.columns - 2 - kMenuBox - 1;
    if (room <= 0)
        return;
    std::string caption = w.text.substr(0, static_cast<std::size_t>(room));
    int at = p.left + 1 + kMenuBox + 1 + (room - static_cast<int>(caption.size())) / 2;
    PutString(s, at, p.top, caption, text, title_bg, part);
}

void DrawClient(const User &user, Screen &s, const Window &w, const PlacedWindow &p, bool on_top) {
    const Canvas &dc = w.canvas;
    auto put = [&](int column, int row, const Cell &c, Part part) {
        if (ScreenCell *cell = s.at(p.client_left + column, p.client_top + row))
            *cell = ScreenCell{c.ch, c.glyph, c.text, c.background, c.inverted, c.focus, part};
    };
    // The dialog's own canvas goes down first, because the controls are painted over it.
    for (int row = 0; row < dc.rows; ++row)
        for (int column = 0; column < dc.columns; ++column)
            put(column, row, *dc.at(column, row), Part::Window);
    // Controls in template order, each over the ones before, clipped to the client area.
    for (HWND h : w.controls) {
        const Window *c = user.window(h);
        if (!c || !c->visible)
            continue;
        CellOrigin o = CellOriginOf(*c);
        bool edit = c->kind == ControlKind::Edit;
        int text_columns = edit ? EditTextColumns(*c) : c->canvas.columns;
        for (int row = 0; row < c->canvas.rows; ++row)
            for (int column = 0; column < c->canvas.columns; ++column) {
                int x = o.left + column, y = o.top + row;
                // Clipped here against the client area, since Screen::at only knows the screen's
                // edges: a control reaching past its dialog would otherwise overwrite the frame or
                // a window below.
                if (x < 0 || y < 0 || x >= dc.columns || y >= dc.rows)
                    continue;
                put(x, y, *c->canvas.at(column, row),
                    edit && column < text_columns ? Part::Field : Part::Window);
            }
        // The caret cell is relative to the edit control. If it falls outside the client area, the
        // cursor stays unset.
        if (on_top && edit && w.focus == h)
            if (auto caret = EditCaretCell(*c)) {
                int x = o.left + caret->first, y = o.top + caret->second;
                if (x >= 0 && y >= 0 && x < dc.columns && y < dc.rows)
                    s.cursor = std::pair{p.client_left + x, p.client_top + y};
            }
    }
}

// Breaks text into lines of at most `width` characters, after blanks.
std::vector<std::string> Wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    // At least 1, so that each pass of the loop removes something even on a screen of two columns
    // or fewer.
    auto w = static_cast<std::size_t>(std::max(1, width));
    while (text.size() > w) {
        // The search starts at index w itself, so a blank just after a full line counts: "hello
        // world" at width 5 cuts at 5 and gives "hello" and "world". The loop condition keeps that
        // index inside the text.
        std::size_t cut = text.rfind(' ', w);
        // Without a usable blank the word is split at the full width; a blank at index 0 would
        // only yield an empty line.
        if (cut == std::string_view::npos || cut == 0)
            cut = w;
        lines.emplace_back(text.substr(0, cut));
        // Drops just the one blank at the break; a split inside a word loses no character.
        text.remove_prefix(std::min(text.size(), cut + (text[cut] == ' ' ? 1 : 0)));
    }
    lines.emplace_back(text);
    return lines;
}

// The help line: a blank, then as many of its items (two blanks apart) as
// the row has room for, whole.
void DrawHelpLine(Screen &s, std::string_view help_line) {
    std::string line = " " + std::string(help_line);
    auto width = static_cast<std::size_t>(s.columns);
    while (line.size() > width) {
        // Drops the last item on each pass. " Tab move  Esc cancel  F4 close" has 31 characters,
        // so at width 27 it is cut back to the 21 of " Tab move  Esc cancel".
        std::size_t cut = line.rfind("  ");
        // A single item wider than the row has no separator to cut at and is truncated instead.
        if (cut == std::string::npos || cut == 0) {
            line.resize(width);
            break;
        }
        line.resize(cut);
    }
    // Padded to the full row so the grey covers whatever a window drew there.
    line.resize(width, ' ');
    PutString(s, 0, s.rows - 1, line, kBlack, kGrey, Part::HelpLine);
}

void DrawTooSmall(Screen &s, int need_columns, int need_rows) {
    std::string notice = "This terminal is " + std::to_string(s.columns) + " x " +
                         std::to_string(s.rows) + " characters; the installer's window needs " +
                         std::to_string(need_columns) + " x " + std::to_string(need_rows) +
                         ". Please make the terminal larger.";
    // Two columns fewer than the screen, which leaves a blank on either side of a full line once
    // centred.
    auto lines = Wrap(notice, s.columns - 2);
    // The keys that still work, on the last row when the notice leaves it free.
    bool help = s.rows > static_cast<int>(lines.size());
    if (help)
        DrawHelpLine(s, kNoticeHelp);
    int room = help ? s.rows - 1 : s.rows;
    // A notice taller than the screen starts at the top row and loses its end.
    int top = std::max(0, (room - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int left = std::max(0, (s.columns - static_cast<int>(lines[i].size())) / 2);
        PutString(s, left, top + static_cast<int>(i), lines[i], kWhite, kBlack, Part::Desktop);
    }
}

} // namespace

// Cells are stored row by row. The null result for a position outside the grid is what clips the
// drawing code.
ScreenCell *Screen::at(int column, int row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    return &cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(column)];
}

const ScreenCell *Screen::at(int column, int row) const {
    return const_cast<Screen *>(this)->at(column, row);
}

// The row must lie on the screen, as the cell pointer is used without a null check.
std::string Screen::row_text(int row) const {
    std::string out;
    for (int column = 0; column < columns; ++column)
        out += at(column, row)->ch;
    return out;
}

std::string Screen::text() const {
    std::string out;
    for (int row = 0; row < rows; ++row) {
        std::string line = row_text(row);
        // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole row is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        if (row + 1 < rows)
            out += '\n';
    }
    return out;
}

std::pair<int, int> FrameSize(const Window &w) {
    return {w.canvas.columns + 2, w.canvas.rows + 2};
}

Screen ComposeScreen(const User &user, int columns, int rows, std::string_view help_line) {
    Screen s;
    s.columns = std::max(0, columns);
    s.rows = std::max(0, rows);
    s.cells.assign(static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows),
                   ScreenCell{});

    std::vector<const Window *> shown;
    int need_columns = 0, need_rows = 0;
    for (HWND h : user.modal) {
        const Window *w = user.window(h);
        if (!w || !w->visible || w->ended)
            continue;
        shown.push_back(w);
        auto [frame_columns, frame_rows] = FrameSize(*w);
        // Width and height are tracked separately and may come from different windows; one window
        // that does not fit replaces the entire stack with the notice.
        need_columns = std::max(need_columns, frame_columns);
        need_rows = std::max(need_rows, frame_rows);
    }
    if (need_columns > s.columns || need_rows > s.rows) {
        s.too_small = true;
        DrawTooSmall(s, need_columns, need_rows);
        return s;
    }
    // The help line takes the last row; on a screen just as high as the
    // window, that row is the window's bottom edge, which gives way to it.
    bool help = !help_line.empty();
    int room = help ? s.rows - 1 : s.rows;

    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Window &w = *shown[i];
        PlacedWindow p;
        p.window = w.handle;
        std::tie(p.columns, p.rows) = FrameSize(w);
        // Centres on the window placed just before it; a message box with nothing below is centred
        // on the screen like a dialog.
        if (w.message_box && !s.placed.empty()) {
            const PlacedWindow &below = s.placed.back();
            p.left = below.left + (below.columns - p.columns) / 2;
            p.top = below.top + (below.rows - p.rows) / 2;
        } else {
            // On a 60 x 20 screen with a help line, a 27 x 7 frame lands at (60 - 27) / 2 = 16 and
            // (19 - 7) / 2 = 6.
            p.left = (s.columns - p.columns) / 2;
            p.top = (room - p.rows) / 2;
        }
        p.left = std::clamp(p.left, 0, s.columns - p.columns);
        // With a help line and a window as high as the screen, room - p.rows is -1. The max keeps
        // the upper bound from falling below the lower one, which std::clamp does not allow.
        p.top = std::clamp(p.top, 0, std::max(0, room - p.rows));
        p.client_left = p.left + 1;
        p.client_top = p.top + 1;
        bool on_top = i + 1 == shown.size();
        if (on_top)
            s.cursor.reset(); // only the window on top has the caret
        DrawFrame(s, w, p, on_top);
        DrawClient(user, s, w, p, on_top);
        s.placed.push_back(p);
    }
    // Drawn after the windows, so that it wins the last row from a bottom edge lying there.
    if (help)
        DrawHelpLine(s, help_line);
    return s;
}

std::optional<Action> MouseAction(const Screen &screen, int column, int row,
                                  std::int32_t wheel_lines) {
    if (screen.too_small || screen.placed.empty())
        return std::nullopt;
    // Only the window on top takes the mouse, as befits a modal stack; a click on a window below
    // gives no action.
    const PlacedWindow &p = screen.placed.back();
    int x = column - p.client_left, y = row - p.client_top;
    Action a;
    a.where = "the mouse";
    if (x >= 0 && y >= 0 && x < p.columns - 2 && y < p.rows - 2) {
        a.verb = wheel_lines ? Action::Verb::Wheel : Action::Verb::Point;
        a.id = wheel_lines;
        // Aims at the middle of the cell in dialog units: column 3, row 3 of the client area
        // becomes 3 * 4 + 2 = 14 and 3 * 8 + 4 = 28.
        a.x = static_cast<std::int16_t>(x * kCellWidth + kCellWidth / 2);
        a.y = static_cast<std::int16_t>(y * kCellHeight + kCellHeight / 2);
        a.line = (wheel_lines ? "wheel at " : "click at ") + std::to_string(a.x) + "," +
                 std::to_string(a.y);
        return a;
    }
    // The three cells right of the corner are the "[-]" box. The rest of the title row, the
    // borders and a wheel turn over the box do nothing.
    if (!wheel_lines && row == p.top && column > p.left && column <= p.left + kMenuBox) {
        a.verb = Action::Verb::Close; // the system menu's Close
        a.line = "close";
        return a;
    }
    return std::nullopt;
}

} // namespace emu
