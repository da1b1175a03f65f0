// folded_names.h -- the names of one folder, found without regard to case.
//
// A flat table: each slot holds a name's folded hash and where the name
// is, so a lookup touches one slot for a name that is not there, and the
// name itself only when the hashes agree. A Linux folder may hold names
// that differ only in case; each is its own entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class FoldedNames {
  public:
    // One more entry, even where one that matches it is there already.
    void insert(std::string_view name);
    // The entry that matches `name` case-blind: the name as given when it
    // is there, else the lowest of the matches; nullptr when none does.
    const std::string *best_match(std::string_view name) const;
    bool contains(std::string_view name) const; // exactly this name
    // Removes the entry spelled exactly `name`, when there is one.
    void erase(std::string_view name);
    void clear();
    std::size_t size() const { return entries_.size() - free_entries_.size(); }

  private:
    static constexpr std::uint32_t kFree = UINT32_MAX;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t entry = kFree; // into entries_
    };

    // The top bits of the hash times the golden ratio: FNV's low bits are
    // the ones a name's last letters stir least.
    std::size_t home(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // The slot of the entry spelled exactly `name`, or slots_.size().
    std::size_t slot_of(std::string_view name, std::uint64_t hash) const;
    void grow();

    std::vector<Slot> slots_; // a power of two long, at most half in use
    unsigned shift_ = 64;     // 64 - log2 of slots_.size()
    std::vector<std::string> entries_;
    std::vector<std::uint32_t> free_entries_; // entries_ left by erased names
};

} // namespace emu
