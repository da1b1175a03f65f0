// notice_ring.cpp -- the ring and its one poll, over the raw system calls.
#include "platform/emulated/notice_ring.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/emulated/store_files.h"

#ifdef __linux__
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace emu {

#if defined(__linux__) && defined(__NR_io_uring_setup) && defined(IORING_SETUP_TASKRUN_FLAG)

namespace {

constexpr std::uint64_t kPoll = 1;   // the poll's completions
constexpr std::uint64_t kRemove = 2; // the removal's, at the close
// More than the completions a look can find: one is posted at each of the
// arming thread's returns from the kernel while something is queued, and
// each look takes them all in. More go to the kernel's overflow list.
constexpr unsigned kCompletions = 16;

std::uint32_t Acquire(std::uint32_t *at) {
    return std::atomic_ref<std::uint32_t>(*at).load(std::memory_order_acquire);
}

void Release(std::uint32_t *at, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(*at).store(value, std::memory_order_release);
}

int Enter(int ring, unsigned submit, unsigned complete, unsigned flags) {
    int result;
    do
        result = static_cast<int>(
            ::syscall(__NR_io_uring_enter, ring, submit, complete, flags, nullptr, 0));
    while (result < 0 && errno == EINTR);
    return result;
}

std::string Why(const char *call, int error) {
    return std::string(call) + ": " + std::strerror(error);
}

} // namespace

bool NoticeRing::watch(int fd) {
    if (tried_)
        return in_use();
    tried_ = true;
    if (const char *off = std::getenv(kSwitchOff); off != nullptr && *off != '\0') {
        refusal_ = std::string("switched off by ") + kSwitchOff;
        return false;
    }
    io_uring_params params{};
    // The completions are posted when this thread leaves the kernel anyway
    // (no interrupt for them), and the flag tells of them before that.
    params.flags = IORING_SETUP_COOP_TASKRUN | IORING_SETUP_TASKRUN_FLAG | IORING_SETUP_CQSIZE;
    params.cq_entries = kCompletions;
    int ring = static_cast<int>(::syscall(__NR_io_uring_setup, 1, &params));
    if (ring < 0) {
        refusal_ = Why("io_uring_setup", errno);
        return false;
    }
    ring_ = ring;
    fd_ = fd;
    owner_ = std::this_thread::get_id();
    forks_ = ForkGeneration();
    if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0) {
        give_up("the kernel maps its rings apart");
        return false;
    }
    rings_size_ =
        std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(std::uint32_t),
                              params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    void *rings = ::mmap(nullptr, rings_size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                         ring_, IORING_OFF_SQ_RING);
    if (rings == MAP_FAILED) {
        give_up(Why("mmap", errno));
        return false;
    }
    rings_ = rings;
    entries_size_ = params.sq_entries * sizeof(io_uring_sqe);
    void *entries = ::mmap(nullptr, entries_size_, PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQES);
    if (entries == MAP_FAILED) {
        give_up(Why("mmap", errno));
        return false;
    }
    entries_ = entries;
    auto *base = static_cast<char *>(rings_);
    auto field = [base](std::uint32_t offset) {
        return reinterpret_cast<std::uint32_t *>(base + offset);
    };
    sq_flags_ = field(params.sq_off.flags);
    sq_tail_ = field(params.sq_off.tail);
    sq_array_ = field(params.sq_off.array);
    sq_mask_ = *field(params.sq_off.ring_mask);
    cq_head_ = field(params.cq_off.head);
    cq_tail_ = field(params.cq_off.tail);
    cq_mask_ = *field(params.cq_off.ring_mask);
    cqes_ = base + params.cq_off.cqes;
    if (!arm())
        return false;
    // A refused poll (a kernel without multishot polls) completes at once.
    take_completions();
    return in_use();
}

bool NoticeRing::in_use() const {
    return ring_ >= 0 && std::this_thread::get_id() == owner_ && ForkGeneration() == forks_;
}

io_uring_sqe &NoticeRing::queue(std::uint8_t opcode, std::uint64_t user_data) {
    // The one entry, filled in by the caller and submitted at its enter;
    // only this thread submits.
    std::uint32_t tail = *sq_tail_;
    std::uint32_t slot = tail & sq_mask_;
    auto &entry = static_cast<io_uring_sqe *>(entries_)[slot];
    std::memset(&entry, 0, sizeof entry);
    entry.opcode = opcode;
    entry.user_data = user_data;
    sq_array_[slot] = slot;
    Release(sq_tail_, tail + 1);
    return entry;
}

bool NoticeRing::arm() {
    io_uring_sqe &entry = queue(IORING_OP_POLL_ADD, kPoll);
    entry.fd = fd_;
    entry.poll32_events = POLLIN;
    entry.len = IORING_POLL_ADD_MULTI;
    if (Enter(ring_, 1, 0, 0) != 1) {
        give_up(Why("io_uring_enter", errno));
        return false;
    }
    armed_ = true;
    return true;
}

void NoticeRing::take_completions() {
    std::uint32_t head = *cq_head_; // only this thread consumes
    std::uint32_t tail = Acquire(cq_tail_);
    bool refused = false;
    int error = 0;
    for (; head != tail; ++head) {
        const auto &cqe = static_cast<const io_uring_cqe *>(cqes_)[head & cq_mask_];
        if (cqe.user_data != kPoll || (cqe.flags & IORING_CQE_F_MORE) != 0)
            continue;
        armed_ = false; // it ended: armed again after the caller's read
        if (cqe.res < 0) {
            refused = true;
            error = -cqe.res;
        }
    }
    Release(cq_head_, head);
    if (refused)
        give_up(Why("multishot poll", error));
}

bool NoticeRing::pending() {
    if (!in_use())
        return true;
    std::uint32_t flags = Acquire(sq_flags_);
    if (Acquire(cq_tail_) == *cq_head_ &&
        (flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) == 0)
        return false; // no completion posted, none on its way, none lost
    if ((flags & IORING_SQ_CQ_OVERFLOW) != 0) {
        // Completions that did not fit are in the kernel: into the queue
        // with them before the read, so that the read covers them (one of
        // them may be the poll's last).
        take_completions();
        if (ring_ >= 0)
            Enter(ring_, 0, 0, IORING_ENTER_GETEVENTS);
    }
    if (ring_ >= 0) // not given up just now
        take_completions();
    return true;
}

void NoticeRing::after_read() {
    // Armed after the read: a poll armed on a queue that is not empty
    // completes at once, and would only send the next look to read again.
    if (in_use() && !armed_)
        arm();
}

void NoticeRing::close() {
    if (ring_ < 0)
        return;
    // The poll holds the descriptor: removed here, so that the caller's
    // close of `fd` frees it then and not once the kernel ends the ring.
    if (in_use() && armed_) {
        queue(IORING_OP_POLL_REMOVE, kRemove).addr = kPoll;
        Enter(ring_, 1, 1, IORING_ENTER_GETEVENTS);
    }
    give_up("closed");
}

void NoticeRing::give_up(std::string why) {
    refusal_ = std::move(why);
    if (entries_ != nullptr)
        ::munmap(entries_, entries_size_);
    if (rings_ != nullptr)
        ::munmap(rings_, rings_size_);
    entries_ = rings_ = nullptr;
    if (ring_ >= 0)
        ::close(ring_);
    ring_ = -1;
    armed_ = false;
}

#else // no io_uring here: every look reads

bool NoticeRing::watch(int) {
    tried_ = true;
    refusal_ = "no io_uring on this system";
    return false;
}
bool NoticeRing::pending() {
    return true;
}
void NoticeRing::after_read() {}
void NoticeRing::close() {}
bool NoticeRing::in_use() const {
    return false;
}

#endif

} // namespace emu
