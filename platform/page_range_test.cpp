// page_range_test.cpp -- the pages a copy out of an image is done with: whole
// pages only, never one outside the image, never the one still being read.
#include "platform/page_range.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Runs a table of copies through FinishedPages and compares each result with the expected page
// range. The rows cover page boundaries, both ends of the image, an overflowing count and an image
// that starts mid-page. All of them use the same page size.
constexpr std::uintptr_t kPage = 0x1000, kBase = 0x140000000;

struct Case {
    const char *what;
    std::uintptr_t at;
    std::size_t count;
    std::uintptr_t begin, end;
    std::uintptr_t from, to; // from == to: nothing
};

// In the first row the copy ends at offset 0x58123 + 0xFFF8 = 0x6811B. Both ends round down,
// giving 0x58000 up to 0x68000, or 16 pages. In the mid-page row the image's start rounds up
// instead, from 0x0800 to 0x1000.
const Case kCases[] = {
    {"a refill of 65,528 bytes from mid-page: its first page up to its last", kBase + 0x58123,
     0xFFF8, kBase, kBase + 0x3E95000, kBase + 0x58000, kBase + 0x68000},
    {"ending on a page boundary: every page it covers", kBase + 0x1000, 0x2000, kBase,
     kBase + 0x10000, kBase + 0x1000, kBase + 0x3000},
    {"within one page: nothing", kBase + 0x1010, 0x100, kBase, kBase + 0x10000, 0, 0},
    {"up to the image's last byte", kBase + 0xF000, 0x1000, kBase, kBase + 0x10000, kBase + 0xF000,
     kBase + 0x10000},
    {"one byte past the image's end: nothing", kBase + 0xF000, 0x1001, kBase, kBase + 0x10000, 0,
     0},
    {"from memory below the image: nothing", kBase - 0x3000, 0x5000, kBase, kBase + 0x10000, 0, 0},
    {"from memory above the image: nothing", kBase + 0x10000, 0x5000, kBase, kBase + 0x10000, 0, 0},
    {"a count that wraps the address space: nothing", kBase + 0x2000, SIZE_MAX - 0x100, kBase,
     kBase + 0x10000, 0, 0},
    {"an image that starts mid-page keeps the page it shares", kBase + 0x0800, 0x3000,
     kBase + 0x0800, kBase + 0x10000, kBase + 0x1000, kBase + 0x3000},
    {"nothing copied: nothing", kBase + 0x2000, 0, kBase, kBase + 0x10000, 0, 0},
};

TEST(PageRangeTest, FinishedPagesAreWholeAndInsideTheImage) {
    for (const Case &c : kCases) {
        pages::Range r = pages::FinishedPages(c.at, c.count, c.begin, c.end, kPage);
        // Rows that expect nothing check only emptiness and size, since the bounds of an empty
        // range carry no meaning.
        if (c.from == c.to) {
            EXPECT_TRUE(r.empty()) << c.what;
            EXPECT_EQ(r.size(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(r.from, c.from) << c.what;
        EXPECT_EQ(r.to, c.to) << c.what;
        // Checked apart from the equality, so a row whose expected bounds are themselves unaligned
        // fails too.
        EXPECT_EQ(r.from % kPage, 0u) << c.what;
        EXPECT_EQ(r.to % kPage, 0u) << c.what;
    }
}

} // namespace
