// pe_image_test.cpp -- the resource tree of PE32+ files, read and rewritten.
#include <gtest/gtest.h>

#include "tools/vlrkpack/pe_fixture.h"
#include "tools/vlrkpack/pe_image.h"

namespace {

using namespace pe_fixture;

// Reads resource trees out of PE32+ files built in memory and checks what rewriting them does to
// the rest of the file. The tests put Sample() into a fixture layout, run pe::ReadResources or
// pe::ReplaceResources on the bytes and compare lists through ExpectSame, with Sorted giving the
// order in which a tree comes back. A rewrite is also checked at single header fields, and by
// going back to the first resources, which has to give the first file again. Refusals are told
// apart by the text of the pe::Error thrown.
std::vector<pe::Resource> Sample() {
    return {Res(pe::Number(5), pe::Number(200), 0x409, "dialog 200"),
            Res(pe::Number(5), pe::Number(210), 0x409, "dialog 210, odd"),
            Res(pe::Number(24), pe::Number(1), 0, "<assembly/>"),
            Res(pe::Name("BITMAPS"), pe::Name("LOGO"), 0, "logo"),
            Res(pe::Name("BITMAPS"), pe::Number(7), 0, ""),
            Res(pe::Number(512), pe::Number(301), 0, std::string(3000, 'p')),
            Res(pe::Number(512), pe::Number(301), 0x407, "payload, German")};
}

// Tree order: types, then names, then languages; names before numbers.
std::vector<pe::Resource> Sorted(std::vector<pe::Resource> r) {
    // False sorts before true in the tuple's first member, so named ids precede numbered ones.
    // BITMAPS therefore comes before the types 5, 24 and 512, and under it LOGO before 7.
    auto key = [](const pe::Id &id) { return std::make_tuple(id.is_number, id.number, id.name); };
    std::stable_sort(r.begin(), r.end(), [&](const pe::Resource &a, const pe::Resource &b) {
        return std::make_tuple(key(a.type), key(a.name), a.language) <
               std::make_tuple(key(b.type), key(b.name), b.language);
    });
    return r;
}

void ExpectSame(const std::vector<pe::Resource> &got, const std::vector<pe::Resource> &want) {
    // A fatal assertion leaves only this helper, not the calling test. It keeps the loop from
    // indexing past the end of a shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].language, want[i].language);
        EXPECT_EQ(got[i].data, want[i].data);
    }
}

TEST(PeImage, ResourcesComeBackInTreeOrder) {
    Bytes file = Make(Of(Sample()));
    ASSERT_TRUE(pe::IsPe32Plus(file));
    ExpectSame(pe::ReadResources(file), Sorted(Sample()));
}

TEST(PeImage, AnEmptyResourceAtTheSectionsEndReadsBack) {
    // The directories and data entries take 160 bytes: with 352 bytes of
    // data the section fills its 512 bytes, and the empty resource's address
    // is the first one behind it.
    std::vector<pe::Resource> resources = {
        Res(pe::Number(600), pe::Number(1), 0, std::string(352, 'd')),
        Res(pe::Number(601), pe::Number(1), 0, "")};
    Bytes file = Make(Of(resources));
    ASSERT_EQ(Get32(file, SectionField(1, kVirtualSize)), 512u);
    ExpectSame(pe::ReadResources(file), resources);
}

TEST(PeImage, ChecksumFoldsCarriesAndAddsTheLength) {
    const unsigned char plain[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    // Bytes pair up as little-endian words, and an odd last byte counts as a word with a zero high
    // byte: 0x0201 + 0x0403 + 0x0005 is 0x0609, and the length 5 makes 0x060E.
    EXPECT_EQ(pe::Checksum(std::as_bytes(std::span(plain))), 0x0201u + 0x0403 + 0x05 + 5);
    const unsigned char carries[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Two words of 0xFFFF sum to 0x1FFFE, and folding the carry back in gives 0xFFFF. The length
    // is added after the fold, so the result, 0x10003, may exceed 16 bits.
    EXPECT_EQ(pe::Checksum(std::as_bytes(std::span(carries))), 0xFFFFu + 4);
}

TEST(PeImage, ReplacingMovesWhatFollowsAndKeepsTheRest) {
    Bytes original = Make(Of(Sample()));
    std::vector<pe::Resource> bigger = Sample();
    // 70000 bytes fill more than seventeen pages of 0x1000, so the section behind the resources
    // has to move both in memory and in the file.
    bigger.push_back(Res(pe::Number(512), pe::Number(302), 0, std::string(70000, 'x')));

    pe::Rewritten r = pe::ReplaceResources(original, bigger);
    const Bytes &out = r.file;
    EXPECT_FALSE(r.dropped_certificate);
    ExpectSame(pe::ReadResources(out), Sorted(bigger));

    // The code is where it was; the relocations moved with their section,
    // their directory with them, and the image's size follows.
    EXPECT_EQ(Bytes(out.begin() + 0x400, out.begin() + 0x600),
              Bytes(original.begin() + 0x400, original.begin() + 0x600));
    std::uint32_t rsrc_size = Get32(out, SectionField(1, kVirtualSize));
    EXPECT_EQ(Get32(out, Directory(2) + 4), rsrc_size);
    EXPECT_EQ(Get32(out, SectionField(1, kRawSize)), Align(rsrc_size, 0x200));
    std::uint32_t reloc_va = Get32(out, SectionField(2, kVirtualAddress));
    EXPECT_EQ(reloc_va, Align(0x2000 + rsrc_size, 0x1000));
    EXPECT_EQ(Get32(out, Directory(5)), reloc_va);
    std::uint32_t reloc_at = Get32(out, SectionField(2, kRawPointer));
    EXPECT_EQ(reloc_at, 0x600 + Align(rsrc_size, 0x200));
    EXPECT_EQ(Bytes(out.begin() + reloc_at, out.begin() + reloc_at + 12),
              Bytes(original.begin() + Get32(original, SectionField(2, kRawPointer)),
                    original.begin() + Get32(original, SectionField(2, kRawPointer)) + 12));
    EXPECT_EQ(Get32(out, kSizeOfImage), reloc_va + 0x1000);
    EXPECT_EQ(out.size(), reloc_at + 0x200);
    // The file already holds its checksum when it is summed again here, so equality needs a sum
    // that leaves that field out.
    EXPECT_EQ(Get32(out, kCheckSum), pe::Checksum(out));
    EXPECT_NE(Get32(out, kCheckSum), Get32(original, kCheckSum));

    // Back to the first resources: the very bytes of the first file.
    EXPECT_EQ(pe::ReplaceResources(out, Sample()).file, original);
}

TEST(PeImage, ACertificateTableIsDropped) {
    Layout signed_layout = Of(Sample());
    signed_layout.certificate = Bytes(264, std::byte{0xC5});
    Bytes file = Make(signed_layout);
    // The resources are found through the headers, whatever follows the sections.
    ExpectSame(pe::ReadResources(file), Sorted(Sample()));

    pe::Rewritten r = pe::ReplaceResources(file, Sample());
    EXPECT_TRUE(r.dropped_certificate);
    EXPECT_EQ(Get32(r.file, Directory(4)), 0u);
    EXPECT_EQ(Get32(r.file, Directory(4) + 4), 0u);
    EXPECT_EQ(r.file, Make(Of(Sample())));
}

TEST(PeImage, RefusesWhatItCannotRewrite) {
    auto with = [](auto change) {
        Layout layout = Of(Sample());
        change(layout);
        return Make(layout);
    };
    Bytes no_resources = Make(Of(Sample()));
    Put32(no_resources, Directory(2), 0);
    Bytes truncated = Make(Of(Sample()));
    truncated.resize(0x500); // the resource section is gone
    Bytes off_start = Make(Of(Sample()));
    Put32(off_start, Directory(2), 0x2010);
    // The resource section's bytes where rewriting them would overwrite
    // the section table, the code, or lie past the file's end.
    Bytes in_headers = Make(Of(Sample()));
    Put32(in_headers, SectionField(1, kRawPointer), 0x100);
    Bytes over_code = Make(Of(Sample()));
    Put32(over_code, SectionField(1, kRawPointer), 0x500);
    Layout signed_layout = Of(Sample());
    signed_layout.certificate = Bytes(24, std::byte{0xC5});
    Bytes cert_over_relocations = Make(signed_layout);
    Put32(cert_over_relocations, Directory(4),
          Get32(cert_over_relocations, SectionField(2, kRawPointer)) + 8);
    Bytes wide_alignment = Make(Of(Sample()));
    Put32(wide_alignment, kOptional + 36, 0x2000000);
    Bytes past_end = Make(Of(Sample())); // and nothing behind it that has bytes
    Put32(past_end, SectionField(1, kRawSize), 0);
    Put32(past_end, SectionField(1, kRawPointer), 0x7FFFFFF0);
    Put32(past_end, SectionField(2, kRawSize), 0);
    Put32(past_end, Directory(5), 0);
    struct Case {
        const char *what;
        Bytes file;
        const char *says;
    } cases[] = {
        {"PE32", with([](Layout &l) { l.pe32 = true; }), "PE32+"},
        {"mapped data behind", with([](Layout &l) { l.data_after_resources = true; }),
         "cannot move"},
        {"relocations behind", with([](Layout &l) { l.relocated_page = 0x3000; }), "relocated"},
        {"no resources", no_resources, "no resource section"},
        {"truncated", truncated, "past the end"},
        {"directory inside its section", off_start, "does not start a section"},
        {"resource bytes inside the headers", in_headers, "inside the headers"},
        {"resource bytes over the code", over_code, "overlaps the resource section"},
        {"resource bytes past the end", past_end, "past the end"},
        {"file alignment beyond the sections'", wide_alignment, "file alignment"},
        {"certificate over the relocations", cert_over_relocations, "certificate table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            pe::ReplaceResources(c.file, Sample());
            ADD_FAILURE() << "rewritten";
        } catch (const pe::Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    Bytes not_pe = Make(Of(Sample()));
    not_pe[0] = std::byte{'X'};
    EXPECT_FALSE(pe::IsPe(not_pe));
    EXPECT_THROW(pe::ReadResources(not_pe), pe::Error);
}

TEST(PeImage, ADamagedTreeIsRefusedNotFollowed) {
    Bytes file = Make(Of(Sample()));
    std::uint32_t tree = Get32(file, SectionField(1, kRawPointer));
    Bytes loop = file; // the first type points back at the root: four levels
    // The root's header takes 16 bytes, and its first entry keeps its target in the second four.
    // The high bit marks a subdirectory; the low bits, zero here, are its offset in the tree.
    Put32(loop, tree + 16 + 4, 0x80000000u);
    Bytes outside = file; // a count of entries far beyond the section
    // Offset 14 holds the count of numbered entries. At 8 bytes an entry, 65535 of them would need
    // 524280 bytes.
    Put16(outside, tree + 14, 0xFFFF);
    for (const Bytes &bad : {loop, outside})
        EXPECT_THROW(pe::ReadResources(bad), pe::Error);
}

TEST(PeImage, ATreeThatReachesItsPartsAgainIsRefused) {
    // Three directories of 200 entries, each entry pointing at the next
    // directory, the last one's at one data entry of 5,000 bytes: 8 million
    // resources, 40 GB, from a file of a few kilobytes.
    Bytes file = Make(Of({Res(pe::Number(10), pe::Number(1), 0, std::string(5000, 'd'))}));
    std::uint32_t tree = Get32(file, SectionField(1, kRawPointer));
    std::uint32_t data_rva = Get32(file, tree + 3 * (16 + 8)); // behind the three directories
    constexpr std::uint32_t kEntries = 200, kDir = 16 + 8 * kEntries;
    Bytes bomb = file;
    for (std::uint32_t level = 0; level < 3; ++level) {
        std::uint32_t dir = tree + level * kDir;
        std::fill(bomb.begin() + dir, bomb.begin() + dir + kDir, std::byte{0});
        Put16(bomb, dir + 14, kEntries);
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            Put32(bomb, dir + 16 + 8 * i, i);
            Put32(bomb, dir + 16 + 8 * i + 4,
                  level < 2 ? 0x80000000u | (level + 1) * kDir : 3 * kDir);
        }
    }
    std::uint32_t leaf = tree + 3 * kDir;
    Put32(bomb, leaf, data_rva);
    Put32(bomb, leaf + 4, 5000);
    Put32(bomb, leaf + 8, 0);
    EXPECT_THROW(pe::ReadResources(bomb), pe::Error);
}

} // namespace
