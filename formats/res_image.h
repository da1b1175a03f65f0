// res_image.h -- the Win32 .res image windres writes (every resource behind
// a header of its own) and the trailer that carries such an image appended
// to a Linux executable. Plain C++: read by the emulated Windows, written by
// vlrkpack and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formats {

inline constexpr std::uint16_t kRtDialog = 5;

// A resource type or name: an integer id or a string (upper-cased, as Windows compares).
struct ResId {
    bool is_int = true;
    std::uint16_t id = 0;
    std::string name;
    bool operator==(const ResId &) const = default;
};

inline ResId IntResource(std::uint16_t id) {
    return ResId{true, id, {}};
}

struct ResEntry {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    std::span<const std::byte> data; // into the image it was read from
};

// Parses a Win32 .res image (the first, empty entry included or not).
// Returns nothing when the image is malformed.
std::optional<std::vector<ResEntry>> ParseResImage(std::span<const std::byte> image);
// Writes entries as a Win32 .res image, with the leading empty entry.
std::vector<std::byte> WriteResImage(std::span<const ResEntry> entries);

// The trailer behind an appended image: magic "VLRKRES1" and the image
// length, 64-bit little-endian. Returns the image inside `file`, if any.
std::optional<std::span<const std::byte>> FindAppendedImage(std::span<const std::byte> file);
// The executable part of `file`: all of it when nothing is appended.
std::span<const std::byte> WithoutAppendedImage(std::span<const std::byte> file);
std::vector<std::byte> AppendImage(std::span<const std::byte> executable,
                                   std::span<const std::byte> image);

} // namespace formats
