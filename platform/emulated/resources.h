// resources.h -- the installer's resources, from the .res image appended to
// its executable (or handed in by a test), for FindResource and LoadResource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/res_image.h"

namespace emu {

// The image's format is defined once, in formats/; the emulated Windows
// serves what it reads.
using formats::ResEntry;
using formats::ResId;

// A type or name as FindResource and DialogBox take it: an integer
// (MAKEINTRESOURCE), "#200" for the integer 200, or a name.
ResId ResourceName(const char *name);

class MappedFile {
  public:
    MappedFile() = default;
    explicit MappedFile(const std::string &path); // empty on failure
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    ~MappedFile();
    std::span<const std::byte> bytes() const { return {data_, size_}; }
    // Gives back the memory of the whole pages from `p` up to the one that
    // holds `p + count`, when they lie in the mapping: they are read again
    // from the file if they are touched again.
    void release(const void *p, std::size_t count) const;
    // Called after each copy of `count` bytes from `p`, when the mapping is
    // read front to back (the payload's refills): the pages behind the copy
    // are given back a megabyte at a time, and the megabyte ahead of it is
    // mapped in one call, so that neither costs a system call, a page fault
    // or the other threads' TLB flush at every refill. The copies come from
    // one thread at a time.
    void copied(const void *p, std::size_t count);

  private:
    const std::byte *data_ = nullptr;
    std::size_t size_ = 0;
    std::uintptr_t kept_from_ = 0; // the first page copied and not yet given back
    std::uintptr_t copied_to_ = 0; // the page the last copy ended in
    std::uintptr_t mapped_to_ = 0; // the end of the pages mapped ahead
};

struct Resources {
    MappedFile mapping;                // the executable, read-only
    std::vector<std::byte> test_image; // an image handed in by a test
    std::vector<ResEntry> entries;

    void load_file(const std::string &path);
    void load_image(std::vector<std::byte> image); // for tests
    const ResEntry *find(const ResId &type, const ResId &name) const;
};

} // namespace emu
