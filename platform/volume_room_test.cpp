// volume_room_test.cpp -- the free space behind gathered writes is asked
// again whenever the last answer may have become wrong: when it is old, and
// near a full disk at every gathering.
#include "platform/volume_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint64_t kGather = 64 * 1024, kMargin = 4 * 1024 * 1024;

// The system's answers, in turn, and the asks made of it.
struct System {
    std::vector<std::uint64_t> answers; // ~0: the system cannot tell
    std::size_t asks = 0;
    char asked_drive = 0;
    auto asker() {
        return [this](char drive, std::uint64_t &free) {
            asked_drive = drive;
            std::uint64_t answer = answers.at(asks < answers.size() ? asks : answers.size() - 1);
            ++asks;
            free = answer;
            return answer != ~std::uint64_t{0};
        };
    }
};

TEST(VolumeRoomTest, AnAnswerServesWhileItLeavesTwoMarginsAndIsYoung) {
    volumes::VolumeRoom room;
    System disk{{1ull << 30}};
    EXPECT_TRUE(room.take('C', 5000, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 1u);
    EXPECT_EQ(disk.asked_drive, 'C');
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(room.take('C', 5000 + 999, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 1u);
    // A second later the disk is asked again, whatever the answer left.
    EXPECT_TRUE(room.take('C', 5000 + 1000, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 2u);
    // Another volume has an answer of its own.
    EXPECT_TRUE(room.take('D', 5000 + 1000, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 3u);
    EXPECT_EQ(disk.asked_drive, 'D');
}

TEST(VolumeRoomTest, TheClockWrappingKeepsAnAnswerItsAge) {
    volumes::VolumeRoom room;
    System disk{{1ull << 30}};
    EXPECT_TRUE(room.take('C', 0xFFFFFF00u, kGather, kMargin, disk.asker()));
    EXPECT_TRUE(room.take('C', 0x00000100u, kGather, kMargin, disk.asker())); // 512 ms later
    EXPECT_EQ(disk.asks, 1u);
    EXPECT_TRUE(room.take('C', 0x00000300u, kGather, kMargin, disk.asker())); // 1,024 ms
    EXPECT_EQ(disk.asks, 2u);
}

TEST(VolumeRoomTest, OwnGatheringsUseTheAnswerUpAndNearAFullDiskEveryOneAsks) {
    volumes::VolumeRoom room;
    // Room for four gatherings beyond two margins: they are taken from the
    // answer, the fifth finds less than a gathering and two margins left and asks.
    System disk{{3 * kGather + 2 * kMargin + kGather, kGather + kMargin, kGather + kMargin - 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(room.take('C', 0, kGather, kMargin, disk.asker())) << i;
    EXPECT_EQ(disk.asks, 1u);
    EXPECT_TRUE(room.take('C', 0, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 2u);
    // One byte short of a gathering and the margin: no gathering.
    EXPECT_FALSE(room.take('C', 0, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 3u);
    EXPECT_FALSE(room.take('C', 0, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 4u);
}

TEST(VolumeRoomTest, NoAnswerNoGatheringAndTheNextTakeAsksAgain) {
    volumes::VolumeRoom room;
    System disk{{~std::uint64_t{0}, 1ull << 30}};
    EXPECT_FALSE(room.take('C', 0, kGather, kMargin, disk.asker()));
    EXPECT_TRUE(room.take('C', 0, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 2u);
    // What is no drive letter is asked of no one.
    EXPECT_FALSE(room.take(0, 0, kGather, kMargin, disk.asker()));
    EXPECT_FALSE(room.take('.', 0, kGather, kMargin, disk.asker()));
    EXPECT_EQ(disk.asks, 2u);
}

} // namespace
