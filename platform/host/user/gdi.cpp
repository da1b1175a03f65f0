// gdi.cpp -- GDI of the emulated machine: device contexts on window
// canvases, stock brushes and fonts, and the drawing calls.
#include <cstring>

#include "platform/host/machine.h"
#include "platform/host/user/draw.h"

using host::machine;

namespace {

constexpr COLORREF kInvalidColour = 0x80000000;

host::GdiObject *Dc(HDC dc) {
    return machine().user.gdi_object(dc, host::GdiKind::Dc);
}

// The canvas a DC draws on; none for the screen DC or a window that is gone.
host::Canvas *CanvasOf(const host::GdiObject &dc) {
    host::Window *w = machine().user.window(dc.window);
    return w ? &w->canvas : nullptr;
}

} // namespace

HDC GetDC(HWND window) {
    auto &user = machine().user;
    if (host::FailCall("GetDC"))
        return 0;
    if (window != 0 && !user.window(window))
        return 0;
    HANDLE h = user.new_handle();
    if (h == 0)
        return 0;
    host::GdiObject dc;
    dc.kind = host::GdiKind::Dc;
    dc.window = window;
    user.gdi.emplace(h, dc);
    return h;
}

std::int16_t ReleaseDC(HWND, HDC dc) {
    if (!Dc(dc))
        return 0;
    machine().user.gdi.erase(dc);
    // Drawing done outside painting (the copy's bar, which dispatches no
    // messages) is seen now, not at the next turn of the modal loop.
    machine().user.drawn();
    return 1;
}

std::int16_t FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
    host::GdiObject *d = Dc(dc);
    host::GdiObject *b = machine().user.gdi_object(brush, host::GdiKind::Brush);
    if (!d || !b || !rect)
        return 0;
    if (host::Canvas *canvas = CanvasOf(*d))
        host::FillOn(*canvas, *rect, b->colour);
    return 1;
}

void InvertRect(HDC dc, const RECT *rect) {
    host::GdiObject *d = Dc(dc);
    if (!d || !rect)
        return;
    if (host::Canvas *canvas = CanvasOf(*d))
        host::InvertOn(*canvas, *rect);
}

std::int16_t DrawText(HDC dc, LPCSTR text, std::int16_t count, LPRECT rect, UINT format) {
    host::GdiObject *d = Dc(dc);
    if (!d || !text || !rect)
        return 0;
    std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    host::Canvas scratch;
    host::Canvas *canvas = CanvasOf(*d);
    int height = host::DrawTextOn(canvas ? *canvas : scratch, std::string_view(text, n), *rect,
                                  format, d->text_colour, d->bk_colour);
    return static_cast<std::int16_t>(height);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    host::GdiObject *d = Dc(dc);
    if (!d)
        return kInvalidColour;
    COLORREF previous = d->bk_colour;
    d->bk_colour = color & 0xFFFFFF;
    return previous;
}

HGDIOBJ GetStockObject(std::int16_t object) {
    return machine().user.stock_object(object);
}

HFONT CreateFontIndirect(const LOGFONT *font) {
    auto &user = machine().user;
    if (!font)
        return 0;
    if ((user.fail_font_after > 0 && --user.fail_font_after == 0) ||
        host::FailCall("CreateFontIndirect"))
        return 0;
    HANDLE h = user.new_handle();
    if (h == 0)
        return 0;
    host::GdiObject o;
    o.kind = host::GdiKind::Font;
    o.font = *font;
    o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    user.gdi.emplace(h, o);
    return h;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto &gdi = machine().user.gdi;
    auto it = gdi.find(object);
    if (it == gdi.end() || it->second.kind == host::GdiKind::Dc)
        return FALSE;
    if (!it->second.stock) // stock objects are never deleted, as on Windows
        gdi.erase(it);
    return TRUE;
}
