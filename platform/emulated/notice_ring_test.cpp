// notice_ring_test.cpp -- what the ring tells of a pipe, where the test
// decides what is queued and when, with the kernel reading it and with the
// ring polling it.
#include "platform/emulated/notice_ring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

enum class Mode { kRead, kPoll };

class NoticeRingTest : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        if (const char *was = std::getenv(emu::NoticeRing::kSwitchToPoll))
            switch_was_ = was;
        if (GetParam() == Mode::kPoll)
            ::setenv(emu::NoticeRing::kSwitchToPoll, "1", 1);
        else
            ::unsetenv(emu::NoticeRing::kSwitchToPoll);
        ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
        if (!ring_.watch(pipe_[0]))
            GTEST_SKIP() << "no ring here (" << ring_.refusal() << ")";
        if (GetParam() == Mode::kRead && !ring_.reads())
            GTEST_SKIP() << "the kernel cannot read for the ring here";
        EXPECT_EQ(ring_.reads(), GetParam() == Mode::kRead);
    }
    void TearDown() override {
        ring_.close();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        if (switch_was_)
            ::setenv(emu::NoticeRing::kSwitchToPoll, switch_was_->c_str(), 1);
        else
            ::unsetenv(emu::NoticeRing::kSwitchToPoll);
    }
    void Put(char c) { ASSERT_EQ(::write(pipe_[1], &c, 1), 1); }
    // One look, and the read it asks for: what was queued, in order.
    emu::NoticeRing::Look LookAndRead() {
        auto look =
            ring_.look([this](std::span<const char> got) { seen_.append(got.data(), got.size()); });
        if (look == emu::NoticeRing::Look::kRead) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(pipe_[0], buffer, sizeof buffer)) > 0)
                seen_.append(buffer, static_cast<std::size_t>(n));
            ring_.after_read();
        }
        return look;
    }

    int pipe_[2] = {-1, -1};
    emu::NoticeRing ring_;
    std::string seen_;
    std::optional<std::string> switch_was_;
};

using Look = emu::NoticeRing::Look;

TEST_P(NoticeRingTest, TellsOfWhatIsQueuedUntilItIsTakenIn) {
    EXPECT_TRUE(ring_.in_use());
    EXPECT_EQ(LookAndRead(), Look::kNothing);
    Put('a');
    // The kernel's read hands it over with no read of ours; a poll asks for one.
    EXPECT_EQ(LookAndRead(), GetParam() == Mode::kRead ? Look::kNothing : Look::kRead);
    EXPECT_EQ(seen_, "a");
    EXPECT_EQ(LookAndRead(), Look::kNothing) << "the read covered what the completion told of";
    Put('b');
    LookAndRead();
    EXPECT_EQ(seen_, "ab");
}

// Far more than the buffers and the completion queue hold, none taken in:
// the read runs out of buffers (the poll ends in the overflow list), what
// the kernel read comes first and the rest is read, in order, and the
// read (poll) is armed again.
TEST_P(NoticeRingTest, ARingOutOfRoomHandsEverythingOverInOrderAndIsArmedAgain) {
    std::string put;
    for (int i = 0; i < 100; ++i) {
        put += static_cast<char>('0' + i % 64);
        Put(put.back());
    }
    EXPECT_EQ(LookAndRead(), Look::kRead);
    EXPECT_EQ(seen_, put);
    EXPECT_TRUE(ring_.in_use());
    EXPECT_EQ(LookAndRead(), Look::kNothing);
    Put('z');
    LookAndRead();
    EXPECT_EQ(seen_, put + "z") << "not armed again";
    EXPECT_EQ(LookAndRead(), Look::kNothing);
}

// Another thread cannot take the arming thread's completions: where the
// kernel reads, what was queued may already be in them.
TEST_P(NoticeRingTest, AnotherThreadIsToldToReadOrThatNoticesMayBeLost) {
    Look other = Look::kNothing;
    std::thread([&] { other = ring_.look([](std::span<const char>) {}); }).join();
    EXPECT_EQ(other, GetParam() == Mode::kRead ? Look::kLost : Look::kRead);
}

INSTANTIATE_TEST_SUITE_P(, NoticeRingTest, ::testing::Values(Mode::kRead, Mode::kPoll),
                         [](const auto &info) {
                             return info.param == Mode::kRead ? "KernelReads" : "Polled";
                         });

// A descriptor the kernel refuses leaves the ring; from there every look reads.
TEST(NoticeRing, ARefusedDescriptorGivesUpTheRing) {
    emu::NoticeRing ring;
    EXPECT_FALSE(ring.watch(-1));
    EXPECT_FALSE(ring.in_use());
    EXPECT_FALSE(ring.refusal().empty());
    auto none = [](std::span<const char>) {};
    EXPECT_EQ(ring.look(none), emu::NoticeRing::Look::kRead);
    ring.after_read();
    EXPECT_EQ(ring.look(none), emu::NoticeRing::Look::kRead);
}

} // namespace
