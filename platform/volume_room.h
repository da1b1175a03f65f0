// volume_room.h -- the free space of the volumes that DOS writes are gathered
// on, asked of the system only when the last answer may have become wrong.
//
// The copy starts a gathering for nearly every file, and asking the system
// each time (under Wine three wineserver round trips and a path lookup, a
// fifth of a small file's cost; on Linux one statfs a file) tells nothing new
// while the answer leaves far more than the margin. Plain C++, shared by both
// platforms' disks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace volumes {

class VolumeRoom {
  public:
    // Other programs may fill the disk too: no answer serves longer.
    static constexpr std::uint32_t kAnswerLife = 1000; // ms

    // Whether `drive`'s volume ('A' to 'Z') has room for `gathering` bytes
    // and `margin`; when it has, the gathering is counted as taken. `now` is
    // a millisecond clock that may wrap; `ask(drive, bytes)` asks the system
    // for the bytes free to this user and returns false when it cannot tell.
    template <typename Ask>
    bool take(char drive, std::uint32_t now, std::uint64_t gathering, std::uint64_t margin,
              Ask &&ask) {
        if (drive < 'A' || drive > 'Z')
            return false;
        Known &k = known_[static_cast<std::size_t>(drive - 'A')];
        // Asked again when the answer is old, and whenever it leaves less
        // than a second margin: near a full disk every gathering asks.
        if (!k.asked || now - k.asked_at >= kAnswerLife || k.left < gathering + 2 * margin) {
            std::uint64_t free = 0;
            k.asked = ask(drive, free);
            k.asked_at = now;
            k.left = free;
            if (!k.asked)
                return false;
        }
        if (k.left < gathering + margin)
            return false;
        k.left -= gathering;
        return true;
    }

  private:
    struct Known {
        bool asked = false;
        std::uint32_t asked_at = 0;
        std::uint64_t left = 0; // the answer, less what was gathered since
    };
    std::array<Known, 26> known_{};
};

} // namespace volumes
