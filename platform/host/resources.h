// resources.h -- the installer's resources, from the .res image appended to
// its executable (or handed in by a test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// A resource type or name: an integer id or a string (upper-cased, as Windows compares).
struct ResId {
    bool is_int = true;
    std::uint16_t id = 0;
    std::string name;
    bool operator==(const ResId &) const = default;
};

struct ResEntry {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    std::span<const std::byte> data;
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

class MappedFile {
  public:
    MappedFile() = default;
    explicit MappedFile(const std::string &path); // empty on failure
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    ~MappedFile();
    std::span<const std::byte> bytes() const { return {data_, size_}; }

  private:
    const std::byte *data_ = nullptr;
    std::size_t size_ = 0;
};

struct Resources {
    MappedFile mapping;                 // the executable, read-only
    std::vector<std::byte> test_image;  // an image handed in by a test
    std::vector<ResEntry> entries;

    void load_file(const std::string &path);
    void load_image(std::vector<std::byte> image); // for tests
    const ResEntry *find(const ResId &type, const ResId &name) const;
};

} // namespace host
