// resources_fuzz.cpp -- the installer's own file as the emulated Windows
// reads its resources: the trailer behind an appended .res image, the image,
// and the dialog templates in it, built into dialogs by the dialog manager.
//
// Input: the installer's file, any bytes, with an image and its trailer
// appended or not.
//
// Invariants: the trailer's image lies inside the file, and the file is the
// executable part, the image and the trailer again; every entry's data lies
// inside its image, and an image written from the entries parses into the
// same entries; a template that parses has as many items as it says and,
// written again, reads as the same dialog; the
// image's first two dialogs, shown and ended, leave no window, timer, font
// or memory block behind.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "formats/dialog_template.h"
#include "formats/res_image.h"
#include "fuzz/support.h"
#include "platform/emulated/machine.h"
#include "startup/setup.h"

namespace {

using fuzz::Check;

bool Inside(std::span<const std::byte> part, std::span<const std::byte> whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool SameId(const formats::ResId &a, const formats::ResId &b) {
    return a.is_int == b.is_int && (a.is_int ? a.id == b.id : a.name == b.name);
}

bool SameEntries(const std::vector<formats::ResEntry> &a, const std::vector<formats::ResEntry> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameId(a[i].type, b[i].type) || !SameId(a[i].name, b[i].name) ||
            a[i].language != b[i].language || a[i].data.size() != b[i].data.size() ||
            (!a[i].data.empty() &&
             std::memcmp(a[i].data.data(), b[i].data.data(), a[i].data.size()) != 0))
            return false;
    return true;
}

bool SameField(const formats::SzOrOrd &a, const formats::SzOrOrd &b) {
    return a.ordinal == b.ordinal && (a.ordinal || a.text == b.text);
}

bool SameDialog(const formats::DialogTemplate &a, const formats::DialogTemplate &b) {
    if (a.style != b.style || a.ex_style != b.ex_style || a.x != b.x || a.y != b.y ||
        a.cx != b.cx || a.cy != b.cy || !SameField(a.menu, b.menu) ||
        !SameField(a.window_class, b.window_class) || a.title != b.title ||
        (a.has_font() && (a.point_size != b.point_size || a.face != b.face)) ||
        a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const formats::ItemTemplate &x = a.items[i], &y = b.items[i];
        if (x.style != y.style || x.ex_style != y.ex_style || x.x != y.x || x.y != y.y ||
            x.cx != y.cx || x.cy != y.cy || x.id != y.id ||
            !SameField(x.window_class, y.window_class) || !SameField(x.title, y.title) ||
            x.creation_data != y.creation_data)
            return false;
    }
    return true;
}

BOOL CALLBACK Dialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The first dialogs of the image: built, painted once while they wait, ended.
void ShowDialogs(std::span<const std::byte> image) {
    emu::Machine &m = emu::TheMachine();
    m.resources.load_image(std::vector<std::byte>(image.begin(), image.end()));
    std::size_t blocks = m.kernel.blocks.size();
    std::vector<formats::ResId> names;
    // Two at most: each one is built, painted and ended, which costs. One
    // far larger than any screen is left unshown: its canvases of millions
    // of cells take seconds to fill, slow but not wrong.
    auto fits = [](std::span<const std::byte> bytes) {
        auto t = formats::ParseDialogTemplate(bytes);
        if (!t)
            return true; // refused by DialogBox, which is what is tried
        // Cells of 4 x 8 dialog units, over the dialog and its controls.
        auto cells = [](int cx, int cy) {
            return static_cast<long>(std::max(cx, 4) / 4) * static_cast<long>(std::max(cy, 8) / 8);
        };
        long total = cells(t->cx, t->cy);
        for (const formats::ItemTemplate &item : t->items)
            total += cells(item.cx, item.cy);
        return total <= 1000000;
    };
    for (const formats::ResEntry &e : m.resources.entries)
        if (e.type.is_int && e.type.id == 5 && names.size() < 2 && fits(e.data))
            names.push_back(e.name);
    m.user.on_idle = [] {
        auto &user = emu::TheMachine().user;
        EndDialog(user.top(), 7);
    };
    for (const formats::ResId &name : names) {
        LPCSTR id = name.is_int ? MAKEINTRESOURCE(name.id) : name.name.c_str();
        std::int16_t result = DialogBox(1, id, 0, Dialog);
        Check(result == 7 || result == -1, "a dialog ended with " + std::to_string(result));
        Check(m.user.modal.empty() && m.user.windows.empty(), "a window is left behind");
        Check(m.user.timers.empty(), "a timer is left behind");
        Check(m.user.count_gdi(emu::GdiKind::Font) == 0, "a font is left behind");
        Check(m.user.count_gdi(emu::GdiKind::Dc) == 0, "a device context is left behind");
        Check(m.kernel.blocks.size() == blocks, "a memory block is left behind");
    }
    m.user.on_idle = nullptr;
}

void CheckImage(std::span<const std::byte> image, bool show) {
    auto entries = formats::ParseResImage(image);
    if (!entries)
        return;
    for (const formats::ResEntry &e : *entries) {
        Check(Inside(e.data, image), "an entry's data lies outside its image");
        if (e.type.is_int && e.type.id == 5 && e.data.size() >= 10) {
            if (auto dialog = formats::ParseDialogTemplate(e.data)) {
                std::size_t count = static_cast<std::uint8_t>(e.data[8]) |
                                    static_cast<std::uint8_t>(e.data[9]) << 8;
                Check(dialog->items.size() == count, "a template with " + std::to_string(count) +
                                                         " items parsed into " +
                                                         std::to_string(dialog->items.size()));
                // Written as windres would and read again, it is the same dialog.
                auto again = formats::ParseDialogTemplate(formats::WriteDialogTemplate(*dialog));
                Check(again.has_value() && SameDialog(*dialog, *again),
                      "a template written again reads otherwise");
            }
        }
    }
    std::vector<std::byte> written = formats::WriteResImage(*entries);
    auto again = formats::ParseResImage(written);
    Check(again.has_value(), "an image written from parsed entries does not parse");
    Check(SameEntries(*entries, *again), "an image written from parsed entries reads otherwise");
    if (show)
        ShowDialogs(image);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::Boot("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::byte> file(reinterpret_cast<const std::byte *>(data), size);
    auto image = formats::FindAppendedImage(file);
    auto executable = formats::WithoutAppendedImage(file);
    if (image) {
        Check(Inside(*image, file), "the appended image lies outside the file");
        Check(executable.size() + image->size() + 16 == file.size(),
              "the executable, the image and the trailer are not the file");
        std::vector<std::byte> again = formats::AppendImage(executable, *image);
        Check(again.size() == size && std::memcmp(again.data(), data, size) == 0,
              "the file made again from its parts differs");
        CheckImage(*image, true);
    } else {
        Check(executable.size() == size, "a file without a trailer lost bytes");
    }
    // The bytes taken as an image themselves, as a test hands one in.
    CheckImage(file, !image);
    fuzz::EndRun();
    return 0;
}
