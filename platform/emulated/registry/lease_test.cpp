// The registry's lease: the lock kept while the program handles a message,
// and what other processes still see, get and cannot take from it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/emulated/registry/registry.h"
#include "platform/emulated/user/dialog_fixture.h"
#include "platform/win16.h"
#include "tests/unit/machine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class LeaseTest : public MachineTest {
  protected:
    std::filesystem::path File() const { return prefix_ / "registry.reg"; }
    static emu::Registry &Machine() { return emu::TheMachine().registry; }
    std::vector<std::string> Logged() const {
        emu::Registry after;
        after.load(File());
        return after.subkeys("Viewlark\\installed");
    }
};

// A file logged as the installer logs it: open the log's key, set, close.
LONG Log(const std::string &name) {
    HKEY key = 0;
    LONG result = RegCreateKey(HKEY_CLASSES_ROOT, "Viewlark\\installed", &key);
    if (result == ERROR_SUCCESS)
        result = RegSetValue(key, name.c_str(), REG_SZ, "", 0);
    RegCloseKey(key);
    return result;
}

std::string Query(const char *sub_key) {
    char value[64] = "";
    LONG size = sizeof value;
    return RegQueryValue(HKEY_CLASSES_ROOT, sub_key, value, &size) == ERROR_SUCCESS ? value
                                                                                    : "(error)";
}

// The child's exit status once it ends within `ms`; -1 while it still runs.
int WaitFor(pid_t child, int ms) {
    int status = 0;
    for (auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(5 * 1000);
    }
    return -1;
}

void Reap(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Another installer's change waits while the lease lasts, and the first call
// after the program waited sees it: the next lease looks at the file again.
TEST_F(LeaseTest, AChangeMadeBetweenTwoLeasesIsSeen) {
    Machine().set_lease_time(std::chrono::minutes(1)); // it ends when the program waits
    Machine().allow_lease(true);                       // as inside a message
    ASSERT_EQ(Log("A.EXE"), ERROR_SUCCESS);
    ASSERT_TRUE(Machine().leased());
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        emu::Registry reg;
        reg.load(File());
        bool ok = reg.set_value(1, "Viewlark\\installed\\B.EXE", REG_SZ, "theirs", 0) == 0 &&
                  reg.set_value(1, "Viewlark\\installed\\A.EXE", REG_SZ, "changed", 0) == 0;
        _exit(ok ? 0 : 1);
    }
    int early = WaitFor(other, 300);
    if (early != -1)
        ADD_FAILURE() << "the other installer changed the file during the lease";
    EXPECT_EQ(Log("C.EXE"), ERROR_SUCCESS);
    Machine().end_lease(); // the program waits for its next message
    ASSERT_EQ(early == -1 ? WaitFor(other, 20000) : early, 0);
    EXPECT_EQ(Query("Viewlark\\installed\\B.EXE"), "theirs");
    EXPECT_EQ(Query("Viewlark\\installed\\A.EXE"), "changed");
    ASSERT_EQ(Log("D.EXE"), ERROR_SUCCESS);
    Machine().allow_lease(false);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"A.EXE", "C.EXE", "B.EXE", "D.EXE"}));
}

// While a copy logs file after file inside one message, a process that
// waits for the prefix's lock (another installer, an editor under flock(1))
// gets it within a few leases, and while it holds it the copy stands still.
TEST_F(LeaseTest, AProcessWaitingForTheLockGetsItWhileACopyRuns) {
    int go[2], got[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(got), 0);
    pid_t waiter = fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        int folder = ::open(prefix_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto asked = Clock::now();
        if (folder < 0 || ::flock(folder, LOCK_EX) != 0)
            _exit(3);
        std::uint64_t report[3] = {};
        report[0] = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
        struct stat st {};
        ::stat(File().c_str(), &st);
        report[1] = static_cast<std::uint64_t>(st.st_size);
        usleep(200 * 1000);
        ::stat(File().c_str(), &st);
        report[2] = static_cast<std::uint64_t>(st.st_size);
        _exit(write(got[1], report, sizeof report) == sizeof report ? 0 : 4);
    }
    ASSERT_EQ(fcntl(got[0], F_SETFL, O_NONBLOCK), 0);
    Machine().allow_lease(true);
    std::uint64_t report[3] = {};
    bool answered = false;
    int logged = 0;
    for (auto end = Clock::now() + std::chrono::seconds(20); !answered && Clock::now() < end;) {
        ASSERT_EQ(Log("F" + std::to_string(logged) + ".DAT"), ERROR_SUCCESS);
        if (++logged == 100) {
            ASSERT_EQ(write(go[1], "g", 1), 1);
        }
        answered = read(got[0], report, sizeof report) == sizeof report;
    }
    int copied_before = logged;
    for (int i = 0; i < 100; ++i) // and the copy goes on
        ASSERT_EQ(Log("F" + std::to_string(logged++) + ".DAT"), ERROR_SUCCESS);
    Machine().allow_lease(false);
    if (!answered)
        Reap(waiter);
    EXPECT_EQ(WaitFor(waiter, 20000), answered ? 0 : -1);
    for (int fd : {go[0], go[1], got[0], got[1]})
        close(fd);
    ASSERT_TRUE(answered) << "the waiting process never got the lock while " << copied_before
                          << " files were logged";
    EXPECT_LT(report[0], 2000u) << "the lease is kept far past its time: the waiting process got "
                                   "the lock after "
                                << report[0] << " ms";
    EXPECT_EQ(report[1], report[2]) << "the copy wrote while another process held the lock";
    EXPECT_EQ(Logged().size(), static_cast<std::size_t>(logged));
}

// A forked child inherits the parent's memory, lease and all, and its open
// folder; it still takes the lock itself (waiting for the parent's lease to
// end), and its change follows the parent's.
TEST_F(LeaseTest, AForkedChildDoesNotUseTheParentsLease) {
    Machine().set_lease_time(std::chrono::minutes(1));
    Machine().allow_lease(true);
    ASSERT_EQ(Log("PARENT1.EXE"), ERROR_SUCCESS);
    ASSERT_TRUE(Machine().leased());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(Log("CHILD.EXE") == ERROR_SUCCESS ? 0 : 1);
    int early = WaitFor(child, 300);
    if (early != -1)
        ADD_FAILURE() << "the child changed the file during the parent's lease (exit " << early
                      << ")";
    ASSERT_EQ(Log("PARENT2.EXE"), ERROR_SUCCESS);
    Machine().end_lease();
    ASSERT_EQ(early == -1 ? WaitFor(child, 20000) : early, 0);
    EXPECT_EQ(Query("Viewlark\\installed\\CHILD.EXE"), "");
    Machine().allow_lease(false);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"PARENT1.EXE", "PARENT2.EXE", "CHILD.EXE"}));
}

// Whether another process could take the prefix's lock now: a descriptor
// of our own conflicts with the lease as another process's would.
bool LockIsFree(const std::filesystem::path &prefix) {
    int folder = ::open(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool free = folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) == 0;
    if (folder >= 0)
        ::close(folder); // and the lock with it
    return free;
}

using LeaseDialogTest = dialog_test::DialogTest;

// The copy's timer tick logs its files under one lease; by the time the
// program waits for its next message (here the user's click) the lock is
// free again, and no lease outlives the dialog.
TEST_F(LeaseDialogTest, TheLeaseEndsWhenTheProgramWaitsForItsNextMessage) {
    using dialog_test::Recorded;
    dialog_test::LoadDialogs({{900, dialog_test::BasicDialog()}});
    emu::Registry &registry = emu::TheMachine().registry;
    registry.set_lease_time(std::chrono::minutes(1));
    bool leased_in_tick = false, free_at_click = false, leased_at_click = true;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            SetTimer(dialog, 1, 10, nullptr);
            return TRUE;
        }
        if (message == WM_TIMER) {
            KillTimer(dialog, 1);
            for (const char *name : {"A.EXE", "B.EXE", "C.EXE"})
                EXPECT_EQ(Log(name), ERROR_SUCCESS);
            leased_in_tick = registry.leased() && !LockIsFree(prefix_);
            return TRUE;
        }
        if (message == WM_COMMAND && HIWORD(lParam) == 0) {
            leased_at_click = registry.leased();
            free_at_click = LockIsFree(prefix_);
            EXPECT_EQ(Log("D.EXE"), ERROR_SUCCESS);
        }
        return dialog_test::EndOnClick(dialog, message, wParam, lParam);
    };
    user().script("click 2");
    EXPECT_EQ(Run(900), IDCANCEL);
    EXPECT_TRUE(leased_in_tick);
    EXPECT_FALSE(leased_at_click);
    EXPECT_TRUE(free_at_click) << "the lock was kept while the program waited";
    EXPECT_FALSE(registry.leased());
    EXPECT_FALSE(registry.lease_allowed());
    EXPECT_TRUE(LockIsFree(prefix_));
    emu::Registry after;
    after.load(prefix_ / "registry.reg");
    EXPECT_EQ(after.subkeys("Viewlark\\installed"),
              (std::vector<std::string>{"A.EXE", "B.EXE", "C.EXE", "D.EXE"}));
}

} // namespace
