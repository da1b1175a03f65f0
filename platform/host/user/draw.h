// draw.h -- drawing on a character-cell canvas in pixel coordinates.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/user/user.h"

namespace host {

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
// A control's text as shown: "&&" is '&', a single '&' marks a hot key.
std::string WithoutPrefix(std::string_view text);

} // namespace host
