// pe_image.cpp -- reading and rewriting the resource tree of a PE32+ file.
#include "tools/vlrkpack/pe_image.h"

#include "formats/little_endian.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

namespace pe {

namespace {

// Offsets of the fields this code reads or writes.
constexpr std::size_t kDosNewHeader = 0x3C;
// Each group of offsets counts from the start of its own header: kCoff* from the COFF header just
// behind the signature, kOpt* from the optional header, kSec* from one section header.
constexpr std::size_t kCoffNumberOfSections = 2, kCoffPointerToSymbolTable = 8,
                      kCoffSizeOfOptionalHeader = 16, kCoffSize = 20;
constexpr std::size_t kOptMagic = 0, kOptSizeOfInitializedData = 8, kOptSectionAlignment = 32,
                      kOptFileAlignment = 36, kOptSizeOfImage = 56, kOptSizeOfHeaders = 60,
                      kOptCheckSum = 64, kOptNumberOfRvaAndSizes = 108, kOptDataDirectory = 112;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSecVirtualSize = 8, kSecVirtualAddress = 12, kSecSizeOfRawData = 16,
                      kSecPointerToRawData = 20, kSecCharacteristics = 36;
constexpr std::uint32_t kScnInitializedData = 0x00000040, kScnDiscardable = 0x02000000;
// These are indexes into the array of data directories, not byte offsets; directory_field() turns
// one into a file offset.
constexpr std::size_t kDirSecurity = 4, kDirResource = 2, kDirBaseReloc = 5;
// In a directory entry of the resource tree this bit has two uses: in the first word it marks a
// name rather than a number, in the second a subdirectory rather than a data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kResDirHeader = 16, kResDirEntry = 8, kResDataEntry = 16;

// Every header field is read through here: a field past the end is a file cut short.
std::uint32_t Field(std::span<const std::byte> b, std::size_t at, std::size_t width) {
    formats::LittleEndianReader r(b, at);
    std::uint32_t v = width == 2 ? r.u16() : r.u32();
    if (!r.ok())
        throw Error("the headers are cut short");
    return v;
}
std::uint16_t Get16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(Field(b, at, 2));
}
std::uint32_t Get32(std::span<const std::byte> b, std::size_t at) {
    return Field(b, at, 4);
}
void Put32(std::vector<std::byte> &b, std::size_t at, std::uint32_t v) {
    formats::LittleEndianWriter(b, at).u32(v);
}

// The alignment must not be zero; ParseHeaders rejects a file that gives zero. The sum is taken in
// 64 bits, so 32-bit values cannot wrap. For example, 0x1234 aligned to 0x200 gives 0x1400, and an
// aligned value stays as it is.
std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The fields keep what the input file says. ReplaceResources computes new positions from them and
// writes those only to the output bytes.
struct Section {
    std::size_t header; // file offset of its section header
    std::string name;
    std::uint32_t virtual_size, virtual_address, raw_size, raw_pointer, characteristics;

    // Either size can be the larger: raw bytes are padded to the file alignment, while a section
    // with a zero-filled tail has more virtual bytes than raw ones.
    std::uint32_t span() const { return std::max(virtual_size, raw_size); }
    bool holds(std::uint32_t rva) const {
        // Comparing the distance from the start, once rva is known not to lie below it, avoids
        // adding address and span, which could wrap in 32 bits.
        return rva >= virtual_address && rva - virtual_address < span();
    }
};

struct DataDirectory {
    std::uint32_t rva = 0, size = 0;
};

// The headers of a PE32+ file, checked against the file's length.
struct Headers {
    std::size_t coff = 0, optional = 0;
    std::uint32_t section_alignment = 0, file_alignment = 0, size_of_headers = 0;
    std::vector<DataDirectory> directories;
    std::vector<Section> sections;

    // Each entry is an address and a size of four bytes each, so index 2 lies 112 + 16 = 128 bytes
    // into the optional header. There is no bound check here; ReplaceResources writes through this
    // only after directory() gave a nonzero rva.
    std::size_t directory_field(std::size_t index) const {
        return optional + kOptDataDirectory + 8 * index;
    }
    // A directory the file does not have reads as zeros, so callers test rva == 0 for both an
    // absent and an empty one.
    DataDirectory directory(std::size_t index) const {
        return index < directories.size() ? directories[index] : DataDirectory{};
    }
    const Section *section_of(std::uint32_t rva) const {
        for (const Section &s : sections)
            if (s.holds(rva))
                return &s;
        return nullptr;
    }
};

std::optional<std::size_t> PeSignatureAt(std::span<const std::byte> file) {
    // The minimum of 0x40 bytes covers the four-byte field at 0x3C, so the read below stays inside
    // the file.
    if (file.size() < 0x40 || file[0] != std::byte{'M'} || file[1] != std::byte{'Z'})
        return std::nullopt;
    std::uint32_t at = Get32(file, kDosNewHeader);
    // Room for the signature and the whole COFF header is asked for here, so callers can read COFF
    // fields from the offset returned.
    if (at > file.size() || file.size() - at < 4 + kCoffSize)
        return std::nullopt;
    if (std::memcmp(file.data() + at, "PE\0\0", 4) != 0)
        return std::nullopt;
    return at;
}

Headers ParseHeaders(std::span<const std::byte> file) {
    auto signature = PeSignatureAt(file);
    if (!signature)
        throw Error("not a Windows executable (no MZ and PE signature)");
    Headers h;
    h.coff = *signature + 4;
    h.optional = h.coff + kCoffSize;
    std::uint16_t optional_size = Get16(file, h.coff + kCoffSizeOfOptionalHeader);
    if (optional_size < kOptDataDirectory || Get16(file, h.optional + kOptMagic) != kMagicPe32Plus)
        throw Error("not a 64-bit Windows executable (PE32+)");
    h.section_alignment = Get32(file, h.optional + kOptSectionAlignment);
    h.file_alignment = Get32(file, h.optional + kOptFileAlignment);
    h.size_of_headers = Get32(file, h.optional + kOptSizeOfHeaders);
    if (h.file_alignment == 0 || h.section_alignment == 0 ||
        (h.file_alignment & (h.file_alignment - 1)) != 0 ||
        (h.section_alignment & (h.section_alignment - 1)) != 0)
        throw Error("the headers give an alignment that is not a power of two");
    std::uint32_t count = Get32(file, h.optional + kOptNumberOfRvaAndSizes);
    count = std::min<std::uint32_t>(count, (optional_size - kOptDataDirectory) / 8);
    for (std::uint32_t i = 0; i < count; ++i)
        h.directories.push_back(DataDirectory{Get32(file, h.directory_field(i)),
                                              Get32(file, h.directory_field(i) + 4)});
    std::size_t table = h.optional + optional_size;
    std::uint16_t sections = Get16(file, h.coff + kCoffNumberOfSections);
    for (std::uint16_t i = 0; i < sections; ++i) {
        std::size_t at = table + i * kSectionHeaderSize;
        Section s{};
        s.header = at;
        Get32(file, at + kSectionHeaderSize - 4); // the whole header is in the file
        const char *name = reinterpret_cast<const char *>(file.data() + at);
        s.name.assign(name, strnlen(name, 8));
        for (char &c : s.name) // the name is only ever shown, in messages
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                c = '?';
        s.virtual_size = Get32(file, at + kSecVirtualSize);
        s.virtual_address = Get32(file, at + kSecVirtualAddress);
        s.raw_size = Get32(file, at + kSecSizeOfRawData);
        s.raw_pointer = Get32(file, at + kSecPointerToRawData);
        s.characteristics = Get32(file, at + kSecCharacteristics);
        if (s.raw_size > 0 &&
            (s.raw_pointer > file.size() || file.size() - s.raw_pointer < s.raw_size))
            throw Error("section " + s.name + " reaches past the end of the file");
        if (!h.sections.empty() &&
            s.virtual_address < h.sections.back().virtual_address + h.sections.back().span())
            throw Error("the sections are not in ascending order of address");
        h.sections.push_back(s);
    }
    if (table + sections * kSectionHeaderSize > h.size_of_headers)
        throw Error("the section table runs past the headers");
    return h;
}

// Bytes of the file at an address of the loaded image.
std::span<const std::byte> AtRva(std::span<const std::byte> file, const Headers &h,
                                 std::uint32_t rva, std::uint32_t size) {
    const Section *s = h.section_of(rva);
    // An empty resource may sit right behind its section's last byte.
    if (!s && size == 0 && rva > 0)
        s = h.section_of(rva - 1);
    if (!s)
        throw Error("an address of the resource tree lies in no section");
    std::uint32_t offset = rva - s->virtual_address;
    if (offset > s->raw_size || s->raw_size - offset < size)
        throw Error("a resource lies outside its section's bytes in the file");
    return file.subspan(s->raw_pointer + offset, size);
}

// Walks the resource tree: type, name, language, then the data entry.
class TreeReader {
  public:
    // The reader keeps a reference to the headers and a view of the file, so both must outlive it.
    TreeReader(std::span<const std::byte> file, const Headers &h)
        : file_(file), headers_(h), root_(h.directory(kDirResource).rva) {
        const Section *s = h.section_of(root_);
        if (!s)
            throw Error("the resource directory lies in no section");
        // The view runs from the root directory to the end of the section's raw bytes, because
        // offsets inside the tree count from the root. If the root lies past the raw bytes the
        // size wraps, but AtRva then throws on the offset.
        tree_ = AtRva(file, h, root_, s->raw_size - (root_ - s->virtual_address));
    }

    std::vector<Resource> read() {
        std::vector<Resource> out;
        Resource path;
        walk(0, 0, path, out);
        return out;
    }

  private:
    void walk(std::uint32_t offset, int level, Resource &path, std::vector<Resource> &out) {
        if (++visited_ > 65536)
            throw Error("the resource tree has too many directories");
        std::uint32_t count =
            Get16(tree_, offset + 12) + static_cast<std::uint32_t>(Get16(tree_, offset + 14));
        for (std::uint32_t i = 0; i < count; ++i) {
            // Entries and data may be shared, but a tree that reads as more
            // than its file holds is one that reaches the same parts again
            // and again: a few kilobytes would make gigabytes.
            if (++entries_ > file_.size() / kResDirEntry)
                throw Error("the resource tree has more entries than the file holds");
            std::size_t entry = offset + kResDirHeader + i * kResDirEntry;
            std::uint32_t name = Get32(tree_, entry), target = Get32(tree_, entry + 4);
            Id id;
            if (name & kHighBit) {
                std::uint32_t at = name & ~kHighBit;
                std::uint16_t length = Get16(tree_, at);
                id.is_number = false;
                for (std::uint16_t c = 0; c < length; ++c)
                    id.name.push_back(static_cast<char16_t>(Get16(tree_, at + 2 + 2 * c)));
            } else {
                id.number = static_cast<std::uint16_t>(name);
            }
            bool directory = (target & kHighBit) != 0;
            if (directory != (level < 2))
                throw Error("the resource tree is not three levels deep");
            if (level == 0)
                path.type = id;
            else if (level == 1)
                path.name = id;
            else
                path.language = id.number;
            if (directory) {
                walk(target & ~kHighBit, level + 1, path, out);
                continue;
            }
            std::uint32_t rva = Get32(tree_, target), size = Get32(tree_, target + 4);
            Resource r = path;
            r.code_page = Get32(tree_, target + 8);
            auto bytes = AtRva(file_, headers_, rva, size);
            data_bytes_ += size;
            if (data_bytes_ > file_.size())
                throw Error("the resources' data add up to more than the file holds");
            r.data.assign(bytes.begin(), bytes.end());
            out.push_back(std::move(r));
        }
    }

    std::span<const std::byte> file_;
    const Headers &headers_;
    std::uint32_t root_;
    std::span<const std::byte> tree_;
    int visited_ = 0;
    std::uint64_t entries_ = 0, data_bytes_ = 0;
};

// Names first, by their UTF-16 code units; then numbers, ascending.
bool IdLess(const Id &a, const Id &b) {
    // When the kinds differ, a sorts first exactly if it is the name. Equal Ids compare false both
    // ways, so the maps in BuildResourceSection treat them as one key.
    if (a.is_number != b.is_number)
        return !a.is_number;
    return a.is_number ? a.number < b.number : a.name < b.name;
}

class Writer {
  public:
    std::size_t size() const { return bytes_.size(); }
    void grow_to(std::size_t n) { bytes_.resize(std::max(bytes_.size(), n)); }
    void align(std::size_t n) {
        bytes_.resize(AlignUp(bytes_.size(), static_cast<std::uint32_t>(n)));
    }
    void put16(std::size_t at, std::uint16_t v) { formats::LittleEndianWriter(bytes_, at).u16(v); }
    void put32(std::size_t at, std::uint32_t v) { formats::LittleEndianWriter(bytes_, at).u32(v); }
    std::vector<std::byte> take() { return std::move(bytes_); }

  private:
    std::vector<std::byte> bytes_;
};

// Each base relocation block names a page; none may lie at or above `from`,
// where pages move.
void CheckRelocationsBelow(std::span<const std::byte> file, const Headers &h, std::uint32_t from) {
    DataDirectory d = h.directory(kDirBaseReloc);
    if (d.rva == 0 || d.size == 0)
        return;
    auto blocks = AtRva(file, h, d.rva, d.size);
    for (std::size_t at = 0; at + 8 <= blocks.size();) {
        std::uint32_t page = Get32(blocks, at), size = Get32(blocks, at + 4);
        // A block's size includes its own 8-byte header. Stopping on anything smaller ends the
        // walk at zero padding and keeps a size of 0 from looping forever.
        if (size < 8)
            break;
        // The limit is the start of the resource section itself, so a fixup inside the old
        // resources is refused too: the bytes it would patch are about to be replaced.
        if (page >= from)
            throw Error("code or data behind the resource section is relocated; it cannot move");
        at += size;
    }
}

} // namespace

Id Number(std::uint16_t number) {
    return Id{true, number, {}};
}

Id Name(std::string_view ascii) {
    Id id{false, 0, {}};
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (char c : ascii)
        id.name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return id;
}

bool IsPe(std::span<const std::byte> file) {
    try {
        return PeSignatureAt(file).has_value();
    } catch (const Error &) {
        return false;
    }
}

// Runs the whole header check, so a 64-bit file with a damaged section table also gives false.
bool IsPe32Plus(std::span<const std::byte> file) {
    try {
        ParseHeaders(file);
        return true;
    } catch (const Error &) {
        return false;
    }
}

std::vector<Resource> ReadResources(std::span<const std::byte> file) {
    Headers h = ParseHeaders(file);
    // No resource directory means an empty list here, while ReplaceResources treats the same file
    // as an error.
    if (h.directory(kDirResource).rva == 0)
        return {};
    return TreeReader(file, h).read();
}

std::uint32_t Checksum(std::span<const std::byte> file) {
    auto signature = PeSignatureAt(file);
    // Without a signature there is no field to leave out; the file size is then an offset the loop
    // never reaches.
    std::size_t skip = signature ? *signature + 4 + kCoffSize + kOptCheckSum : file.size();
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 2) {
        // The checksum field is four bytes, so two 16-bit words are passed over.
        if (at == skip || at == skip + 2)
            continue;
        std::uint32_t word = std::to_integer<std::uint32_t>(file[at]);
        // The last byte of a file of odd length counts as the low half of a word whose high half
        // is zero.
        if (at + 1 < file.size())
            word |= std::to_integer<std::uint32_t>(file[at + 1]) << 8;
        sum += word;
        // The carry is added back in at the low end: 0xFFF0 + 0x0020 = 0x10010 becomes 0x0010 + 1
        // = 0x0011. The length is added after the last fold and is not folded itself.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

std::vector<std::byte> BuildResourceSection(std::span<const Resource> resources,
                                            std::uint32_t rva) {
    // type -> name -> language -> the resource
    using Languages = std::map<std::uint16_t, const Resource *>;
    using Names = std::map<Id, Languages, decltype(&IdLess)>;
    // The sorted maps give the entry order the format needs. They hold pointers into `resources`,
    // which must stay in place until the data is copied at the end.
    std::map<Id, Names, decltype(&IdLess)> tree(&IdLess);
    for (const Resource &r : resources) {
        // The comparison is a function pointer, so each inner map must be given it; a
        // default-constructed map would call a null pointer.
        auto &names = tree.try_emplace(r.type, &IdLess).first->second;
        if (!names[r.name].emplace(r.language, &r).second)
            throw Error("a resource comes twice with the same type, name and language");
        if (r.data.size() > 0x7FFFFFFFu)
            throw Error("a resource is larger than 2 GiB");
    }

    // Sizes first: the directories, then the data entries, then the names.
    auto dir_size = [](std::size_t entries) { return kResDirHeader + entries * kResDirEntry; };
    std::size_t directories = dir_size(tree.size());
    std::size_t leaves = 0, names_size = 0;
    // A name takes a 16-bit length and two bytes per unit: "ICON" needs 2 + 8 = 10. A name used
    // under two types is counted, and later written, twice.
    auto name_size = [](const Id &id) { return id.is_number ? 0 : 2 + 2 * id.name.size(); };
    for (const auto &[type, names] : tree) {
        directories += dir_size(names.size());
        names_size += name_size(type);
        for (const auto &[name, languages] : names) {
            directories += dir_size(languages.size());
            names_size += name_size(name);
            leaves += languages.size();
        }
    }
    std::size_t data_entries = directories;
    std::size_t strings = data_entries + leaves * kResDataEntry;
    // With one type, name and language, all numbered, the three directories take 3 * 24 = 72 bytes
    // and the data entry 16, so the data starts at 88. A four-letter type name would end at 98 and
    // move it to 104.
    std::size_t data = AlignUp(strings + names_size, 8);

    Writer w;
    w.grow_to(data);
    std::size_t next_dir = 0, next_leaf = data_entries, next_string = strings, next_data = data;
    // Hands out the next free directory and fills in its two counts. The parent entry is pointed
    // at it by the caller, once the offset is known.
    auto put_dir = [&](std::size_t entries_named, std::size_t entries_numbered) {
        std::size_t at = next_dir;
        next_dir += dir_size(entries_named + entries_numbered);
        w.put16(at + 12, static_cast<std::uint16_t>(entries_named));
        w.put16(at + 14, static_cast<std::uint16_t>(entries_numbered));
        return at;
    };
    auto put_name = [&](std::size_t entry, const Id &id) {
        if (id.is_number) {
            w.put32(entry, id.number);
            return;
        }
        if (id.name.size() > 0xFFFF)
            throw Error("a resource name is too long");
        w.put32(entry, kHighBit | static_cast<std::uint32_t>(next_string));
        w.put16(next_string, static_cast<std::uint16_t>(id.name.size()));
        for (std::size_t i = 0; i < id.name.size(); ++i)
            w.put16(next_string + 2 + 2 * i, static_cast<std::uint16_t>(id.name[i]));
        next_string += name_size(id);
    };
    auto count_named = [](const auto &map) {
        return static_cast<std::size_t>(std::count_if(
            map.begin(), map.end(), [](const auto &kv) { return !kv.first.is_number; }));
    };

    // Breadth first: the root, every type's directory, every name's directory.
    std::size_t root = put_dir(count_named(tree), tree.size() - count_named(tree));
    // Remembers where each type's entry stands, since the offset for its second word is known only
    // when the directory for its names is placed.
    std::vector<std::tuple<std::size_t, const Names *>> type_dirs;
    std::size_t i = 0;
    for (const auto &[type, names] : tree) {
        std::size_t entry = root + kResDirHeader + kResDirEntry * i++;
        put_name(entry, type);
        type_dirs.emplace_back(entry, &names);
    }
    std::vector<std::tuple<std::size_t, const Languages *>> name_dirs;
    for (const auto &[entry, names] : type_dirs) {
        std::size_t dir = put_dir(count_named(*names), names->size() - count_named(*names));
        w.put32(entry + 4, kHighBit | static_cast<std::uint32_t>(dir));
        std::size_t j = 0;
        for (const auto &[name, languages] : *names) {
            std::size_t name_entry = dir + kResDirHeader + kResDirEntry * j++;
            put_name(name_entry, name);
            name_dirs.emplace_back(name_entry, &languages);
        }
    }
    for (const auto &[entry, languages] : name_dirs) {
        std::size_t dir = put_dir(0, languages->size());
        w.put32(entry + 4, kHighBit | static_cast<std::uint32_t>(dir));
        std::size_t k = 0;
        for (const auto &[language, resource] : *languages) {
            std::size_t lang_entry = dir + kResDirHeader + kResDirEntry * k++;
            w.put32(lang_entry, language);
            // The high bit stays clear, which marks the target as a data entry and not a
            // directory.
            w.put32(lang_entry + 4, static_cast<std::uint32_t>(next_leaf));
            std::size_t leaf = next_leaf;
            next_leaf += kResDataEntry;
            // Unlike the other offsets in the tree, this is an address in the image: rva 0x5000
            // and data at 88 (0x58) give 0x5058. The 64-bit sum lets the test below see an
            // overflow.
            std::uint64_t address = std::uint64_t{rva} + next_data;
            if (address + resource->data.size() > 0xFFFFFFFFu)
                throw Error("the resources do not fit the image's 32-bit addresses");
            w.put32(leaf, static_cast<std::uint32_t>(address));
            w.put32(leaf + 4, static_cast<std::uint32_t>(resource->data.size()));
            w.put32(leaf + 8, resource->code_page);
            w.grow_to(next_data + resource->data.size());
            // A resource of 100 bytes at 88 ends at 188, so the next one starts at 192.
            next_data = AlignUp(next_data + resource->data.size(), 8);
        }
    }
    std::vector<std::byte> out = w.take();
    // The data, in the order the entries were given out.
    std::size_t at = data;
    for (const auto &[entry, languages] : name_dirs)
        for (const auto &[language, resource] : *languages) {
            // An empty vector may give a null pointer, which memcpy must not be passed even for
            // zero bytes.
            if (!resource->data.empty())
                std::memcpy(out.data() + at, resource->data.data(), resource->data.size());
            // This must round exactly as next_data did above, or the bytes land where no data
            // entry points.
            at = AlignUp(at + resource->data.size(), 8);
        }
    out.resize(AlignUp(out.size(), 8));
    return out;
}

Rewritten ReplaceResources(std::span<const std::byte> file, std::span<const Resource> resources) {
    Headers h = ParseHeaders(file);
    DataDirectory rsrc = h.directory(kDirResource);
    if (rsrc.rva == 0)
        throw Error("the executable has no resource section");
    auto found = std::find_if(h.sections.begin(), h.sections.end(),
                              [&](const Section &s) { return s.virtual_address == rsrc.rva; });
    if (found == h.sections.end())
        throw Error("the resource directory does not start a section");
    const Section old = *found;
    std::size_t index = static_cast<std::size_t>(found - h.sections.begin());
    // Windows loads files aligned to at most 64 KiB, and no more than their
    // sections: the rebuilt section's padding must stay inside its address range.
    if (h.file_alignment > 0x10000 || h.file_alignment > h.section_alignment)
        throw Error("the headers give a file alignment Windows does not load");
    // The new section is written where the old one's bytes start: behind
    // the headers and the sections before it, inside the file.
    if (old.raw_pointer < h.size_of_headers)
        throw Error("the resource section's bytes lie inside the headers");
    if (old.raw_pointer > file.size())
        throw Error("section " + old.name + " reaches past the end of the file");
    for (std::size_t i = 0; i < index; ++i) {
        const Section &s = h.sections[i];
        if (s.raw_size > 0 && std::uint64_t{s.raw_pointer} + s.raw_size > old.raw_pointer)
            throw Error("section " + s.name + " overlaps the resource section in the file");
    }

    // What lies behind the resource section moves: only what nothing
    // addresses but a data directory we fix (the base relocations) or the
    // loader never maps (discardable debugging sections).
    std::uint32_t old_end = old.raw_pointer + old.raw_size;
    for (std::size_t i = index + 1; i < h.sections.size(); ++i) {
        const Section &s = h.sections[i];
        bool relocations = h.directory(kDirBaseReloc).rva == s.virtual_address;
        if (!relocations && !(s.characteristics & kScnDiscardable))
            throw Error("section " + s.name + " follows the resource section and cannot move");
        for (std::size_t d = 0; d < h.directories.size(); ++d)
            if (d != kDirSecurity && d != kDirBaseReloc && h.directories[d].rva != 0 &&
                s.holds(h.directories[d].rva))
                throw Error("section " + s.name +
                            " follows the resource section and holds "
                            "what the loader addresses");
        if (s.raw_size > 0 && s.raw_pointer < old_end)
            throw Error("section " + s.name + " overlaps the resource section in the file");
    }
    CheckRelocationsBelow(file, h, old.virtual_address);

    std::vector<std::byte> section = BuildResourceSection(resources, old.virtual_address);
    std::uint64_t raw = AlignUp(section.size(), h.file_alignment);
    std::int64_t file_delta = static_cast<std::int64_t>(raw) - old.raw_size;
    std::int64_t next_va = static_cast<std::int64_t>(
        AlignUp(std::uint64_t{old.virtual_address} + section.size(), h.section_alignment));
    std::int64_t va_delta =
        index + 1 < h.sections.size() ? next_va - h.sections[index + 1].virtual_address : 0;

    // The certificate table (a file offset, not an address) goes.
    Rewritten result;
    DataDirectory certificate = h.directory(kDirSecurity);
    std::uint64_t cert_from = 0, cert_to = 0;
    if (certificate.rva != 0 && certificate.size != 0) {
        cert_from = certificate.rva;
        cert_to = cert_from + certificate.size;
        // It goes as a whole: it must lie behind every section's bytes.
        bool behind = std::all_of(h.sections.begin(), h.sections.end(), [&](const Section &s) {
            return s.raw_size == 0 || std::uint64_t{s.raw_pointer} + s.raw_size <= cert_from;
        });
        if (!behind || cert_from < old_end || cert_to > file.size())
            throw Error("the certificate table lies where it cannot be");
        result.dropped_certificate = true;
    }

    std::vector<std::byte> &out = result.file;
    out.reserve(file.size() + section.size());
    out.insert(out.end(), file.begin(), file.begin() + old.raw_pointer);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(old.raw_pointer + raw);
    for (std::uint64_t at = old_end; at < file.size(); ++at)
        if (at < cert_from || at >= cert_to)
            out.push_back(file[at]);
    if (out.size() > 0xFFFFFFFFu)
        throw Error("the executable would be larger than 4 GiB");

    // The headers: the resource section's sizes, the moved sections, the
    // directories, the image's sizes, the symbol table, the checksum.
    Put32(out, old.header + kSecVirtualSize, static_cast<std::uint32_t>(section.size()));
    Put32(out, old.header + kSecSizeOfRawData, static_cast<std::uint32_t>(raw));
    std::uint64_t image_end =
        AlignUp(std::uint64_t{old.virtual_address} + section.size(), h.section_alignment);
    for (std::size_t i = index + 1; i < h.sections.size(); ++i) {
        const Section &s = h.sections[i];
        std::uint32_t va = static_cast<std::uint32_t>(s.virtual_address + va_delta);
        Put32(out, s.header + kSecVirtualAddress, va);
        if (s.raw_pointer != 0)
            Put32(out, s.header + kSecPointerToRawData,
                  static_cast<std::uint32_t>(s.raw_pointer + file_delta));
        image_end = AlignUp(std::uint64_t{va} + s.span(), h.section_alignment);
    }
    if (image_end > 0xFFFFFFFFu)
        throw Error("the image would be larger than 4 GiB");
    Put32(out, h.directory_field(kDirResource) + 4, static_cast<std::uint32_t>(section.size()));
    if (index + 1 < h.sections.size() && h.directory(kDirBaseReloc).rva != 0)
        Put32(out, h.directory_field(kDirBaseReloc),
              static_cast<std::uint32_t>(h.directory(kDirBaseReloc).rva + va_delta));
    if (certificate.rva != 0) {
        Put32(out, h.directory_field(kDirSecurity), 0);
        Put32(out, h.directory_field(kDirSecurity) + 4, 0);
    }
    Put32(out, h.optional + kOptSizeOfImage, static_cast<std::uint32_t>(image_end));
    if (old.characteristics & kScnInitializedData)
        Put32(out, h.optional + kOptSizeOfInitializedData,
              static_cast<std::uint32_t>(Get32(file, h.optional + kOptSizeOfInitializedData) +
                                         file_delta));
    std::uint32_t symbols = Get32(file, h.coff + kCoffPointerToSymbolTable);
    if (symbols >= old_end) {
        if (symbols >= cert_to && cert_to != 0)
            symbols -= static_cast<std::uint32_t>(cert_to - cert_from);
        Put32(out, h.coff + kCoffPointerToSymbolTable,
              static_cast<std::uint32_t>(symbols + file_delta));
    }
    Put32(out, h.optional + kOptCheckSum, Checksum(out));
    return result;
}

} // namespace pe
