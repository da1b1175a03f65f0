// resources.cpp -- Win32 .res images, the appended-image trailer, and the
// KERNEL resource calls over the image of the running installer.
#include "platform/host/resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/host/machine.h"
#include "platform/win16.h"

namespace host {

namespace {

// Turns a .res image into a list of entries and back, and serves the resource calls from that
// list. An image sits at the end of an executable, followed by a 16-byte trailer that
// FindAppendedImage checks from the end of the file. Resources maps the file, parses the image and
// keeps entries whose data are views into the mapping, so nothing is copied. FindResource turns an
// entry into a handle, LoadResource makes a global block from it, and LockResource gives out the
// block's pointer. Handles and views hold only as long as the same image stays loaded.
constexpr char kTrailerMagic[8] = {'V', 'L', 'R', 'K', 'R', 'E', 'S', '1'};
constexpr std::size_t kTrailerSize = 16;

std::uint32_t Get32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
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
void Align4(std::vector<std::byte> &out) {
    while (out.size() % 4)
        out.push_back(std::byte{0});
}

// Reads a type or name field at `at` (inside a header ending at `end`).
std::optional<ResId> ReadId(std::span<const std::byte> b, std::size_t &at, std::size_t end) {
    if (at + 2 > end)
        return std::nullopt;
    ResId id;
    // 0xFFFF marks an integer id in the next 16 bits; anything else is already the first character
    // of a string that ends with a zero.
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
        // Characters outside ASCII become '?', so two names that differ only in such characters
        // compare equal.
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

// Walks the records from the start, each at a multiple of 4. One bad record rejects the whole
// image; an empty image gives an empty list.
std::optional<std::vector<ResEntry>> ParseResImage(std::span<const std::byte> image) {
    std::vector<ResEntry> entries;
    std::size_t at = 0;
    while (at < image.size()) {
        if (image.size() - at < 8)
            return std::nullopt;
        std::uint32_t data_size = Get32(image, at);
        std::uint32_t header_size = Get32(image, at + 4);
        // The sizes come from the image, so each is compared with what is left by subtraction;
        // adding them first could wrap around. 24 is the 8 bytes of sizes plus the 16 fixed bytes
        // behind the names.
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
        // The fixed fields start at a multiple of 4. With an integer type and the name "AB", p is
        // 8 + 4 + 6 = 18 bytes into the record and moves to 20.
        p = (p + 3) & ~std::size_t{3};
        if (p + 16 > header_end)
            return std::nullopt;
        ResEntry entry;
        entry.type = *type;
        entry.name = *name;
        // The language follows the data version (4 bytes) and the memory flags (2 bytes).
        entry.language = Get16(image, p + 6);
        entry.data = image.subspan(header_end, data_size);
        // The leading empty entry only marks the format.
        if (!(entry.type.is_int && entry.type.id == 0 && data_size == 0))
            entries.push_back(entry);
        // The padding may carry this past the end of the image, which just ends the loop, so the
        // last record need not be padded.
        at = (header_end + data_size + 3) & ~std::size_t{3};
    }
    return entries;
}

std::vector<std::byte> WriteResImage(std::span<const ResEntry> entries) {
    std::vector<std::byte> out;
    // Lays out one record in the order ParseResImage reads it. The data size excludes the padding,
    // and every record starts aligned because the one before it ended with Align4.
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
        // Known only now, as the names vary in length. It is taken before the data go in, so it
        // counts the header alone.
        std::uint32_t header_size = static_cast<std::uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i)
            out[start + 4 + i] = static_cast<std::byte>(header_size >> (8 * i));
        out.insert(out.end(), data.begin(), data.end());
        Align4(out);
    };
    // The empty entry is a header of 8 + 4 + 4 + 16 = 32 bytes without data.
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
    // Little-endian, so the highest byte is taken first: the bytes 10 01 followed by zeros give
    // 0x110, or 272.
    for (int i = 7; i >= 0; --i)
        length = length << 8 | static_cast<std::uint8_t>(trailer[8 + i]);
    // Keeps the subtraction below from wrapping when the trailer claims more bytes than stand
    // before it.
    if (length > file.size() - kTrailerSize)
        return std::nullopt;
    return file.subspan(file.size() - kTrailerSize - length, length);
}

// Takes off the image and its trailer together, and only the last pair if several were appended.
std::span<const std::byte> WithoutAppendedImage(std::span<const std::byte> file) {
    auto image = FindAppendedImage(file);
    if (!image)
        return file;
    return file.first(file.size() - kTrailerSize - image->size());
}

// Copies the executable as it is. An image already appended to it stays inside, but is no longer
// found, since the lookup starts from the new trailer.
std::vector<std::byte> AppendImage(std::span<const std::byte> executable,
                                   std::span<const std::byte> image) {
    std::vector<std::byte> out(executable.begin(), executable.end());
    out.insert(out.end(), image.begin(), image.end());
    for (char c : kTrailerMagic)
        out.push_back(static_cast<std::byte>(c));
    std::uint64_t length = image.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::byte>(length >> (8 * i)));
    return out;
}

MappedFile::MappedFile(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // An empty file is left unmapped, because mmap refuses a length of 0.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void *p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                         fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<const std::byte *>(p);
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
}

// The source is left null and empty, so its destructor does not unmap the pages that now belong
// here.
MappedFile::MappedFile(MappedFile &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept {
    if (this != &other) {
        // The old mapping is released first; the check for self-assignment keeps that from
        // unmapping the very pages to be kept.
        if (data_)
            ::munmap(const_cast<std::byte *>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<std::byte *>(data_), size_);
}

void Resources::load_file(const std::string &path) {
    // The entries go first because their data point into the mapping or test image replaced below.
    // If the file can't be mapped, has no trailer or doesn't parse, the list stays empty.
    entries.clear();
    test_image.clear();
    mapping = MappedFile(path);
    if (auto image = FindAppendedImage(mapping.bytes()))
        if (auto parsed = ParseResImage(*image))
            entries = std::move(*parsed);
}

void Resources::load_image(std::vector<std::byte> image) {
    entries.clear();
    mapping = MappedFile();
    // Moved into the member before parsing, so that the entries point into the buffer that stays.
    test_image = std::move(image);
    if (auto parsed = ParseResImage(test_image))
        entries = std::move(*parsed);
}

// The language is not compared: of several entries with the same type and name, the first in the
// image wins.
const ResEntry *Resources::find(const ResId &type, const ResId &name) const {
    for (const ResEntry &e : entries)
        if (e.type == type && e.name == name)
            return &e;
    return nullptr;
}

namespace {

ResId ToResId(LPCSTR p) {
    // A small value in place of a pointer is the id itself and must not be read as a string.
    if (IS_INTRESOURCE(p))
        return ResId{true, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)), {}};
    ResId id{false, 0, {}};
    if (p[0] == '#') // "#301" names the integer resource 301
        return ResId{true, static_cast<std::uint16_t>(std::strtoul(p + 1, nullptr, 10)), {}};
    // Upper-cased like the names from ReadId, since the comparison in find is exact.
    for (const char *c = p; *c; ++c)
        id.name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return id;
}

} // namespace
} // namespace host

using host::machine;

// An HRSRC is the entry's index + 1 in the loaded image.
HRSRC FindResource(HINSTANCE, LPCSTR name, LPCSTR type) {
    if (host::FailCall("FindResource"))
        return 0;
    const auto &entries = machine().resources.entries;
    const host::ResEntry *e = machine().resources.find(host::ToResId(type), host::ToResId(name));
    // Adding 1 keeps 0 free to mean "not found": the first entry has the handle 1.
    return e ? static_cast<HRSRC>(e - entries.data() + 1) : 0;
}

// Reverses the handle made by FindResource; 0 and anything beyond the list give null.
static const host::ResEntry *Entry(HRSRC resource) {
    const auto &entries = machine().resources.entries;
    if (resource == 0 || resource > entries.size())
        return nullptr;
    return &entries[resource - 1];
}

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
    const host::ResEntry *e = Entry(resource);
    return e ? static_cast<DWORD>(e->data.size()) : 0;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
    const host::ResEntry *e = Entry(resource);
    // FailCall is asked only for a valid handle, so a bad one never reaches it.
    if (!e || host::FailCall("LoadResource"))
        return 0;
    auto &kernel = machine().kernel;
    host::GlobalBlock block;
    // The image is mapped read-only: the block points into it and owns nothing.
    block.data = const_cast<std::byte *>(e->data.data());
    block.size = static_cast<std::uint32_t>(e->data.size());
    // LockResource and FreeResource accept only blocks with this mark and so leave other global
    // blocks alone.
    block.resource = true;
    std::uint16_t handle = kernel.new_handle();
    kernel.blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID LockResource(HGLOBAL resource) {
    auto &blocks = machine().kernel.blocks;
    auto it = blocks.find(resource);
    if (it == blocks.end() || !it->second.resource || host::FailCall("LockResource"))
        return nullptr;
    // Counted only once the call is sure to succeed.
    ++it->second.locks;
    return it->second.data;
}

// The result is inverted, as in Win16: FALSE means freed, TRUE that the handle is no resource
// block.
BOOL FreeResource(HGLOBAL resource) {
    auto &blocks = machine().kernel.blocks;
    auto it = blocks.find(resource);
    if (it == blocks.end() || !it->second.resource)
        return TRUE;
    blocks.erase(it);
    return FALSE;
}
