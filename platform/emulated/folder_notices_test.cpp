// folder_notices_test.cpp -- what another program or thread changes in an
// indexed folder is seen by the next DOS call, whether the kernel's ring
// tells that notices are queued or every call reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/emulated/notice_ring.h"
#include "platform/win16.h"
#include "tests/unit/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// The attributes call: 2 (file not found) or 0.
WORD Attributes(const char *path) {
    DOSREGS r = {};
    r.ax = 0x4300;
    r.ds_dx = path;
    r.carry = 1;
    DOS3Call(&r);
    return r.carry ? r.ax : 0;
}

// Whether this kernel lets this process have the ring the index asks for.
bool KernelAllowsTheRing() {
    io_uring_params params{};
    params.flags = IORING_SETUP_COOP_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    long ring = ::syscall(__NR_io_uring_setup, 1, &params);
    if (ring < 0)
        return false;
    ::close(static_cast<int>(ring));
    return true;
}

// Descriptors of this process that are rings.
int RingDescriptors() {
    int rings = 0;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec).string().find("io_uring") != std::string::npos)
            ++rings;
    }
    return rings;
}

// Whether this kernel has the multishot read the index's ring asks for.
bool KernelReadsForTheRing() {
    io_uring_params params{};
    long ring = ::syscall(__NR_io_uring_setup, 1, &params);
    if (ring < 0)
        return false;
    struct {
        std::uint8_t last_op, ops_len;
        std::uint16_t resv;
        std::uint32_t resv2[3];
        struct {
            std::uint8_t op, resv;
            std::uint16_t flags;
            std::uint32_t resv2;
        } ops[256];
    } probe{};
    constexpr int kReadMultishot = 49;
    bool reads = ::syscall(__NR_io_uring_register, ring, IORING_REGISTER_PROBE, &probe, 256) == 0 &&
                 probe.last_op >= kReadMultishot && (probe.ops[kReadMultishot].flags & 1) != 0;
    ::close(static_cast<int>(ring));
    return reads;
}

enum class Mode { kRing, kPolledRing, kRingRefused };

class FolderNotices : public MachineTest, public ::testing::WithParamInterface<Mode> {
  protected:
    void SetUp() override {
        for (const char *name : {emu::NoticeRing::kSwitchOff, emu::NoticeRing::kSwitchToPoll}) {
            if (const char *was = std::getenv(name))
                switches_were_.emplace_back(name, was);
            ::unsetenv(name);
        }
        if (GetParam() == Mode::kRingRefused)
            ::setenv(emu::NoticeRing::kSwitchOff, "1", 1);
        if (GetParam() == Mode::kPolledRing)
            ::setenv(emu::NoticeRing::kSwitchToPoll, "1", 1);
        MachineTest::SetUp();
        // Shared with a forked child: the change is made and told through
        // it, so that this thread does not enter the kernel meanwhile.
        void *shared = ::mmap(nullptr, sizeof(Flags), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        flags_ = new (shared) Flags;
    }
    void TearDown() override {
        MachineTest::TearDown();
        ::unsetenv(emu::NoticeRing::kSwitchOff);
        ::unsetenv(emu::NoticeRing::kSwitchToPoll);
        for (const auto &[name, value] : switches_were_)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (flags_ != nullptr)
            ::munmap(flags_, sizeof(Flags));
    }

    // C:\DIR with FILE.TXT, looked into until it is indexed, NEW.TXT held
    // as missing; the ring in use where it should be.
    void IndexTheFolder() {
        fs::remove_all(C("Dir"));
        fs::create_directories(C("Dir"));
        std::ofstream(C("Dir/File.txt")) << "f";
        for (std::uint32_t i = 0; i <= emu::FolderIndex::kLooksBeforeWatching; ++i) {
            ASSERT_EQ(Attributes("C:\\DIR\\NEW.TXT"), 2);
            ASSERT_EQ(Attributes("C:\\DIR\\FILE.TXT"), 0);
        }
        const emu::FolderIndex &index = emu::TheMachine().folders;
        ASSERT_GT(index.folders(), 0u);
        if (GetParam() == Mode::kRingRefused) {
            ASSERT_FALSE(index.notices_ring());
        } else if (!index.notices_ring()) {
            ASSERT_FALSE(KernelAllowsTheRing()) << index.notices_ring_refusal();
            GTEST_SKIP() << "the kernel refuses io_uring here (" << index.notices_ring_refusal()
                         << "): every call reads the notices";
        }
        if (GetParam() != Mode::kRingRefused) {
            ASSERT_EQ(index.notices_read_by_kernel(),
                      GetParam() == Mode::kRing && KernelReadsForTheRing());
        }
    }

    struct Flags {
        std::atomic<int> go{0};
        std::atomic<int> done{0};
    };
    Flags *flags_ = nullptr;
    // The switches as this program was started with them.
    std::vector<std::pair<std::string, std::string>> switches_were_;
};

struct Change {
    const char *what;
    const char *gone;  // a DOS name missing after it, or none
    const char *there; // one found after it, or none
};

const Change kChanges[] = {
    {"create", nullptr, "C:\\DIR\\NEW.TXT"},
    {"delete", "C:\\DIR\\FILE.TXT", nullptr},
    {"rename", "C:\\DIR\\FILE.TXT", "C:\\DIR\\NEW.TXT"},
};

void Make(const Change &change, const fs::path &dir) {
    std::string what = change.what;
    if (what == "create")
        ::close(::open((dir / "new.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    else if (what == "delete")
        ::unlink((dir / "File.txt").c_str());
    else
        ::rename((dir / "File.txt").c_str(), (dir / "new.txt").c_str());
}

enum class By { kProcess, kThread };

// The change made by another process or another thread while this one
// waits without entering the kernel; then, with `enter`, a bare system call
// (the poll's completion is posted by then), else none (only the ring's flag
// tells); then the DOS calls.
TEST_P(FolderNotices, AChangeByAnotherIsSeenByTheNextCall) {
    for (By by : {By::kProcess, By::kThread})
        for (bool enter : {false, true})
            for (const Change &change : kChanges) {
                SCOPED_TRACE(std::string(change.what) +
                             (by == By::kProcess ? " by another process" : " by another thread") +
                             (enter ? ", the kernel entered before the call" : ""));
                IndexTheFolder();
                if (IsSkipped())
                    return;
                flags_->go = 0;
                flags_->done = 0;
                fs::path dir = C("Dir");
                auto other = [this, &change, dir] {
                    while (flags_->go.load() == 0) {
                    }
                    Make(change, dir);
                    flags_->done.store(1);
                };
                pid_t child = -1;
                std::thread thread;
                if (by == By::kProcess) {
                    child = ::fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        other();
                        ::_exit(0);
                    }
                } else {
                    thread = std::thread(other);
                }
                // The calls once before the change: after a fork the pages they
                // write are copied at their first write, and each such fault
                // would enter the kernel before the call looks at the ring.
                for (const char *name : {change.there, change.gone})
                    if (name != nullptr)
                        Attributes(name);
                flags_->go.store(1);
                while (flags_->done.load() == 0) {
                }
                if (enter)
                    ::syscall(SYS_getpid);
                if (change.there != nullptr) {
                    EXPECT_EQ(Attributes(change.there), 0);
                }
                if (change.gone != nullptr) {
                    EXPECT_EQ(Attributes(change.gone), 2);
                }
                if (by == By::kProcess)
                    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
                else
                    thread.join();
            }
}

// The call made on another thread of ours, which did not arm the ring: its
// completions are not posted while that thread runs, and it reads.
TEST_P(FolderNotices, ACallOnAnotherThreadReadsTheNotices) {
    IndexTheFolder();
    if (IsSkipped())
        return;
    std::thread([this] {
        EXPECT_FALSE(emu::TheMachine().folders.notices_ring());
        std::ofstream(C("Dir/new.txt")) << "n";
        EXPECT_EQ(Attributes("C:\\DIR\\NEW.TXT"), 0);
        fs::remove(C("Dir/new.txt"));
        EXPECT_EQ(Attributes("C:\\DIR\\NEW.TXT"), 2);
    }).join();
    // And the arming thread goes on from there.
    std::ofstream(C("Dir/new.txt")) << "n";
    EXPECT_EQ(Attributes("C:\\DIR\\NEW.TXT"), 0);
    EXPECT_EQ(Attributes("C:\\DIR\\FILE.TXT"), 0);
}

// A forked child has its parent's ring but not its poll: it reads the
// notices at each call, and sees what its parent makes after the fork.
TEST_P(FolderNotices, AForkedChildReadsTheNotices) {
    IndexTheFolder();
    if (IsSkipped())
        return;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = emu::TheMachine().folders.notices_ring() ? 1 : 0;
        while (flags_->done.load() == 0) {
        }
        if (Attributes("C:\\DIR\\NEW.TXT") != 0)
            failed |= 2;
        if (Attributes("C:\\DIR\\FILE.TXT") != 2)
            failed |= 4;
        ::_exit(failed);
    }
    Make(kChanges[2], C("Dir")); // FILE.TXT renamed NEW.TXT
    flags_->done.store(1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the ring in use, 2: NEW.TXT not seen, "
                                         "4: FILE.TXT still there";
}

// The notices handed off at the end keep no ring of ours.
TEST_P(FolderNotices, NoRingOutlivesTheReleaseOfTheNotices) {
    int before = RingDescriptors();
    IndexTheFolder();
    if (IsSkipped())
        return;
    EXPECT_EQ(RingDescriptors(), before + (GetParam() == Mode::kRingRefused ? 0 : 1));
    int notices = emu::TheMachine().folders.release_notices();
    EXPECT_EQ(RingDescriptors(), before);
    ::close(notices);
}

INSTANTIATE_TEST_SUITE_P(, FolderNotices,
                         ::testing::Values(Mode::kRing, Mode::kPolledRing, Mode::kRingRefused),
                         [](const auto &info) {
                             switch (info.param) {
                             case Mode::kRing:
                                 return "Ring";
                             case Mode::kPolledRing:
                                 return "PolledRing";
                             default:
                                 return "RingRefused";
                             }
                         });

} // namespace
