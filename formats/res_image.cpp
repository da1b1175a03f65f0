// res_image.cpp -- reading and writing .res images and the appended-image
// trailer, every field bounds-checked.
#include "formats/res_image.h"

#include <cctype>
#include <cstring>

namespace formats {

namespace {

// Converts between resource entries and .res images, and attaches an image to an executable.
// ParseResImage walks pairs of header and data, checking the sizes before it uses them; its
// entries point into the caller's buffer, which must outlive them. WriteResImage produces the same
// layout. AppendImage joins executable, image and trailer in that order, so FindAppendedImage can
// locate the image from the end of the file without knowing the executable's format.
constexpr char kTrailerMagic[8] = {'V', 'L', 'R', 'K', 'R', 'E', 'S', '1'};
// Eight bytes of magic and eight of length.
constexpr std::size_t kTrailerSize = 16;

// Does no bounds check: the caller must know that four bytes exist at `at`. Get16 likewise needs
// two.
std::uint32_t Get32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Get16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) |
                                      static_cast<unsigned>(b[at + 1]) << 8);
}
void Put32(std::vector<std::byte> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void Put16(std::vector<std::byte> &out, std::uint16_t v) {
    out.push_back(static_cast<std::byte>(v));
    out.push_back(static_cast<std::byte>(v >> 8));
}
// Pads by the total size of `out`, so offsets count from the start of the buffer.
void Align4(std::vector<std::byte> &out) {
    while (out.size() % 4)
        out.push_back(std::byte{0});
}

// Reads a type or name field at `at` (inside a header ending at `end`).
std::optional<ResId> ReadId(std::span<const std::byte> b, std::size_t &at, std::size_t end) {
    // The limit is the header's end, not the image's, so a name without a terminator cannot run on
    // into the data. On success `at` is left just behind the field, ready for the next one.
    if (at + 2 > end)
        return std::nullopt;
    ResId id;
    if (Get16(b, at) == 0xFFFF) {
        if (at + 4 > end)
            return std::nullopt;
        id.id = Get16(b, at + 2);
        at += 4;
        return id;
    }
    id.is_int = false;
    for (;;) {
        if (at + 2 > end)
            return std::nullopt;
        std::uint16_t c = Get16(b, at);
        at += 2;
        if (c == 0)
            break;
        // Upper-casing makes "Menu" and "MENU" equal as ResIds. Replacing units from 0x80 up keeps
        // the argument within what toupper accepts.
        id.name += static_cast<char>(std::toupper(c < 0x80 ? c : '?'));
    }
    return id;
}

void WriteId(std::vector<std::byte> &out, const ResId &id) {
    if (id.is_int) {
        Put16(out, 0xFFFF);
        Put16(out, id.id);
        return;
    }
    for (char c : id.name)
        Put16(out, static_cast<unsigned char>(c));
    Put16(out, 0);
}

} // namespace

std::optional<std::vector<ResEntry>> ParseResImage(std::span<const std::byte> image) {
    std::vector<ResEntry> entries;
    std::size_t at = 0;
    while (at < image.size()) {
        if (image.size() - at < 8)
            return std::nullopt;
        std::uint32_t data_size = Get32(image, at);
        std::uint32_t header_size = Get32(image, at + 4);
        // The order matters: header_size is known to fit before it is subtracted, so neither
        // subtraction wraps. The minimum of 24 is the two size words plus the 16 fixed bytes
        // behind the ids.
        if (header_size < 24 || header_size > image.size() - at ||
            data_size > image.size() - at - header_size)
            return std::nullopt;
        std::size_t header_end = at + header_size;
        std::size_t p = at + 8;
        auto type = ReadId(image, p, header_end);
        if (!type)
            return std::nullopt;
        auto name = ReadId(image, p, header_end);
        if (!name)
            return std::nullopt;
        // Entries start on multiples of 4, so aligning the offset in the image also aligns it
        // within the header.
        p = (p + 3) & ~std::size_t{3};
        if (p + 16 > header_end)
            return std::nullopt;
        ResEntry entry;
        entry.type = *type;
        entry.name = *name;
        // Skips the data version (4 bytes) and the memory flags (2 bytes).
        entry.language = Get16(image, p + 6);
        // Starts at the declared header end, not at p + 16, so a longer header is accepted.
        entry.data = image.subspan(header_end, data_size);
        // The leading empty entry only marks the format.
        if (!(entry.type.is_int && entry.type.id == 0 && data_size == 0))
            entries.push_back(entry);
        // May land past the end when the last entry lacks its padding; the loop condition then
        // simply ends the walk.
        at = (header_end + data_size + 3) & ~std::size_t{3};
    }
    return entries;
}

std::vector<std::byte> WriteResImage(std::span<const ResEntry> entries) {
    std::vector<std::byte> out;
    auto write_one = [&out](const ResId &type, const ResId &name, std::uint16_t language,
                            std::span<const std::byte> data, std::uint16_t flags) {
        std::size_t start = out.size();
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, 0); // header size, filled in below
        WriteId(out, type);
        WriteId(out, name);
        Align4(out);
        Put32(out, 0);     // data version
        Put16(out, flags); // memory flags
        Put16(out, language);
        Put32(out, 0); // version
        Put32(out, 0); // characteristics
        // Taken before the data goes in, so it covers the header alone. With two integer ids it is
        // 8 + 4 + 4 + 16 = 32.
        std::uint32_t header_size = static_cast<std::uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i)
            out[start + 4 + i] = static_cast<std::byte>(header_size >> (8 * i));
        out.insert(out.end(), data.begin(), data.end());
        Align4(out);
    };
    write_one(ResId{true, 0, {}}, ResId{true, 0, {}}, 0, {}, 0);
    for (const ResEntry &e : entries)
        write_one(e.type, e.name, e.language, e.data, 0x1030);
    return out;
}

std::optional<std::span<const std::byte>> FindAppendedImage(std::span<const std::byte> file) {
    if (file.size() < kTrailerSize)
        return std::nullopt;
    auto trailer = file.subspan(file.size() - kTrailerSize);
    if (std::memcmp(trailer.data(), kTrailerMagic, sizeof kTrailerMagic) != 0)
        return std::nullopt;
    std::uint64_t length = 0;
    // The length is little-endian, so the loop starts at the highest byte; bytes 00 01 followed by
    // zeros give 256.
    for (int i = 7; i >= 0; --i)
        length = length << 8 | static_cast<std::uint8_t>(trailer[8 + i]);
    // The size test at the top keeps this subtraction from wrapping, and this test does the same
    // for the offset below. A 100-byte file can hold an image of at most 84 bytes.
    if (length > file.size() - kTrailerSize)
        return std::nullopt;
    return file.subspan(file.size() - kTrailerSize - length, length);
}

std::span<const std::byte> WithoutAppendedImage(std::span<const std::byte> file) {
    auto image = FindAppendedImage(file);
    if (!image)
        return file;
    // A 1000-byte file with a 200-byte image leaves the first 784 bytes.
    return file.first(file.size() - kTrailerSize - image->size());
}

std::vector<std::byte> AppendImage(std::span<const std::byte> executable,
                                   std::span<const std::byte> image) {
    // The input is copied as it is, including any image it already carries. To replace an image,
    // pass the result of WithoutAppendedImage.
    std::vector<std::byte> out(executable.begin(), executable.end());
    out.insert(out.end(), image.begin(), image.end());
    for (char c : kTrailerMagic)
        out.push_back(static_cast<std::byte>(c));
    std::uint64_t length = image.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::byte>(length >> (8 * i)));
    return out;
}

} // namespace formats
