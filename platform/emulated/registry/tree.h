// tree.h -- the keys of the registration database in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// Windows refuses deeper keys; the cap also bounds every recursion over the tree.
inline constexpr std::size_t kMaxKeyDepth = 512;

// A value line of the file that the Windows 3.1 model has no place for (a
// named value, a default value of another type, a line we cannot parse),
// kept as the file had it so that a compaction writes it back unchanged.
struct RawEntry {
    // "@" for the default value, '"' + folded name for a named value, ""
    // for a line that did not parse (never replaced, never deleted).
    std::string name;
    std::string text; // its physical lines, joined by CRLF
};

struct RegKey {
    std::string name; // as created
    RegKey *parent = nullptr;
    std::optional<std::string> value; // the default string value
    std::vector<RawEntry> raw;
    // In creation order; a key with many children may hold empty places
    // where some were removed: skip them.
    std::vector<std::unique_ptr<RegKey>> children;

    RegKey();
    ~RegKey();
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;

    RegKey *find(std::string_view child) const;
    RegKey *add(std::string_view child); // the caller knows it is missing
    void remove(RegKey *child);
    std::size_t depth() const; // 0 for the top of the tree
    void erase_raw(std::string_view entry_name);

  private:
    // Children are looked up by a scan while they are few; a key with many
    // (the install log's) gets an index of their positions. No folded copy
    // of a name is kept: a key costs little more than its name.
    class Index;
    std::unique_ptr<Index> index_;
};

// Windows ANSI letters in one case, for comparing key and value names.
std::string FoldName(std::string_view name);
// The parts of a key path between backslashes; empty parts are skipped, so
// "a\\b" and "\a\b\" name the same key as "a\b".
std::vector<std::string_view> SplitKeyPath(std::string_view path);
// The next part of `rest` (as SplitKeyPath has them), taken off its front;
// empty when no part is left.
std::string_view NextKeyPart(std::string_view &rest);
// "HKEY_CLASSES_ROOT\a\b" for a key (the top's children are the roots).
std::string KeyPath(const RegKey &key);
// The same path, added to the end of `out`.
void AppendKeyPath(std::string &out, const RegKey &key);

} // namespace emu
