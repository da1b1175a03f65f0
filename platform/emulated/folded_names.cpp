// folded_names.cpp -- the flat table of a folder's names.
#include "platform/emulated/folded_names.h"

#include <bit>

#include "formats/folded_text.h"

namespace emu {

namespace {

// Must be a power of two: probes wrap with a mask of size - 1, and grow() takes the shift from the
// count of trailing zeros.
constexpr std::size_t kFirstSlots = 16;

} // namespace

void FoldedNames::insert(std::string_view name) {
    // At least half the slots stay free, so every probe loop meets a free slot and ends. With 16
    // slots the eighth name still fits (16 > 16 is false), and the ninth (18 > 16) doubles the
    // table first.
    if ((size() + 1) * 2 > slots_.size())
        grow();
    std::uint32_t entry;
    // An erased name's place is reused, so the indexes held by other slots never have to change.
    if (!free_entries_.empty()) {
        entry = free_entries_.back();
        free_entries_.pop_back();
        entries_[entry].assign(name);
    } else {
        entry = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back(name);
    }
    std::uint64_t hash = ansi::FoldedHash{}(name);
    std::size_t at = home(hash);
    while (slots_[at].entry != kFree)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {hash, entry};
}

const std::string *FoldedNames::best_match(std::string_view name) const {
    if (slots_.empty())
        return nullptr;
    std::uint64_t hash = ansi::FoldedHash{}(name);
    const std::string *best = nullptr;
    // Names that differ only in case share a hash and so a run of slots. An exact match ends the
    // search at once; otherwise the run is walked to its free slot, since a lower match may come
    // later. The pointer returned leads into entries_ and holds until the table is next changed.
    for (std::size_t at = home(hash); slots_[at].entry != kFree;
         at = (at + 1) & (slots_.size() - 1)) {
        if (slots_[at].hash != hash)
            continue;
        const std::string &candidate = entries_[slots_[at].entry];
        if (!ansi::SameText(candidate, name))
            continue;
        if (candidate == name)
            return &candidate;
        if (best == nullptr || candidate < *best)
            best = &candidate;
    }
    return best;
}

std::size_t FoldedNames::slot_of(std::string_view name, std::uint64_t hash) const {
    // Here 0 equals slots_.size(), so callers read it as not found, and home() is not called with
    // a shift of 64.
    if (slots_.empty())
        return 0;
    for (std::size_t at = home(hash); slots_[at].entry != kFree;
         at = (at + 1) & (slots_.size() - 1))
        if (slots_[at].hash == hash && entries_[slots_[at].entry] == name)
            return at;
    return slots_.size();
}

bool FoldedNames::contains(std::string_view name) const {
    return slot_of(name, ansi::FoldedHash{}(name)) < slots_.size();
}

void FoldedNames::erase(std::string_view name) {
    std::size_t hole = slot_of(name, ansi::FoldedHash{}(name));
    if (hole >= slots_.size())
        return;
    // The entry's index is taken from the slot before the loop below can overwrite that slot.
    free_entries_.push_back(slots_[hole].entry);
    entries_[slots_[hole].entry].clear();
    // Close the gap: a later slot of the same run moves back into the hole
    // unless its home lies after the hole, so every probe still reaches
    // every name without marks of erased ones.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (hole + 1) & mask; slots_[next].entry != kFree;
         next = (next + 1) & mask) {
        std::size_t wanted = home(slots_[next].hash);
        // With the hole at 3 and next at 5, a name whose home is 4 stays, while one with home 2 or
        // 3 moves. The second form is for a run that wraps: in 16 slots, hole 15 and next 1, home
        // 15 moves and home 0 stays.
        bool movable =
            hole <= next ? (wanted <= hole || wanted > next) : (wanted <= hole && wanted > next);
        if (movable) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = Slot{};
}

void FoldedNames::clear() {
    slots_.clear();
    shift_ = 64;
    entries_.clear();
    free_entries_.clear();
}

void FoldedNames::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    // Leaves as many top bits as a slot number needs: 16 slots give a shift of 60, 32 give 59. It
    // must be set before home() is called below.
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    // The stored hashes suffice to place the slots again; no name is read or moved.
    for (const Slot &slot : old) {
        if (slot.entry == kFree)
            continue;
        std::size_t at = home(slot.hash);
        while (slots_[at].entry != kFree)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = slot;
    }
}

} // namespace emu
