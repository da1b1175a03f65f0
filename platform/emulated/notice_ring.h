// notice_ring.h -- what was queued on a descriptor, told without a system
// call.
//
// An io_uring holds one multishot read of the descriptor into buffers we
// lend the kernel (where the kernel has it), else one multishot poll. The
// read's completions carry what the kernel read, in the order it read it;
// the poll's only tell that there is something to read. When something is
// queued on it, the kernel sets a flag in memory shared with us before the
// system call that queued it returns (whichever process or thread made it),
// and posts a completion once the thread that armed the poll next leaves
// the kernel. While the completion queue is empty and neither flag is set,
// nothing was queued since the last look, and the caller reads nothing.
// The read's flag with no completion may also mean that the kernel has
// read notices whose completion its task work has yet to post (it goes on
// reading after each read): the look then enters the kernel to run that
// task work instead of reading, so that nothing is taken out of order.
//
// Where the ring cannot be had (a kernel without it, one that refuses it,
// a seccomp filter), in a forked child (the poll is its parent's) and on any
// thread but the one that armed the poll (its completions are posted only
// when that thread leaves the kernel), every look says "read", or, where
// the kernel reads for the arming thread, "lost": notices may have gone into
// its buffers, and only it takes them in.
//
// The read's (poll's) completions run as task work of the arming thread: the kernel
// wakes that thread from an interruptible sleep for it. Calls that restart
// by themselves (read, poll, select, nanosleep, futex waits, waitpid, flock)
// never see it; epoll_wait and sigtimedwait return EINTR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

struct io_uring_sqe;

namespace emu {

class NoticeRing {
  public:
    NoticeRing() = default;
    ~NoticeRing() { close(); }
    NoticeRing(const NoticeRing &) = delete;
    NoticeRing &operator=(const NoticeRing &) = delete;

    // Sets up the ring on this thread and arms its read (or poll) of `fd`.
    // False, and refusal() says why, where that cannot be done; asked once
    // only. `fd` is read whole notices at a time: none is longer than
    // kLongestNotice.
    bool watch(int fd);

    enum class Look : std::uint8_t {
        kNothing, // nothing queued on `fd` that was not handed over
        kRead,    // the caller reads `fd` now: something may be queued
        kLost,    // what was queued may be in the kernel's reads for another thread
    };
    // Hands what the kernel read of `fd` since the last look to
    // `take(std::span<const char>)`, in order, and says whether the caller
    // must read `fd` after it. The caller's read then covers everything a
    // poll's completion told of.
    template <typename Take> Look look(Take &&take) {
        return look_with(
            [](void *taker, std::span<const char> notices) {
                (*static_cast<std::remove_reference_t<Take> *>(taker))(notices);
            },
            &take);
    }
    // After the caller's read, which emptied `fd`: arms the read (or poll)
    // again where it ended.
    void after_read();
    // Removes the poll and the ring; `fd` itself stays open.
    void close();

    // Set up, and answering on this thread of this process.
    bool in_use() const;
    // Whether the kernel reads `fd` itself (else the ring polls it).
    bool reads() const { return ring_ >= 0 && reads_; }
    // Why the ring is not in use (empty while it is, or before watch()).
    std::string_view refusal() const { return refusal_; }

    // Set (non-empty) in the environment: no ring is set up, as where the
    // kernel refuses it.
    static constexpr const char *kSwitchOff = "WIN16_NO_IO_URING";
    // Set (non-empty): the ring polls, as where the kernel cannot read.
    static constexpr const char *kSwitchToPoll = "WIN16_IO_URING_POLL";

    // The longest notice: an inotify event with the longest name.
    static constexpr std::size_t kLongestNotice = 16 + 256;

  private:
    using Taker = void (*)(void *, std::span<const char>);
    Look look_with(Taker take, void *taker);
    io_uring_sqe &queue(std::uint8_t opcode, std::uint64_t user_data);
    bool lend_buffers();
    void give_back(std::uint16_t id);
    void publish_buffers();
    char *buffer(std::uint16_t id) const;
    bool arm();
    // Takes in the completions posted; true where one was the poll's.
    bool take_completions(Taker take, void *taker);
    void give_up(std::string why);

    int ring_ = -1;
    int fd_ = -1;
    bool tried_ = false;
    bool armed_ = false; // the read (poll) is on `fd_` (its last completion had more to come)
    bool reads_ = false; // the kernel reads `fd_` into the lent buffers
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
    // The buffers lent to the kernel's read, after the ring of their entries
    // (one page), in one private mapping: a forked child's copy is its own.
    void *lent_ = nullptr;
    std::size_t lent_size_ = 0;
    std::uint16_t lent_tail_ = 0; // entries handed to the kernel so far
};

} // namespace emu
