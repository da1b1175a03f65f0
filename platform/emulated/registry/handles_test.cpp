// The handle table against a plain map: handles opened and closed in every
// order a program may use, with many open at once and in long runs of
// open-close, always find what is open and nothing else.
#include "platform/emulated/registry/handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace emu {
namespace {

RegKey *Key(std::uint32_t n) {
    return reinterpret_cast<RegKey *>(static_cast<std::uintptr_t>(n) * 16);
}

void ExpectSame(const HandleTable &table, const std::map<std::uint32_t, RegKey *> &open,
                std::uint32_t highest) {
    ASSERT_EQ(table.size(), open.size());
    for (std::uint32_t h = 0x100; h <= highest; ++h) {
        auto it = open.find(h);
        ASSERT_EQ(table.contains(h), it != open.end()) << "handle " << h;
        ASSERT_EQ(table.find(h), it == open.end() ? nullptr : it->second) << "handle " << h;
    }
    for (std::uint32_t never : {0u, 1u, 0xFFu, 0xFFFFFFFFu, highest + 1})
        ASSERT_FALSE(table.contains(never)) << "handle " << never;
}

TEST(HandleTableTest, FindsWhatIsOpenWhateverTheOrderOfClosing) {
    struct Case {
        const char *what;
        int open_per_step; // handles opened before each close
        int steps;
        int first_open;  // handles opened before the first step
        bool first_kept; // to the end, or closed at random like the others
    } cases[] = {
        {"open, close, open, close (the install log)", 1, 5000, 0, true},
        {"many open, closed at random", 3, 3000, 0, true},
        {"a few kept open across long open-close runs", 1, 5000, 40, true},
        // Some live long enough for newer ones to wrap around the table
        // onto their places, and are then closed.
        {"forty open, any of them closed", 1, 20000, 40, false},
        {"thousands open at once", 2, 4000, 2000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HandleTable table;
        std::map<std::uint32_t, RegKey *> open;
        std::vector<std::uint32_t> closable;
        std::mt19937 random(7);
        std::uint32_t next = 0x100;
        for (int k = 0; k < c.first_open; ++k, ++next) {
            table.insert(next, Key(next));
            open[next] = Key(next);
            if (!c.first_kept)
                closable.push_back(next);
        }
        for (int step = 0; step < c.steps; ++step) {
            for (int k = 0; k < c.open_per_step; ++k, ++next) {
                table.insert(next, Key(next));
                open[next] = Key(next);
                closable.push_back(next);
            }
            std::size_t pick = random() % closable.size();
            std::uint32_t gone = closable[pick];
            closable[pick] = closable.back();
            closable.pop_back();
            ASSERT_TRUE(table.erase(gone));
            ASSERT_FALSE(table.erase(gone)) << "closed twice: " << gone;
            open.erase(gone);
            if (step % 997 == 0)
                ExpectSame(table, open, next);
        }
        ExpectSame(table, open, next);
    }
}

TEST(HandleTableTest, UpdateChangesKeysAndClosesWhatItIsToldTo) {
    HandleTable table;
    for (std::uint32_t h = 0x100; h < 0x200; ++h)
        table.insert(h, Key(h));
    table.update([](RegKey *&key) {
        auto n = reinterpret_cast<std::uintptr_t>(key) / 16;
        if (n % 2 == 0)
            return true; // even handles close
        key = n % 3 == 0 ? nullptr : Key(static_cast<std::uint32_t>(n + 1000));
        return false;
    });
    EXPECT_EQ(table.size(), 128u);
    for (std::uint32_t h = 0x100; h < 0x200; ++h) {
        EXPECT_EQ(table.contains(h), h % 2 == 1) << h;
        if (h % 2 == 1) {
            EXPECT_EQ(table.find(h), h % 3 == 0 ? nullptr : Key(h + 1000)) << h;
        }
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.contains(0x101));
}

} // namespace
} // namespace emu
