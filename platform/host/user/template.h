// template.h -- dialog templates as windres writes them: a DLGTEMPLATE
// (the DIALOG statement, not DIALOGEX) and its DLGITEMTEMPLATEs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// Styles the dialog manager reads from templates.
namespace style {
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kDisabled = 0x08000000;
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kVScroll = 0x00200000;
inline constexpr std::uint32_t kHScroll = 0x00100000;
inline constexpr std::uint32_t kGroup = 0x00020000;
inline constexpr std::uint32_t kTabStop = 0x00010000;
inline constexpr std::uint32_t kSetFont = 0x00000040; // DS_SETFONT

inline constexpr std::uint32_t kButtonTypeMask = 0x0F;
inline constexpr std::uint32_t kPushButton = 0;
inline constexpr std::uint32_t kDefPushButton = 1;
inline constexpr std::uint32_t kCheckBox = 2;
inline constexpr std::uint32_t kAutoCheckBox = 3;
inline constexpr std::uint32_t kRadioButton = 4;
inline constexpr std::uint32_t k3State = 5;
inline constexpr std::uint32_t kAuto3State = 6;
inline constexpr std::uint32_t kGroupBox = 7;
inline constexpr std::uint32_t kAutoRadioButton = 9;

inline constexpr std::uint32_t kStaticTypeMask = 0x1F;
inline constexpr std::uint32_t kLeft = 0;
inline constexpr std::uint32_t kCenter = 1;
inline constexpr std::uint32_t kRight = 2;
inline constexpr std::uint32_t kIcon = 3;
inline constexpr std::uint32_t kSimple = 0x0B;
inline constexpr std::uint32_t kLeftNoWordWrap = 0x0C;
inline constexpr std::uint32_t kNoPrefix = 0x80;

inline constexpr std::uint32_t kMultiLine = 0x0004; // ES_MULTILINE
inline constexpr std::uint32_t kAutoHScroll = 0x0080;
inline constexpr std::uint32_t kReadOnly = 0x0800;
inline constexpr std::uint32_t kWantReturn = 0x1000;
} // namespace style

// A class, menu or title field: an ordinal (0xFFFF, n) or a string.
struct SzOrOrd {
    std::optional<std::uint16_t> ordinal;
    std::string text; // UTF-16 narrowed: code units above 0xFF become '?'
};

struct ItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int16_t id = 0;
    SzOrOrd window_class; // atoms 0x0080 button, 0x0081 edit, 0x0082 static
    SzOrOrd title;        // an icon static names its icon by ordinal
    std::vector<std::byte> creation_data;
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrd menu;
    SzOrOrd window_class;
    std::string title;
    bool has_font = false;
    std::uint16_t point_size = 0;
    std::string face;
    std::vector<ItemTemplate> items;
};

// Nothing when the bytes are not a complete DLGTEMPLATE (a DIALOGEX
// template, DLGTEMPLATEEX, is not one either).
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes);

} // namespace host
