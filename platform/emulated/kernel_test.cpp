// kernel_test.cpp -- global memory: blocks freed and allocated again.
#include "platform/emulated/machine.h"
#include "platform/win16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GlobalMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { emu::ResetMachine(emu::MachineConfig{}); }
    void TearDown() override { emu::ShutdownMachine(); }
};

// A block handed out again after a free of the same size is a block like any
// other: cleared when asked, found by its address, freed for good; the freed
// handle and address are no longer known.
TEST_F(GlobalMemoryTest, ABlockAllocatedAfterAFreeIsAFreshBlock) {
    for (DWORD size : {2048u, 2048u, 16u, 0u, 2048u, 128u * 1024u, 128u * 1024u}) {
        SCOPED_TRACE(size);
        HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, size);
        ASSERT_NE(first, 0);
        auto *p = static_cast<BYTE *>(GlobalLock(first));
        ASSERT_EQ(p == nullptr, size == 0);
        if (p)
            std::memset(p, 0xAB, size);
        EXPECT_EQ(GlobalUnlock(first), FALSE);
        EXPECT_EQ(GlobalFree(first), 0);
        EXPECT_EQ(GlobalLock(first), nullptr);
        EXPECT_EQ(GlobalFree(first), first);
        if (p) {
            EXPECT_EQ(GlobalHandle(p), 0);
        }

        HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(again, 0);
        EXPECT_NE(again, first);
        auto *q = static_cast<BYTE *>(GlobalLock(again));
        ASSERT_EQ(q == nullptr, size == 0);
        if (q) {
            EXPECT_EQ(GlobalHandle(q), again);
            EXPECT_EQ(GlobalHandle(q + size - 1), again);
            std::vector<BYTE> zeros(size, 0);
            EXPECT_EQ(std::memcmp(q, zeros.data(), size), 0);
        }
        // A second block while the first is held is another block.
        HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, size);
        ASSERT_NE(other, 0);
        EXPECT_NE(other, again);
        if (q) {
            auto *r = static_cast<BYTE *>(GlobalLock(other));
            ASSERT_NE(r, nullptr);
            EXPECT_NE(r, q);
            EXPECT_EQ(GlobalHandle(r), other);
            GlobalUnlock(other);
        }
        EXPECT_EQ(GlobalFree(other), 0);
        if (q) {
            EXPECT_EQ(GlobalUnlock(again), FALSE);
        }
        EXPECT_EQ(GlobalFree(again), 0);
    }
}

} // namespace
