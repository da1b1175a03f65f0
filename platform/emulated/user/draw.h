// draw.h -- drawing on a character-cell canvas in pixel coordinates.
#pragma once

#include <string>
#include <string_view>

#include "platform/emulated/user/user.h"

namespace emu {

// DrawText formats beyond the ones the installer names.
inline constexpr UINT kDtRight = 0x0002;
inline constexpr UINT kDtBottom = 0x0008;
inline constexpr UINT kDtWordBreak = 0x0010;
inline constexpr UINT kDtExpandTabs = 0x0040;
inline constexpr UINT kDtCalcRect = 0x0400;
inline constexpr UINT kDtNoPrefix = 0x0800;

inline constexpr int kCellWidth = 4;
inline constexpr int kCellHeight = 8;

void FillOn(Canvas &canvas, const RECT &rect, COLORREF colour);
void InvertOn(Canvas &canvas, const RECT &rect);
// DrawText on a canvas with an opaque background; returns the text's height.
int DrawTextOn(Canvas &canvas, std::string_view text, RECT &rect, UINT format, COLORREF colour,
               COLORREF background);
// Writes characters from cell (column, row) on, clipped to the canvas.
void PutText(Canvas &canvas, int column, int row, std::string_view text, COLORREF colour,
             COLORREF background);
// The cells across a window cx pixels wide.
int CellsAcross(int cx);
// One line-drawing piece, with its ASCII stand-in.
void PutGlyph(Canvas &canvas, int column, int row, Glyph glyph, char stand_in, COLORREF colour,
              COLORREF background);
// Where a control's cells lie on its dialog's canvas: control cell (c, r)
// is dialog cell (left + c, top + r), the one that holds its centre.
struct CellOrigin {
    int left = 0, top = 0;
};
CellOrigin CellOriginOf(const Window &control);
// A control's text as shown: "&&" is '&', a single '&' marks a hot key.
std::string WithoutPrefix(std::string_view text);

} // namespace emu
