// gathered_file.h -- a disk file that gathers small writes before they reach
// the system, under either platform.
//
// The copy writes 2,048 bytes a call; a side hands the system whole
// gatherings instead, but only while the disk has room for one and a margin,
// so that a full disk still gives the short write where it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/dos/disk.h"

namespace dos {

class GatheredFile : public DiskFile {
  public:
    IoResult write(std::span<const std::byte> data) override;
    std::uint16_t flush() override;
    // What is gathered reaches the system first; a refused gathering is
    // told here too.
    IoResult read(std::span<std::byte> buffer) final;
    std::uint16_t seek(std::int64_t offset, SeekFrom from, std::int64_t &position) final;
    std::uint16_t truncate() final;

  protected:
    // Bytes gathered before they reach the system.
    static constexpr std::size_t kGather = 64 * 1024;
    // Gathering stops when the disk has less room than this beyond what is
    // gathered: from there each write goes straight to the disk.
    static constexpr std::uint64_t kRoomMargin = 4 * 1024 * 1024;

    GatheredFile() = default;

    // One write handed to the system as it is; a full disk gives a short count.
    virtual IoResult write_through(std::span<const std::byte> data) = 0;
    // Room on the disk for a whole gathering and the margin.
    virtual bool has_room() const = 0;
    // The calls themselves, with nothing gathered.
    virtual IoResult read_through(std::span<std::byte> buffer) = 0;
    virtual std::uint16_t seek_through(std::int64_t offset, SeekFrom from,
                                       std::int64_t &position) = 0;
    virtual std::uint16_t truncate_through() = 0;

  private:
    bool gathering_ = true;
    bool lost_ = false;
    std::size_t used_ = 0; // bytes gathered, below kGather between calls
    // kGather bytes, from the file's first gathering on; never grown, so a
    // chunk is copied once, straight to where it will be written from.
    std::unique_ptr<std::byte[]> gathered_;
};

} // namespace dos
