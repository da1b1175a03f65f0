// res_image.cpp -- reading and writing .res images and the appended-image
// trailer, every field bounds-checked.
#include "formats/res_image.h"

#include "formats/little_endian.h"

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

using Writer = LittleEndianWriter<std::vector<std::byte>>;

// Reads a type or name field (inside a header the reader ends at).
std::optional<ResId> ReadId(LittleEndianReader &r) {
    ResId id;
    if (r.peek16() == 0xFFFF) {
        r.skip(2);
        id.id = r.u16();
        return r.ok() ? std::optional(id) : std::nullopt;
    }
    id.is_int = false;
    for (;;) {
        std::uint16_t c = r.u16();
        if (!r.ok())
            return std::nullopt;
        if (c == 0)
            break;
        id.name += static_cast<char>(std::toupper(c < 0x80 ? c : '?'));
    }
    return id;
}

void WriteId(Writer &out, const ResId &id) {
    if (id.is_int) {
        out.u16(0xFFFF).u16(id.id);
        return;
    }
    for (char c : id.name)
        out.u16(static_cast<unsigned char>(c));
    out.u16(0);
}

} // namespace

std::optional<std::vector<ResEntry>> ParseResImage(std::span<const std::byte> image) {
    std::vector<ResEntry> entries;
    std::size_t at = 0;
    while (at < image.size()) {
        LittleEndianReader sizes(image, at);
        std::uint32_t data_size = sizes.u32();
        std::uint32_t header_size = sizes.u32();
        if (!sizes.ok() || header_size < 24 || header_size > image.size() - at ||
            data_size > image.size() - at - header_size)
            return std::nullopt;
        std::size_t header_end = at + header_size;
        LittleEndianReader header(image.first(header_end), at + 8);
        auto type = ReadId(header);
        if (!type)
            return std::nullopt;
        auto name = ReadId(header);
        if (!name)
            return std::nullopt;
        header.align(4);
        header.skip(6); // data version, memory flags
        ResEntry entry;
        entry.type = *type;
        entry.name = *name;
        entry.language = header.u16();
        header.skip(8); // version, characteristics
        if (!header.ok())
            return std::nullopt;
        entry.data = image.subspan(header_end, data_size);
        // The leading empty entry only marks the format.
        if (!(entry.type.is_int && entry.type.id == 0 && data_size == 0))
            entries.push_back(entry);
        at = (header_end + data_size + 3) & ~std::size_t{3};
    }
    return entries;
}

std::vector<std::byte> WriteResImage(std::span<const ResEntry> entries) {
    std::vector<std::byte> out;
    auto write_one = [&out](const ResId &type, const ResId &name, std::uint16_t language,
                            std::span<const std::byte> data, std::uint16_t flags) {
        std::size_t start = out.size();
        Writer w(out);
        w.u32(static_cast<std::uint32_t>(data.size()));
        w.u32(0); // header size, filled in below
        WriteId(w, type);
        WriteId(w, name);
        w.align(4);
        w.u32(0);     // data version
        w.u16(flags); // memory flags
        w.u16(language);
        w.u32(0); // version
        w.u32(0); // characteristics
        Writer(out, start + 4).u32(static_cast<std::uint32_t>(out.size() - start));
        w.bytes(data).align(4);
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
    LittleEndianReader r(trailer, 8);
    std::uint64_t length = r.u32();
    length |= std::uint64_t{r.u32()} << 32;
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
    std::vector<std::byte> out(executable.begin(), executable.end());
    out.insert(out.end(), image.begin(), image.end());
    for (char c : kTrailerMagic)
        out.push_back(static_cast<std::byte>(c));
    std::uint64_t length = image.size();
    Writer(out)
        .u32(static_cast<std::uint32_t>(length))
        .u32(static_cast<std::uint32_t>(length >> 32));
    return out;
}

} // namespace formats
