// groups.h -- Program Manager's groups and their files in the prefix.
//
// progman/ holds one text file per group, named after the group (folded to
// lower case, every byte but a-z 0-9 - _ written %XX) with ".grp" after it.
// Line 1 is the group's name; every further line is one item, in order,
// with nine fields separated by tabs, in AddItem's order: command line,
// name, icon file, icon index, x, y, default directory, hot key, minimize.
// An empty field is one that was not given. In every field a byte below
// 0x20, 0x7F and '%' are written %XX.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

struct ProgmanItem {
    std::string command_line;
    std::string name;
    std::string icon_path; // empty: the program's own icon
    std::optional<std::int32_t> icon_index;
    std::optional<std::int32_t> x, y; // both or neither
    std::string default_dir;
    std::optional<std::int32_t> hotkey;
    std::optional<std::int32_t> minimize;
};

struct ProgmanGroup {
    std::string name;
    std::vector<ProgmanItem> items;
    std::filesystem::path file;    // empty: never written
    std::int16_t show_command = 1; // the last ShowGroup command, 1 when created
};

// Case-insensitive over the Windows ANSI letters, as Program Manager compares names.
bool SameProgmanName(std::string_view a, std::string_view b);

// A decimal number within [low, high]: digits, a '-' first where low < 0.
std::optional<std::int32_t> ParseProgmanNumber(std::string_view text, std::int32_t low,
                                               std::int32_t high);
inline constexpr std::int32_t kIconIndexMax = 32767;
inline constexpr std::int32_t kPositionMin = -32768, kPositionMax = 32767;
inline constexpr std::int32_t kHotkeyMax = 65535;

// The file name of a group in progman/: "viewlark.grp".
std::string GroupFileName(std::string_view group);
// The text of a group's file, and back; nothing when the text is not one.
std::string FormatGroupFile(const ProgmanGroup &group);
std::optional<ProgmanGroup> ParseGroupFile(std::string_view text);

} // namespace emu
