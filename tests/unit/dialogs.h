// dialogs.h -- dialog templates of the tests' own, laid out by the one
// template writer (formats/dialog_template.h) as windres lays out the
// installer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/dialog_template.h"

namespace test_dialogs {

// Puts a dialog or a control at (x, y), cx by cy dialog units.
template <class T>
void Place(T &t, std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy) {
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
}

// A control of a predefined class (formats::kButtonAtom, ...) with its text,
// or with an icon resource as its title.
inline formats::ItemTemplate Control(std::uint16_t atom, std::uint32_t style, std::int16_t id,
                                     std::string text, std::int16_t x, std::int16_t y,
                                     std::int16_t cx, std::int16_t cy,
                                     std::optional<std::uint16_t> icon = {}) {
    formats::ItemTemplate c;
    c.style = style;
    c.id = id;
    Place(c, x, y, cx, cy);
    c.window_class = formats::Ordinal(atom);
    c.title = icon ? formats::Ordinal(*icon) : formats::SzOrOrd{{}, std::move(text)};
    return c;
}

// A DIALOG template in the installer's font, 11-point Arial (when `style`
// has DS_SETFONT, as the installer's own style does).
inline std::vector<std::byte> DialogBytes(std::string caption, std::int16_t x, std::int16_t y,
                                          std::int16_t cx, std::int16_t cy,
                                          std::vector<formats::ItemTemplate> items,
                                          std::uint32_t style = formats::style::kInstallerDialog) {
    formats::DialogTemplate t;
    t.style = style;
    Place(t, x, y, cx, cy);
    t.title = std::move(caption);
    t.point_size = 11;
    t.face = "Arial";
    t.items = std::move(items);
    return formats::WriteDialogTemplate(t);
}

} // namespace test_dialogs
