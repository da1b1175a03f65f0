// gdi.cpp -- GDI of the emulated machine: device contexts on window
// canvases, stock brushes and fonts, and the drawing calls.
#include <cstring>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/draw.h"

using emu::TheMachine;

namespace {

constexpr COLORREF kInvalidColour = 0x80000000;

emu::GdiObject *Dc(HDC dc) {
    return TheMachine().user.gdi_object(dc, emu::GdiKind::Dc);
}

// The canvas a DC draws on; none for the screen DC or a window that is gone.
emu::Canvas *CanvasOf(const emu::GdiObject &dc) {
    emu::Window *w = TheMachine().user.window(dc.window);
    return w ? &w->canvas : nullptr;
}

} // namespace

HDC GetDC(HWND window) {
    auto &user = TheMachine().user;
    if (emu::FailCall("GetDC"))
        return 0;
    if (window != 0 && !user.window(window))
        return 0;
    HANDLE h = user.new_handle();
    if (h == 0)
        return 0;
    emu::GdiObject dc;
    dc.kind = emu::GdiKind::Dc;
    dc.window = window;
    user.gdi.emplace(h, dc);
    return h;
}

std::int16_t ReleaseDC(HWND, HDC dc) {
    if (!Dc(dc))
        return 0;
    TheMachine().user.gdi.erase(dc);
    // Drawing done outside painting (the copy's bar, which dispatches no
    // messages) is seen now, not at the next turn of the modal loop.
    TheMachine().user.drawn();
    return 1;
}

std::int16_t FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
    emu::GdiObject *d = Dc(dc);
    emu::GdiObject *b = TheMachine().user.gdi_object(brush, emu::GdiKind::Brush);
    if (!d || !b || !rect)
        return 0;
    if (emu::Canvas *canvas = CanvasOf(*d))
        emu::FillOn(*canvas, *rect, b->colour);
    return 1;
}

void InvertRect(HDC dc, const RECT *rect) {
    emu::GdiObject *d = Dc(dc);
    if (!d || !rect)
        return;
    if (emu::Canvas *canvas = CanvasOf(*d))
        emu::InvertOn(*canvas, *rect);
}

std::int16_t DrawText(HDC dc, LPCSTR text, std::int16_t count, LPRECT rect, UINT format) {
    emu::GdiObject *d = Dc(dc);
    if (!d || !text || !rect)
        return 0;
    std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    emu::Canvas scratch;
    emu::Canvas *canvas = CanvasOf(*d);
    int height = emu::DrawTextOn(canvas ? *canvas : scratch, std::string_view(text, n), *rect,
                                 format, d->text_colour, d->bk_colour);
    return static_cast<std::int16_t>(height);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    emu::GdiObject *d = Dc(dc);
    if (!d)
        return kInvalidColour;
    COLORREF previous = d->bk_colour;
    d->bk_colour = color & 0xFFFFFF;
    return previous;
}

HGDIOBJ GetStockObject(std::int16_t object) {
    return TheMachine().user.stock_object(object);
}

HFONT CreateFontIndirect(const LOGFONT *font) {
    auto &user = TheMachine().user;
    if (!font)
        return 0;
    if ((user.fail_font_after > 0 && --user.fail_font_after == 0) ||
        emu::FailCall("CreateFontIndirect"))
        return 0;
    HANDLE h = user.new_handle();
    if (h == 0)
        return 0;
    emu::GdiObject o;
    o.kind = emu::GdiKind::Font;
    o.font = *font;
    o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    user.gdi.emplace(h, o);
    return h;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto &gdi = TheMachine().user.gdi;
    auto it = gdi.find(object);
    if (it == gdi.end() || it->second.kind == emu::GdiKind::Dc)
        return FALSE;
    if (!it->second.stock) // stock objects are never deleted, as on Windows
        gdi.erase(it);
    return TRUE;
}
