// notice_ring.cpp -- the ring and its one read (or poll), over the raw
// system calls.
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

constexpr std::uint64_t kPoll = 1;   // the read's (poll's) completions
constexpr std::uint64_t kRemove = 2; // the cancel's, at the close
// More than the completions a look can find: the poll posts one at each of
// the arming thread's returns from the kernel while something is queued,
// the read one a buffer (and one that ends it), and each look takes them
// all in. More go to the kernel's overflow list.
constexpr unsigned kCompletions = 32;

// The kernel's ABI beyond what older headers declare (it holds since 6.7):
// the multishot read, which takes a lent buffer for each read it makes, and
// the ring of those buffers' entries.
constexpr std::uint8_t kReadMultishot = 49;
constexpr unsigned kRegisterProbe = 8;
constexpr unsigned kRegisterBufferRing = 22;
constexpr std::uint8_t kSelectBuffer = 1U << 5; // the entry's flag: take a lent buffer
constexpr std::uint32_t kCompletionHasBuffer = 1U << 0;
constexpr unsigned kBufferShift = 16; // a completion's buffer id, in its flags
constexpr std::uint16_t kBufferGroup = 0;
constexpr std::uint16_t kOpSupported = 1U << 0;

struct LentBuffer { // an entry of the ring of lent buffers; the first's `tail` is the ring's
    std::uint64_t addr;
    std::uint32_t len;
    std::uint16_t bid;
    std::uint16_t tail;
};
struct BufferRingSetup {
    std::uint64_t ring_addr;
    std::uint32_t ring_entries;
    std::uint16_t bgid;
    std::uint16_t flags;
    std::uint64_t resv[3];
};
struct ProbeOp {
    std::uint8_t op;
    std::uint8_t resv;
    std::uint16_t flags;
    std::uint32_t resv2;
};
struct Probe {
    std::uint8_t last_op;
    std::uint8_t ops_len;
    std::uint16_t resv;
    std::uint32_t resv2[3];
    ProbeOp ops[256];
};

// Each read takes one buffer: enough for a look's worth of the reads, each
// of whole notices and at least the longest.
constexpr unsigned kBuffers = 16;
constexpr std::size_t kBufferSize = 1024;
static_assert(kBufferSize >= NoticeRing::kLongestNotice);
constexpr std::size_t kPage = 4096;
// Enters to run the read's task work before a look gives up on it: one
// does it, unless notices keep coming meanwhile.
constexpr unsigned kMostEnters = 4;
static_assert(kBuffers * sizeof(LentBuffer) <= kPage);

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
    if (const char *poll = std::getenv(kSwitchToPoll); poll == nullptr || *poll == '\0')
        reads_ = lend_buffers();
    if (!arm())
        return false;
    // A refused read or poll (a kernel without them) completes at once.
    take_completions(nullptr, nullptr);
    return in_use();
}

bool NoticeRing::lend_buffers() {
    Probe probe{};
    if (::syscall(__NR_io_uring_register, ring_, kRegisterProbe, &probe, 256) < 0 ||
        probe.last_op < kReadMultishot || (probe.ops[kReadMultishot].flags & kOpSupported) == 0)
        return false;
    lent_size_ = kPage + kBuffers * kBufferSize;
    void *lent = ::mmap(nullptr, lent_size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (lent == MAP_FAILED)
        return false;
    lent_ = lent;
    BufferRingSetup setup{};
    setup.ring_addr = reinterpret_cast<std::uintptr_t>(lent_);
    setup.ring_entries = kBuffers;
    setup.bgid = kBufferGroup;
    if (::syscall(__NR_io_uring_register, ring_, kRegisterBufferRing, &setup, 1) < 0) {
        ::munmap(lent_, lent_size_);
        lent_ = nullptr;
        return false;
    }
    for (std::uint16_t id = 0; id < kBuffers; ++id)
        give_back(id);
    publish_buffers();
    return true;
}

void NoticeRing::give_back(std::uint16_t id) {
    auto *entries = static_cast<LentBuffer *>(lent_);
    LentBuffer &entry = entries[lent_tail_ & (kBuffers - 1)];
    entry.addr = reinterpret_cast<std::uintptr_t>(buffer(id));
    entry.len = kBufferSize;
    entry.bid = id;
    ++lent_tail_;
}

void NoticeRing::publish_buffers() {
    std::atomic_ref<std::uint16_t>(static_cast<LentBuffer *>(lent_)->tail)
        .store(lent_tail_, std::memory_order_release);
}

char *NoticeRing::buffer(std::uint16_t id) const {
    return static_cast<char *>(lent_) + kPage + id * kBufferSize;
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
    if (reads_) {
        // Reads now and at each notice queued, while it has buffers.
        io_uring_sqe &entry = queue(kReadMultishot, kPoll);
        entry.fd = fd_;
        entry.flags = kSelectBuffer;
        entry.buf_group = kBufferGroup;
    } else {
        io_uring_sqe &entry = queue(IORING_OP_POLL_ADD, kPoll);
        entry.fd = fd_;
        entry.poll32_events = POLLIN;
        entry.len = IORING_POLL_ADD_MULTI;
    }
    if (Enter(ring_, 1, 0, 0) != 1) {
        give_up(Why("io_uring_enter", errno));
        return false;
    }
    armed_ = true;
    return true;
}

bool NoticeRing::take_completions(Taker take, void *taker) {
    std::uint32_t head = *cq_head_; // only this thread consumes
    std::uint32_t tail = Acquire(cq_tail_);
    bool told = false;
    bool refused = false;
    int error = 0;
    bool lent = false;
    for (; head != tail; ++head) {
        const auto &cqe = static_cast<const io_uring_cqe *>(cqes_)[head & cq_mask_];
        if (cqe.user_data != kPoll)
            continue;
        told = true;
        if (reads_ && (cqe.flags & kCompletionHasBuffer) != 0) {
            auto id = static_cast<std::uint16_t>(cqe.flags >> kBufferShift);
            if (cqe.res > 0 && take != nullptr)
                take(taker, std::span<const char>(buffer(id), static_cast<std::size_t>(cqe.res)));
            give_back(id);
            lent = true;
        }
        if ((cqe.flags & IORING_CQE_F_MORE) != 0)
            continue;
        armed_ = false; // it ended: armed again after the caller's read
        // Out of buffers: what did not fit is still queued on `fd_`.
        if (cqe.res < 0 && !(reads_ && cqe.res == -ENOBUFS)) {
            refused = true;
            error = -cqe.res;
        }
    }
    if (lent)
        publish_buffers();
    Release(cq_head_, head);
    if (refused)
        give_up(Why(reads_ ? "multishot read" : "multishot poll", error));
    return told;
}

NoticeRing::Look NoticeRing::look_with(Taker take, void *taker) {
    if (ring_ >= 0 && reads_ && !in_use())
        return Look::kLost;
    if (!in_use())
        return Look::kRead;
    bool told = false;
    bool flushed = false;
    unsigned entered = 0;
    for (;;) {
        // The flags before the queue: task work that runs in between (at a
        // page fault) posts its completions before this thread goes on.
        std::uint32_t flags = Acquire(sq_flags_);
        if (Acquire(cq_tail_) != *cq_head_) {
            told |= take_completions(take, taker);
            if (!in_use())
                return Look::kRead; // given up just now
            continue;
        }
        if ((flags & IORING_SQ_CQ_OVERFLOW) != 0 && !flushed) {
            // Completions that did not fit are in the kernel: into the
            // queue with them, after those before them.
            Enter(ring_, 0, 0, IORING_ENTER_GETEVENTS);
            flushed = true;
            continue;
        }
        bool task_work = (flags & IORING_SQ_TASKRUN) != 0;
        if (reads_ && armed_ && task_work) {
            // The kernel's read may have taken notices off `fd_` whose
            // completions its task work has yet to post: run it, and take
            // them in.
            if (entered++ < kMostEnters) {
                Enter(ring_, 0, 0, IORING_ENTER_GETEVENTS);
                continue;
            }
            return Look::kLost; // it keeps coming: trust nothing now
        }
        // A poll's completion, task work on its way (its notices are still
        // on `fd_`), or a read or poll that ended: the caller reads.
        if ((!reads_ && told) || !armed_ || task_work || (flags & IORING_SQ_CQ_OVERFLOW) != 0)
            return Look::kRead;
        return Look::kNothing;
    }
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
    // The read (poll) holds the descriptor: cancelled here, so that the
    // caller's close of `fd` frees it then and not once the kernel ends
    // the ring.
    if (in_use() && armed_) {
        queue(IORING_OP_ASYNC_CANCEL, kRemove).addr = kPoll;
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
        ::close(ring_); // which ends the read, before its buffers go
    ring_ = -1;
    armed_ = false;
    if (lent_ != nullptr)
        ::munmap(lent_, lent_size_);
    lent_ = nullptr;
}

#else // no io_uring here: every look reads

bool NoticeRing::watch(int) {
    tried_ = true;
    refusal_ = "no io_uring on this system";
    return false;
}
NoticeRing::Look NoticeRing::look_with(Taker, void *) {
    return Look::kRead;
}
void NoticeRing::after_read() {}
void NoticeRing::close() {}
bool NoticeRing::in_use() const {
    return false;
}

#endif

} // namespace emu
