// gathered_file.cpp -- writes gathered while the disk has room for them.
#include "platform/dos/gathered_file.h"

namespace dos {

IoResult GatheredFile::write(std::span<const std::byte> data) {
    if (lost_) // gathered bytes the system refused after all: the disk is full
        return {0, 0};
    if (gathering_ && gathered_.empty())
        gathering_ = has_room();
    if (!gathering_)
        return write_through(data);
    // Room for a whole gathering at once: grown a call at a time, the
    // buffer would be copied over and over on its way to full size.
    if (gathered_.capacity() < kGather)
        gathered_.reserve(kGather);
    gathered_.insert(gathered_.end(), data.begin(), data.end());
    if (gathered_.size() >= kGather)
        flush();
    return {0, static_cast<std::uint32_t>(data.size())};
}

std::uint16_t GatheredFile::flush() {
    if (!gathered_.empty()) {
        IoResult io = write_through(gathered_);
        if (io.error != 0 || io.count != gathered_.size())
            lost_ = true; // told at the next write, as a full disk, and at the close
        gathered_.clear();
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
