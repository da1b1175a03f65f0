// window_styles.h -- the style bits of windows, dialogs and their controls,
// with the values Windows gives them, for whoever reads or writes a template.
#pragma once

#include <cstdint>

namespace formats::style {

inline constexpr std::uint32_t kChild = 0x40000000;   // WS_CHILD
inline constexpr std::uint32_t kVisible = 0x10000000; // WS_VISIBLE
inline constexpr std::uint32_t kDisabled = 0x08000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kVScroll = 0x00200000;
inline constexpr std::uint32_t kHScroll = 0x00100000;
inline constexpr std::uint32_t kGroup = 0x00020000;
inline constexpr std::uint32_t kTabStop = 0x00010000;

inline constexpr std::uint32_t kModalFrame = 0x00000080; // DS_MODALFRAME
inline constexpr std::uint32_t kSetFont = 0x00000040;    // DS_SETFONT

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

// The style of every dialog of the installer as windres writes it:
// WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT.
inline constexpr std::uint32_t kInstallerDialog =
    kVisible | kCaption | kSysMenu | kModalFrame | kSetFont;
static_assert(kInstallerDialog == 0x10C800C0);

} // namespace formats::style
