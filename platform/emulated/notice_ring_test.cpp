// notice_ring_test.cpp -- the ring's answer to "is anything queued?" over a
// pipe, where the test decides what is queued and when.
#include "platform/emulated/notice_ring.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class NoticeRingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
        if (!ring_.watch(pipe_[0]))
            GTEST_SKIP() << "no ring here (" << ring_.refusal() << ")";
    }
    void TearDown() override {
        ring_.close();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    void Put() { ASSERT_EQ(::write(pipe_[1], "x", 1), 1); }
    void Drain() {
        char buffer[4096];
        while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
    }

    int pipe_[2] = {-1, -1};
    emu::NoticeRing ring_;
};

TEST_F(NoticeRingTest, TellsOfWhatIsQueuedUntilItIsRead) {
    EXPECT_TRUE(ring_.in_use());
    EXPECT_FALSE(ring_.pending());
    Put();
    EXPECT_TRUE(ring_.pending());
    Drain();
    ring_.after_read();
    EXPECT_FALSE(ring_.pending()) << "the read covered what the completion told of";
    EXPECT_FALSE(ring_.pending());
}

// Many more completions than the queue holds, none taken in: the poll ends
// in the kernel's overflow list, and is armed again after the read.
TEST_F(NoticeRingTest, APollEndedByTheOverflowIsArmedAgain) {
    for (int i = 0; i < 100; ++i)
        Put();
    EXPECT_TRUE(ring_.pending());
    Drain();
    ring_.after_read();
    EXPECT_TRUE(ring_.in_use());
    EXPECT_FALSE(ring_.pending());
    Put();
    EXPECT_TRUE(ring_.pending()) << "the poll was not armed again";
}

// A poll the kernel refuses leaves the ring; from there every look reads.
TEST(NoticeRing, APollRefusedGivesUpTheRing) {
    emu::NoticeRing ring;
    EXPECT_FALSE(ring.watch(-1));
    EXPECT_FALSE(ring.in_use());
    EXPECT_FALSE(ring.refusal().empty());
    EXPECT_TRUE(ring.pending());
    ring.after_read();
    EXPECT_TRUE(ring.pending());
}

} // namespace
