// handle_table.h -- Win16 handle numbers over Win32's pointer-sized handles:
// USER/GDI/KERNEL handles in 16 bits, DDEML's in 32. Numbers start at 1 (0
// stays 0) and a forgotten number is given out again, so that device
// contexts, which come and go with every paint, never use up the space.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/win32/bridge.h"

template <typename Number> class HandleTable {
  public:
    // The number of `real`, a new one the first time; 0 when the space is full.
    Number wrap(w32::Handle real) {
        if (real == 0)
            return 0;
        auto it = index_.find(real);
        if (it != index_.end())
            return it->second;
        Number handle;
        if (!free_.empty()) {
            handle = free_.back();
            free_.pop_back();
            reals_[handle - 1] = real;
        } else {
            if (reals_.size() >= std::numeric_limits<Number>::max())
                return 0;
            reals_.push_back(real);
            handle = static_cast<Number>(reals_.size());
        }
        index_.emplace(real, handle);
        return handle;
    }
    w32::Handle unwrap(Number handle) const {
        return handle == 0 || handle > reals_.size() ? 0 : reals_[handle - 1];
    }
    bool holds(w32::Handle real) const { return index_.count(real) != 0; }
    void forget(Number handle) {
        w32::Handle real = unwrap(handle);
        if (real == 0)
            return;
        index_.erase(real);
        reals_[handle - 1] = 0;
        free_.push_back(handle);
    }

  private:
    std::vector<w32::Handle> reals_;
    std::unordered_map<w32::Handle, Number> index_;
    std::vector<Number> free_;
};
