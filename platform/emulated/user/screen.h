// screen.h -- the windows of the modal stack laid out on a terminal's
// character cells: what the full-screen front end shows, and where a mouse
// click lands. Nothing here talks to the terminal.
//
// Layout: a window is its client area (its canvas, one cell per 4 x 8
// dialog units, the size its template says) in a frame: a title row above
// (corner, "[-]" for the system menu, the caption centred, corner), a side
// border either side and a border row below. Dialogs are centred on the
// screen; a message box is centred over the window below it. The last row
// is the help line, over the bottom edge of a window as high as the screen.
// A screen too small for any window of the stack shows a notice instead,
// with the keys that still work (kNoticeHelp) on its last row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/emulated/user/user.h"

namespace emu {

struct ScreenCell {
    // What a cell belongs to, for a terminal that has to show it without
    // colours (and for the edit fields, without a white apart from grey).
    enum class Part : std::uint8_t { Desktop, Window, Field, ActiveTitle, InactiveTitle, HelpLine };
    char ch = ' '; // Windows ANSI
    Glyph glyph = Glyph::None;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(0, 0, 0);
    bool inverted = false;
    bool focus = false;
    Part part = Part::Desktop;
};

struct PlacedWindow {
    HWND window = 0;
    int left = 0, top = 0;     // the frame's top-left cell
    int columns = 0, rows = 0; // the frame's size
    int client_left = 0, client_top = 0;
};

struct Screen {
    int columns = 0, rows = 0;
    std::vector<ScreenCell> cells;
    std::vector<PlacedWindow> placed; // the window on top last
    bool too_small = false;
    std::optional<std::pair<int, int>> cursor; // column, row: the caret of the focused edit

    ScreenCell *at(int column, int row);
    const ScreenCell *at(int column, int row) const;
    std::string row_text(int row) const; // with the ASCII stand-ins of line drawing
    std::string text() const;            // rows without trailing blanks, joined by '\n'
};

// What the help line says under the notice: the keys that act on the
// window below it even while it cannot be shown.
inline constexpr std::string_view kNoticeHelp = "Esc cancel  F4 close";

// The size of a window's frame in cells.
std::pair<int, int> FrameSize(const Window &window);

// Lays out every shown window of the modal stack on a screen of this size.
// `help_line` goes on the last row; items (two blanks apart) that do not
// fit are left off the end.
Screen ComposeScreen(const User &user, int columns, int rows, std::string_view help_line);

// What a click (or a turn of the wheel, `wheel_lines` non-zero) at a screen
// cell does to the window on top: a click in its client area, Close from
// its "[-]" box, or nothing.
std::optional<Action> MouseAction(const Screen &screen, int column, int row,
                                  std::int32_t wheel_lines = 0);

} // namespace emu
