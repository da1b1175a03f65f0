// user.cpp -- the handle table, the stock objects and lookups.
#include "platform/emulated/user/user.h"

#include <cstdio>
#include <cstdlib>

#include "formats/script.h"
#include "platform/emulated/machine.h"

namespace emu {

namespace {

// The object number doubles as the index into stock_, so each one in this table or in kStockFonts
// must stay below that array's 17 slots; the constructor does not check.
struct StockBrush {
    std::int16_t object;
    COLORREF colour;
};
constexpr StockBrush kStockBrushes[] = {
    {WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
    {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
    {BLACK_BRUSH, RGB(0, 0, 0)},
};
// OEM_FIXED_FONT .. DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT
constexpr std::int16_t kStockFonts[] = {10, 11, 12, SYSTEM_FONT, 14, 16};

} // namespace

// Stock objects take the first handles: next_handle_ starts at 0x0200, so the five brushes get
// 0x0200 to 0x0204 and the six fonts 0x0205 to 0x020A.
User::User() {
    for (const StockBrush &b : kStockBrushes) {
        HANDLE h = new_handle();
        GdiObject o;
        o.kind = GdiKind::Brush;
        o.stock = true;
        o.colour = b.colour;
        gdi.emplace(h, o);
        stock_[static_cast<std::size_t>(b.object)] = h;
    }
    for (std::int16_t f : kStockFonts) {
        HANDLE h = new_handle();
        GdiObject o;
        o.kind = GdiKind::Font;
        o.stock = true;
        o.font.lfHeight = 12;
        o.font.lfWeight = f == SYSTEM_FONT ? 700 : FW_NORMAL;
        std::snprintf(o.font.lfFaceName, sizeof o.font.lfFaceName, "%s",
                      f == SYSTEM_FONT ? "System" : "Fixedsys");
        gdi.emplace(h, o);
        stock_[static_cast<std::size_t>(f)] = h;
    }
}

User::~User() = default;

// Returns 0 when nothing is free. The handle is not reserved: the caller has to enter it in
// windows or gdi, or it can be given out again once the counter has gone round.
HANDLE User::new_handle() {
    // Windows and GDI objects share one space, so a handle of the wrong
    // kind is never mistaken for another object.
    for (int tries = 0; tries < 0x10000; ++tries) {
        std::uint16_t h = next_handle_++;
        // The 16-bit counter wraps from 0xFFFF to 0 and resumes at 0x0200, so values below that
        // are not handed out.
        if (next_handle_ == 0)
            next_handle_ = 0x0200;
        if (h != 0 && !windows.contains(h) && !gdi.contains(h))
            return h;
    }
    return 0;
}

// Numbers in range that the constructor did not fill, such as 5 or 15, also give 0.
HANDLE User::stock_object(std::int16_t object) const {
    if (object < 0 || static_cast<std::size_t>(object) >= stock_.size())
        return 0;
    return stock_[static_cast<std::size_t>(object)];
}

// The pointer leads into a map node: adding other objects leaves it valid, erasing this one does
// not.
GdiObject *User::gdi_object(HANDLE handle, GdiKind kind) {
    auto it = gdi.find(handle);
    return it != gdi.end() && it->second.kind == kind ? &it->second : nullptr;
}

std::size_t User::count_gdi(GdiKind kind, bool stock) const {
    std::size_t n = 0;
    for (const auto &[handle, object] : gdi)
        if (object.kind == kind && object.stock == stock)
            ++n;
    return n;
}

Window *User::window(HWND handle) {
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

const Window *User::window(HWND handle) const {
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

// With duplicate ids the first control in template order wins; handles whose window is gone are
// skipped.
Window *User::control(HWND dialog, std::int16_t id) {
    Window *d = window(dialog);
    if (!d)
        return nullptr;
    for (HWND h : d->controls)
        if (Window *c = window(h); c && c->id == id)
            return c;
    return nullptr;
}

const Window *User::control(HWND dialog, std::int16_t id) const {
    return const_cast<User *>(this)->control(dialog, id);
}

// Looks one level up only, and gives null when the handle or its parent is not in the table.
Window *User::dialog_of(HWND handle) {
    Window *w = window(handle);
    if (w && w->parent)
        return window(w->parent);
    return w;
}

std::string User::describe(HWND handle) const {
    const Window *w = window(handle);
    if (!w)
        return "no window";
    if (w->message_box)
        return "message box " + Quote(w->text);
    return "dialog " + w->resource + " " + Quote(w->text);
}

void User::Fail(std::string_view message) {
    TheMachine().user.release_terminal(); // the diagnostic goes to a normal screen
    std::fprintf(stderr, "win16: %.*s\n", static_cast<int>(message.size()), message.data());
    // _Exit need not flush stdio buffers, so all output streams are flushed here.
    std::fflush(nullptr);
    ShutdownMachine();
    // No destructors: the modal loops that called us are still on the stack.
    std::_Exit(formats::kScriptFailedStatus);
}

} // namespace emu
