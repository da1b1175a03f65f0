// dialog_template.h -- dialog templates as windres writes them: a DLGTEMPLATE
// (the DIALOG statement, not DIALOGEX) and its DLGITEMTEMPLATEs. One reader
// for the emulated Windows' dialog manager and the Wine driver, one writer
// for the tests' own dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/window_styles.h"

namespace formats {

// The predefined control classes, as a template names them by ordinal.
inline constexpr std::uint16_t kButtonAtom = 0x0080;
inline constexpr std::uint16_t kEditAtom = 0x0081;
inline constexpr std::uint16_t kStaticAtom = 0x0082;

// A class, menu or title field: an ordinal (0xFFFF, n) or a string.
struct SzOrOrd {
    std::optional<std::uint16_t> ordinal;
    std::string text; // UTF-16 narrowed: code units above 0xFF become '?'
};

inline SzOrOrd Ordinal(std::uint16_t n) {
    return SzOrOrd{n, {}};
}

struct ItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int16_t id = 0;
    SzOrOrd window_class; // atoms 0x0080 button, 0x0081 edit, 0x0082 static
    SzOrOrd title;        // an icon static names its icon by ordinal
    // What follows the size word: the size word counts itself.
    std::vector<std::byte> creation_data;
};

struct DialogTemplate {
    std::uint32_t style = 0; // with style::kSetFont, the font fields follow the title
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrd menu;         // an empty text: none
    SzOrOrd window_class; // an empty text: the dialog class
    std::string title;
    std::uint16_t point_size = 0;
    std::string face;
    std::vector<ItemTemplate> items;

    bool has_font() const { return (style & style::kSetFont) != 0; }
};

// Nothing when the bytes are not a complete DLGTEMPLATE (a DIALOGEX
// template, DLGTEMPLATEEX, is not one either).
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes);
// The bytes windres would write for `t`: texts as UTF-16 code units of their
// bytes, each item on a DWORD boundary.
std::vector<std::byte> WriteDialogTemplate(const DialogTemplate &t);

} // namespace formats
