// The byte reader's one bounds policy and the writer's patching in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/little_endian.h"

namespace {

using formats::LittleEndianReader;
using formats::LittleEndianWriter;

std::vector<std::byte> Of(std::initializer_list<unsigned> values) {
    std::vector<std::byte> out;
    for (unsigned v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(LittleEndian, ReadsFieldsLowByteFirst) {
    auto bytes = Of({0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80});
    LittleEndianReader r(bytes);
    EXPECT_EQ(r.u32(), 0x04030201u);
    EXPECT_EQ(r.peek16(), 0xFFFE);
    EXPECT_EQ(r.s16(), -2);
    EXPECT_EQ(r.u8(), 0x80);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), 0u);
}

// A field cut short reads as 0, consumes nothing and fails every read after
// it, even one that would fit.
TEST(LittleEndian, AShortReadFailsTheReaderForGood) {
    auto bytes = Of({0x11, 0x22, 0x33});
    struct Case {
        const char *what;
        std::uint32_t (*read)(LittleEndianReader &);
    };
    const Case cases[] = {
        {"u32 over 3 bytes", [](LittleEndianReader &r) { return r.u32(); }},
        {"take 4 of 3", [](LittleEndianReader &r) { return std::uint32_t(r.take(4).size()); }},
        {"seek past the end",
         [](LittleEndianReader &r) {
             r.seek(4);
             return std::uint32_t{0};
         }},
    };
    for (const Case &c : cases) {
        LittleEndianReader r(bytes);
        EXPECT_EQ(c.read(r), 0u) << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.at(), 0u) << c.what;
        EXPECT_EQ(r.u8(), 0u) << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
    }
    LittleEndianReader at_end(bytes, 3);
    EXPECT_TRUE(at_end.ok());
    EXPECT_EQ(LittleEndianReader(bytes, 4).ok(), false);
}

TEST(LittleEndian, AlignStopsAtTheEndWhereThePaddingIsCut) {
    auto bytes = Of({1, 2, 3, 4, 5, 6});
    LittleEndianReader r(bytes, 1);
    r.align(4);
    EXPECT_EQ(r.at(), 4u);
    r.skip(1);
    r.align(4);
    EXPECT_EQ(r.at(), 6u);
    EXPECT_TRUE(r.ok());
}

TEST(LittleEndian, WriterAppendsPatchesAndGrows) {
    std::string out = "ab";
    LittleEndianWriter w(out);
    w.u16(0x4443).u32(0x48474645).align(4);
    EXPECT_EQ(out, std::string("abCDEFGH"));
    LittleEndianWriter(out, 1).u16(0x5A59);
    EXPECT_EQ(out, std::string("aYZDEFGH"));
    LittleEndianWriter(out, 10).u8('!');
    EXPECT_EQ(out, std::string("aYZDEFGH\0\0!", 11));
}

} // namespace
