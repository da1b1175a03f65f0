// handles.h -- the open handles of the registration database: handle
// numbers to keys in one flat table, so that opening and closing a key
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

struct RegKey;

class HandleTable {
  public:
    // The key `handle` opens; null when it is not open (or its key is gone).
    RegKey *find(std::uint32_t handle) const {
        const Slot *slot = locate(handle);
        return slot ? slot->key : nullptr;
    }
    bool contains(std::uint32_t handle) const { return locate(handle) != nullptr; }
    // `handle` (neither kFree nor kGone) is not open yet.
    void insert(std::uint32_t handle, RegKey *key) {
        if (2 * (used_ + 1) > slots_.size())
            rebuild(2 * (size_ + 1));
        std::size_t i = handle & mask();
        while (slots_[i].handle != kFree && slots_[i].handle != kGone)
            i = (i + 1) & mask();
        if (slots_[i].handle == kFree)
            ++used_;
        slots_[i] = {handle, key};
        ++size_;
    }
    bool erase(std::uint32_t handle) {
        const Slot *slot = locate(handle);
        if (!slot)
            return false;
        close(static_cast<std::size_t>(slot - slots_.data()));
        return true;
    }
    std::size_t size() const { return size_; }
    void clear() {
        slots_.clear();
        size_ = used_ = 0;
    }
    // Calls `visit(key)` with each open handle's key, which it may change;
    // the handle is closed where it returns true.
    template <class Visit> void update(Visit visit) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].handle != kFree && slots_[i].handle != kGone && visit(slots_[i].key))
                close(i);
    }

  private:
    // Handles are never 0 (a free slot) nor 0xFFFFFFFF (a closed one).
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kGone = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t handle = kFree;
        RegKey *key = nullptr;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    // Handles are given out in sequence, so the number itself spreads them.
    const Slot *locate(std::uint32_t handle) const {
        if (slots_.empty() || handle == kFree || handle == kGone)
            return nullptr;
        for (std::size_t i = handle & mask();; i = (i + 1) & mask()) {
            if (slots_[i].handle == handle)
                return &slots_[i];
            if (slots_[i].handle == kFree)
                return nullptr;
        }
    }
    // A place that the next one follows free ends no search: it is freed,
    // and so are the closed places just before it.
    void close(std::size_t i) {
        slots_[i].handle = kGone;
        --size_;
        while (slots_[i].handle == kGone && slots_[(i + 1) & mask()].handle == kFree) {
            slots_[i].handle = kFree;
            --used_;
            i = (i - 1) & mask();
        }
    }
    // At least `room` places, at most half of them taken: closed handles'
    // places are freed.
    void rebuild(std::size_t room) {
        std::size_t size = 16;
        while (size < 2 * room)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        size_ = used_ = 0;
        for (const Slot &slot : old)
            if (slot.handle != kFree && slot.handle != kGone)
                insert(slot.handle, slot.key);
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0; // open handles
    std::size_t used_ = 0; // places not free: open and closed handles
};

} // namespace emu
