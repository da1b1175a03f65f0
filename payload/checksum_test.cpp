// checksum_test.cpp -- the reader's Adler-32, each vector path and the plain
// one, against zlib's adler32() on the lengths where the steps, the deferred
// modulo and the blocks meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include <zlib.h>

#include "payload/checksum.h"

namespace {

using Sum = DWORD (*)(DWORD, const BYTE *, DWORD);

struct Path {
    const char *name;
    Sum sum;
};
// Every path this CPU can run, so that the one UpdateAdler32 does not choose
// is checked too.
std::vector<Path> Paths() {
    std::vector<Path> paths = {{"chosen", UpdateAdler32}, {"plain", UpdateAdler32Plain}};
#if defined(__SSE2__) || defined(_M_X64)
    paths.push_back({"sse2", UpdateAdler32Sse2});
#endif
#ifdef ADLER32_AVX2
    if (Adler32HasAvx2())
        paths.push_back({"avx2", UpdateAdler32Avx2});
#endif
    return paths;
}
const std::vector<Path> kPaths = Paths();

// All 0xFF drives s1 and s2 as high as they go between two modulos; noise
// gives every byte position its own weight to get wrong.
std::vector<BYTE> Contents(std::size_t size, bool ones) {
    std::vector<BYTE> out(size, 0xFF);
    std::uint32_t seed = 7;
    if (!ones)
        for (BYTE &b : out) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<BYTE>(seed >> 24);
        }
    return out;
}

DWORD Zlib(DWORD adler, const BYTE *data, std::size_t length) {
    return static_cast<DWORD>(adler32(adler, data, static_cast<uInt>(length)));
}

TEST(ChecksumTest, AgreesWithZlibOnEveryLengthAndAlignment) {
    const std::size_t lengths[] = {0,    1,    15,    16,    17,    31,      32,     33,
                                   63,   64,   5535,  5536,  5537,  5551,    5552,   5553,
                                   5568, 5569, 11104, 65535, 65536, 3 << 20, 5000011};
    // The largest value a check can hold (s1 = s2 = 65520) as well as the start.
    const DWORD starts[] = {ADLER32_START, 0xFFF0FFF0u};
    for (bool ones : {true, false}) {
        std::vector<BYTE> data = Contents((5 << 20) + 64, ones);
        for (std::size_t length : lengths)
            for (std::size_t offset : {0, 1, 7, 15, 16, 31})
                for (DWORD start : starts)
                    for (const Path &path : kPaths) {
                        SCOPED_TRACE(testing::Message()
                                     << path.name << (ones ? " 0xFF" : " noise") << " length "
                                     << length << " offset " << offset << " start " << start);
                        EXPECT_EQ(path.sum(start, data.data() + offset, (DWORD)length),
                                  Zlib(start, data.data() + offset, length));
                    }
    }
}

TEST(ChecksumTest, SplitUpdatesEqualOneWholeUpdate) {
    for (bool ones : {true, false}) {
        std::vector<BYTE> data = Contents(200000, ones);
        const DWORD whole = Zlib(ADLER32_START, data.data(), data.size());
        // Cuts of every size class, the lengths the reader's requests come in among them.
        for (std::size_t piece : {1, 3, 31, 33, 2048, 5553, 65528})
            for (const Path &path : kPaths) {
                SCOPED_TRACE(testing::Message() << path.name << " pieces of " << piece);
                DWORD adler = ADLER32_START;
                std::size_t at = 0, n = piece;
                while (at < data.size()) {
                    std::size_t take = std::min(n, data.size() - at);
                    adler = path.sum(adler, data.data() + at, (DWORD)take);
                    at += take;
                    n = n * 7 % 65536 + 1; // pieces of varying size after the first
                }
                EXPECT_EQ(adler, whole);
            }
    }
}

TEST(ChecksumTest, PiecesSummedApartCombineToTheWhole) {
    for (bool ones : {true, false}) {
        std::vector<BYTE> data = Contents(300000, ones);
        const DWORD whole = Zlib(ADLER32_START, data.data(), data.size());
        // Cuts at the ends, at the modulus and past it (a piece longer than
        // 65,521 bytes), and a piece of nothing.
        for (std::size_t cut : {0, 1, 5552, 65520, 65521, 65522, 200000, 299999, 300000}) {
            SCOPED_TRACE(cut);
            DWORD first = UpdateAdler32(ADLER32_START, data.data(), (DWORD)cut);
            DWORD second = UpdateAdler32(ADLER32_START, data.data() + cut, (DWORD)(300000 - cut));
            EXPECT_EQ(CombineAdler32(first, second, (DWORD)(300000 - cut)), whole);
        }
    }
}

} // namespace
