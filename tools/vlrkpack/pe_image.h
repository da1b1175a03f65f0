// pe_image.h -- 64-bit Windows executables (PE32+) as vlrkpack reads and
// writes them: the resource tree out of one, and the same file with another
// resource tree in its place. Plain C++ over bytes; no platform header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// A file that is not a PE32+ executable, or one this code cannot rewrite.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A resource type or name: a number, or a name as the file spells it.
struct Id {
    bool is_number = true;
    std::uint16_t number = 0;
    std::u16string name;
    bool operator==(const Id &) const = default;
};

Id Number(std::uint16_t number);
Id Name(std::string_view ascii);

struct Resource {
    Id type;
    Id name;
    std::uint16_t language = 0;
    std::uint32_t code_page = 0;
    std::vector<std::byte> data;
};

// "MZ", and the "PE\0\0" signature where the DOS header points.
bool IsPe(std::span<const std::byte> file);
// A PE file whose optional header is the 64-bit one.
bool IsPe32Plus(std::span<const std::byte> file);

// The resources of a PE32+ file, in the order of its tree. Throws Error when
// the headers or the tree are damaged.
std::vector<Resource> ReadResources(std::span<const std::byte> file);

struct Rewritten {
    std::vector<std::byte> file;
    bool dropped_certificate = false; // a signature was there, and is gone
};

// `file` with `resources` as its whole resource tree: the resource section
// rebuilt where it stands, the sections behind it moved along, the sizes and
// the checksum in the headers made right. A certificate table cannot stay
// valid over changed bytes and is dropped. Throws Error when the file is not
// PE32+, has no resource section, or a section that the loader or the code
// addresses would have to move.
Rewritten ReplaceResources(std::span<const std::byte> file, std::span<const Resource> resources);

// The checksum the optional header carries, computed over `file` with its
// own checksum field taken as zero.
std::uint32_t Checksum(std::span<const std::byte> file);

// The resource section for `resources` when it is placed at `rva`: the
// directories (names before numbers, each in ascending order), the data
// entries, the names, then the data, each piece 8-byte aligned.
std::vector<std::byte> BuildResourceSection(std::span<const Resource> resources, std::uint32_t rva);

} // namespace pe
