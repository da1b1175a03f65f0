// pe_fixture.h -- small PE32+ files made by hand for the tests, laid out as
// mingw's linker lays out the installer: code, the resource section, then the
// base relocations; optionally a certificate table behind everything.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/little_endian.h"
#include "tools/vlrkpack/pe_image.h"

namespace pe_fixture {

using Bytes = std::vector<std::byte>;

struct Layout {
    std::vector<pe::Resource> resources;
    std::string code = "the installer's code"; // the start of .text
    bool pe32 = false;                         // the 32-bit optional header magic instead
    // This section takes the place of .reloc, so the file then has no relocation directory and
    // relocated_page has no effect.
    bool data_after_resources = false;         // a mapped .data section behind .rsrc
    std::uint32_t relocated_page = 0x1000;     // the page the relocation block names
    // When empty, no table is appended and its directory entry stays zero.
    Bytes certificate;                         // the bytes of a certificate table
};

inline Layout Of(std::vector<pe::Resource> resources) {
    Layout layout;
    layout.resources = std::move(resources);
    return layout;
}

// Field offsets, for the tests' checks.
inline constexpr std::size_t kPe = 0x80, kCoff = kPe + 4, kOptional = kCoff + 20,
                             kSections = kOptional + 240;
inline constexpr std::size_t kSizeOfImage = kOptional + 56, kCheckSum = kOptional + 64;
// The directories start 112 bytes into a PE32+ optional header and take 8 bytes each: an address,
// then a size. Directory(2), the resources, is at 152 + 112 + 16 = 280.
inline std::size_t Directory(std::size_t index) {
    return kOptional + 112 + 8 * index;
}
// Section headers are 40 bytes each and `section` counts from 0. SectionField(1, kRawSize) is 392
// + 40 + 16 = 448.
inline std::size_t SectionField(std::size_t section, std::size_t field) {
    return kSections + 40 * section + field;
}
// Section header fields.
inline constexpr std::size_t kVirtualSize = 8, kVirtualAddress = 12, kRawSize = 16,
                             kRawPointer = 20;

// The bytes of a text, for fixtures written as strings.
inline Bytes B(std::string_view text) {
    Bytes out(text.size());
    if (!text.empty())
        std::memcpy(out.data(), text.data(), text.size());
    return out;
}

inline std::uint32_t Get32(const Bytes &b, std::size_t at) {
    return formats::LittleEndianReader(b, at).u32();
}
inline void Put32(Bytes &b, std::size_t at, std::uint32_t v) {
    formats::LittleEndianWriter(b, at).u32(v);
}
inline void Put16(Bytes &b, std::size_t at, std::uint16_t v) {
    formats::LittleEndianWriter(b, at).u16(v);
}
inline std::uint32_t Align(std::uint32_t v, std::uint32_t a) {
    return (v + a - 1) / a * a;
}

inline Bytes Make(const Layout &layout) {
    // Three section headers end at 392 + 120 = 512, so 0x400 bytes hold all headers and are a
    // multiple of the file alignment.
    constexpr std::uint32_t kFileAlign = 0x200, kSectionAlign = 0x1000, kHeaders = 0x400;
    // Zero-filled, so any header field not set below reads as 0.
    Bytes file(kHeaders);
    file[0] = std::byte{'M'};
    file[1] = std::byte{'Z'};
    Put32(file, 0x3C, kPe);
    std::memcpy(file.data() + kPe, "PE\0\0", 4);
    Put16(file, kCoff, 0x8664);
    Put16(file, kCoff + 2, 3);
    // The optional header is 112 bytes plus 16 directories of 8. kSections relies on the same 240.
    Put16(file, kCoff + 16, 240);
    Put16(file, kCoff + 18, 0x22);
    // Only the magic changes for pe32; the fields keep their PE32+ places.
    Put16(file, kOptional, layout.pe32 ? 0x10B : 0x20B);
    Put32(file, kOptional + 16, 0x1000);
    Put32(file, kOptional + 32, kSectionAlign);
    Put32(file, kOptional + 36, kFileAlign);
    Put32(file, kOptional + 60, kHeaders);
    Put16(file, kOptional + 68, 2);
    Put32(file, kOptional + 108, 16);

    struct Piece {
        const char *name;
        Bytes bytes;
        std::uint32_t characteristics;
    };
    Bytes code(0x100);
    // Code longer than 0x100 bytes is cut, and shorter code is followed by zeros.
    std::memcpy(code.data(), layout.code.data(), std::min<std::size_t>(layout.code.size(), 0x100));
    // One relocation block: an 8-byte header with page and block size, one entry of type 10 at
    // offset 0x10, and a zero entry that pads the block to 12 bytes.
    Bytes relocs(12);
    Put32(relocs, 0, layout.relocated_page);
    Put32(relocs, 4, 12);
    Put16(relocs, 8, 0xA010);
    // Resource data is addressed relative to the image, so the section is built for its final
    // address. This must equal the `va` the loop reaches for .rsrc: .text has 0x100 bytes at
    // 0x1000, and 0x1100 rounds up to 0x2000.
    std::uint32_t rsrc_va = 0x2000;
    Piece pieces[] = {
        {".text", code, 0x60000020},
        {".rsrc", pe::BuildResourceSection(layout.resources, rsrc_va), 0x40000040},
        layout.data_after_resources ? Piece{".data", Bytes(16, std::byte{0x5A}), 0xC0000040}
                                    : Piece{".reloc", relocs, 0x42000040},
    };
    std::uint32_t va = 0x1000, initialized = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Piece &p = pieces[i];
        std::uint32_t raw = Align(static_cast<std::uint32_t>(p.bytes.size()), kFileAlign);
        // Taken before the bytes are appended. The file is a multiple of 0x200 long at this point,
        // because each section is padded to its raw size.
        std::uint32_t pointer = static_cast<std::uint32_t>(file.size());
        std::memcpy(file.data() + SectionField(i, 0), p.name, std::strlen(p.name));
        Put32(file, SectionField(i, kVirtualSize), static_cast<std::uint32_t>(p.bytes.size()));
        Put32(file, SectionField(i, kVirtualAddress), va);
        Put32(file, SectionField(i, kRawSize), raw);
        Put32(file, SectionField(i, kRawPointer), pointer);
        Put32(file, SectionField(i, 36), p.characteristics);
        file.insert(file.end(), p.bytes.begin(), p.bytes.end());
        file.resize(pointer + raw);
        if (i == 1) {
            Put32(file, Directory(2), va);
            Put32(file, Directory(2) + 4, static_cast<std::uint32_t>(p.bytes.size()));
        }
        if (i == 2 && !layout.data_after_resources) {
            Put32(file, Directory(5), va);
            Put32(file, Directory(5) + 4, 12);
        }
        // 0x40 marks initialized data, so .rsrc and the last section count and .text does not.
        if (p.characteristics & 0x40)
            initialized += raw;
        va = Align(va + static_cast<std::uint32_t>(p.bytes.size()), kSectionAlign);
    }
    Put32(file, kOptional + 8, initialized);
    // After the loop `va` is the aligned end of the last section, which is the size of the image.
    Put32(file, kSizeOfImage, va);
    // Unlike the other directories, this one holds a file offset, as certificates are not mapped
    // into memory. It is therefore appended after the sections and left out of the image size.
    if (!layout.certificate.empty()) {
        Put32(file, Directory(4), static_cast<std::uint32_t>(file.size()));
        Put32(file, Directory(4) + 4, static_cast<std::uint32_t>(layout.certificate.size()));
        file.insert(file.end(), layout.certificate.begin(), layout.certificate.end());
    }
    // Comes last because the checksum covers the finished file, certificate included; its own
    // field is still 0 here.
    Put32(file, kCheckSum, pe::Checksum(file));
    return file;
}

// The data is the text without a terminating NUL. Empty text gives an empty resource, and the copy
// is skipped because data() may then be null.
inline pe::Resource Res(pe::Id type, pe::Id name, std::uint16_t language, std::string text) {
    pe::Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = language;
    r.data.resize(text.size());
    if (!text.empty())
        std::memcpy(r.data.data(), text.data(), text.size());
    return r;
}

} // namespace pe_fixture
