// pe_image_fuzz.cpp -- vlrkpack's reader and rewriter of Windows executables:
// the input is the whole file.
//
// Every damaged file is refused with pe::Error, never read or written out of
// bounds. Invariants: a file that is PE32+ is a PE file; a file whose
// resources read is PE32+; rewritten with those resources and one more (as
// an embedded payload is added), the new file is PE32+ again, carries the
// checksum of its own bytes and reads back exactly those resources.
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "formats/little_endian.h"
#include "fuzz/support.h"
#include "tools/vlrkpack/pe_image.h"

namespace {

using fuzz::Check;

std::string Key(const pe::Id &id) {
    if (id.is_number)
        return "#" + std::to_string(id.number);
    std::string out = "$";
    for (char16_t c : id.name)
        out += std::to_string(static_cast<unsigned>(c)) + ",";
    return out;
}

using Entry =
    std::tuple<std::string, std::string, std::uint16_t, std::uint32_t, std::vector<std::byte>>;

std::vector<Entry> Sorted(const std::vector<pe::Resource> &resources) {
    std::vector<Entry> out;
    for (const pe::Resource &r : resources)
        out.emplace_back(Key(r.type), Key(r.name), r.language, r.code_page, r.data);
    std::sort(out.begin(), out.end());
    return out;
}

std::string Describe(const Entry &e) {
    return std::get<0>(e) + "/" + std::get<1>(e) + "/" + std::to_string(std::get<2>(e)) +
           " code page " + std::to_string(std::get<3>(e)) + ", " +
           std::to_string(std::get<4>(e).size()) + " bytes";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::byte> file(reinterpret_cast<const std::byte *>(data), size);
    bool is_pe = pe::IsPe(file);
    bool plus = pe::IsPe32Plus(file);
    Check(!plus || is_pe, "a PE32+ file that is not a PE file");
    pe::Checksum(file);

    std::vector<pe::Resource> resources;
    try {
        resources = pe::ReadResources(file);
    } catch (const pe::Error &) {
        return 0;
    }
    Check(plus, "the resources of a file that is not PE32+ were read");

    pe::Resource added;
    added.type = pe::Number(512);
    added.name = pe::Name("FUZZ");
    added.language = 0x409;
    added.data.assign(7, std::byte{0x5A});
    resources.push_back(added);
    pe::Rewritten rewritten;
    try {
        rewritten = pe::ReplaceResources(file, resources);
    } catch (const pe::Error &) {
        return 0;
    }
    const std::vector<std::byte> &out = rewritten.file;
    std::vector<pe::Resource> again;
    try {
        again = pe::ReadResources(out);
    } catch (const pe::Error &e) {
        fuzz::Fail(std::string("the rewritten file does not read: ") + e.what());
    }
    Check(pe::IsPe32Plus(out), "the rewritten file is not PE32+");
    std::uint32_t pe_at = formats::LittleEndianReader(out, 0x3C).u32();
    Check(formats::LittleEndianReader(out, pe_at + 4 + 20 + 64).u32() == pe::Checksum(out),
          "the rewritten file's checksum is not that of its bytes");
    std::vector<Entry> given = Sorted(resources), read = Sorted(again);
    if (given != read) {
        std::string what =
            std::to_string(given.size()) + " given, " + std::to_string(read.size()) + " read back";
        for (std::size_t i = 0; i < std::min(given.size(), read.size()); ++i)
            if (given[i] != read[i]) {
                what += "; the first that differs: " + Describe(given[i]) + " read as " +
                        Describe(read[i]);
                break;
            }
        fuzz::Fail("the rewritten file reads back other resources than it was given: " + what);
    }
    return 0;
}
