// gathered_file.cpp -- writes gathered while the disk has room for them.
#include "platform/dos/gathered_file.h"

#include <algorithm>
#include <cstring>

namespace dos {

IoResult GatheredFile::write(std::span<const std::byte> data) {
    // The copy's case first: one more chunk into a gathering it does not
    // fill (a gathering under way has room and nothing lost).
    if (used_ != 0 && !data.empty() && data.size() < kGather - used_) {
        std::memcpy(gathered_.get() + used_, data.data(), data.size());
        used_ += data.size();
        return {0, static_cast<std::uint32_t>(data.size())};
    }
    if (lost_) // gathered bytes the system refused after all: the disk is full
        return {0, 0};
    std::size_t taken = 0;
    while (taken < data.size()) {
        if (used_ == 0) {
            if (gathering_)
                gathering_ = has_room();
            if (!gathering_) {
                IoResult io = write_through(data.subspan(taken));
                io.count += static_cast<std::uint32_t>(taken);
                return io;
            }
            if (!gathered_)
                gathered_ = std::make_unique_for_overwrite<std::byte[]>(kGather);
        }
        std::size_t part = std::min(data.size() - taken, kGather - used_);
        std::memcpy(gathered_.get() + used_, data.data() + taken, part);
        used_ += part;
        taken += part;
        // A refused gathering takes the rest of this call with it: the loss
        // is told at the next call and at the close.
        if (used_ == kGather && flush() != 0)
            break;
    }
    return {0, static_cast<std::uint32_t>(data.size())};
}

std::uint16_t GatheredFile::flush() {
    if (used_ != 0) {
        IoResult io = write_through({gathered_.get(), used_});
        if (io.error != 0 || io.count != used_)
            lost_ = true; // told at the next write, as a full disk, and at the close
        used_ = 0;
    }
    return lost_ ? kAccessDenied : 0;
}

IoResult GatheredFile::read(std::span<std::byte> buffer) {
    if (std::uint16_t error = flush(); error != 0)
        return {error, 0};
    return read_through(buffer);
}

std::uint16_t GatheredFile::seek(std::int64_t offset, SeekFrom from, std::int64_t &position) {
    if (std::uint16_t error = flush(); error != 0)
        return error;
    return seek_through(offset, from, position);
}

std::uint16_t GatheredFile::truncate() {
    if (std::uint16_t error = flush(); error != 0)
        return error;
    return truncate_through();
}

} // namespace dos
