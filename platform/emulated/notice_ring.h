// notice_ring.h -- whether a descriptor has become readable, told without a
// system call.
//
// An io_uring holds one multishot poll of the descriptor. When something is
// queued on it, the kernel sets a flag in memory shared with us before the
// system call that queued it returns (whichever process or thread made it),
// and posts a completion once the thread that armed the poll next leaves
// the kernel. While the completion queue is empty and neither flag is set,
// nothing was queued since the last look, and the caller reads nothing.
//
// Where the ring cannot be had (a kernel without it, one that refuses it,
// a seccomp filter), in a forked child (the poll is its parent's) and on any
// thread but the one that armed the poll (its completions are posted only
// when that thread leaves the kernel), every look says "read".
//
// The poll's completions run as task work of the arming thread: the kernel
// wakes that thread from an interruptible sleep for it. Calls that restart
// by themselves (read, poll, select, nanosleep, futex waits, waitpid, flock)
// never see it; epoll_wait and sigtimedwait return EINTR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

struct io_uring_sqe;

namespace emu {

class NoticeRing {
  public:
    NoticeRing() = default;
    ~NoticeRing() { close(); }
    NoticeRing(const NoticeRing &) = delete;
    NoticeRing &operator=(const NoticeRing &) = delete;

    // Sets up the ring on this thread and arms its poll of `fd`. False, and
    // refusal() says why, where that cannot be done; asked once only.
    bool watch(int fd);
    // Whether the caller must read `fd`: something may be queued on it, or
    // the ring cannot tell here. Takes in the completions up to now, so
    // that the caller's read covers everything they told of.
    bool pending();
    // After the caller's read, which emptied `fd`: arms the poll again where
    // it ended.
    void after_read();
    // Removes the poll and the ring; `fd` itself stays open.
    void close();

    // Set up, and answering on this thread of this process.
    bool in_use() const;
    // Why the ring is not in use (empty while it is, or before watch()).
    std::string_view refusal() const { return refusal_; }

    // Set (non-empty) in the environment: no ring is set up, as where the
    // kernel refuses it.
    static constexpr const char *kSwitchOff = "WIN16_NO_IO_URING";

  private:
    io_uring_sqe &queue(std::uint8_t opcode, std::uint64_t user_data);
    bool arm();
    void take_completions();
    void give_up(std::string why);

    int ring_ = -1;
    int fd_ = -1;
    bool tried_ = false;
    bool armed_ = false; // the poll is on `fd_` (its last completion had more to come)
    std::string refusal_;
    std::thread::id owner_;
    unsigned forks_ = 0; // ForkGeneration() when it was set up

    // The rings, mapped from the kernel.
    void *rings_ = nullptr;
    std::size_t rings_size_ = 0;
    void *entries_ = nullptr;
    std::size_t entries_size_ = 0;
    std::uint32_t *sq_flags_ = nullptr;
    std::uint32_t *sq_tail_ = nullptr;
    std::uint32_t *sq_array_ = nullptr;
    std::uint32_t sq_mask_ = 0;
    std::uint32_t *cq_head_ = nullptr;
    std::uint32_t *cq_tail_ = nullptr;
    std::uint32_t cq_mask_ = 0;
    void *cqes_ = nullptr;
};

} // namespace emu
