// The registry file as a journal: what a kill at any instant leaves, and
// what one change costs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/emulated/registry/registry.h"
#include "platform/win16.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

using test_files::ReadText;
using test_files::WriteText;

// Every key below the classes root with its value, one line each.
void Walk(const emu::Registry &reg, const std::string &path, std::string &out) {
    for (const std::string &name : reg.subkeys(path)) {
        std::string child = path.empty() ? name : path + "\\" + name;
        out += child + "=" + *reg.value(child) + "\n";
        Walk(reg, child, out);
    }
}

std::string Snapshot(const emu::Registry &reg) {
    std::string out;
    Walk(reg, "", out);
    return out;
}

std::int32_t Set(emu::Registry &reg, const std::string &key, const std::string &value) {
    return reg.set_value(1, key.c_str(), REG_SZ, value.c_str(), 0);
}

class JournalTest : public MachineTest {
  protected:
    std::filesystem::path File() const { return prefix_ / "registry.reg"; }
};

// The file is cut at every byte of every record, as a kill in the middle
// of a write leaves it. Each cut loads, holds every change whose record is
// whole and at most the one being written, keeps the other roots, and
// takes further changes that load again.
TEST_F(JournalTest, ACutAtAnyByteLoadsWithEveryEarlierChange) {
    WriteText(File(),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\X]\r\n\"n\"=dword:00000001\r\n"
              "\r\n[HKEY_CLASSES_ROOT\\.gif]\r\n@=\"giffile\"\r\n\r\n");
    emu::Registry reg;
    reg.load(File());

    auto create = [&reg](const char *path) {
        std::uint32_t key = 0;
        ASSERT_EQ(reg.create_key(1, path, &key), ERROR_SUCCESS);
        ASSERT_EQ(reg.close_key(key), ERROR_SUCCESS);
    };
    const std::vector<std::function<void()>> changes = {
        [&] { ASSERT_EQ(Set(reg, "Viewlark", "Viewlark"), 0); },
        [&] { create("Viewlark\\installed"); },
        [&] { ASSERT_EQ(Set(reg, "Viewlark\\installed\\A.DAT", ""), 0); },
        [&] { ASSERT_EQ(Set(reg, "Viewlark\\shell\\open\\command", "C:\\V.EXE \"%1\""), 0); },
        [&] { ASSERT_EQ(Set(reg, ".GIF", "Viewlark"), 0); },
        [&] { ASSERT_EQ(Set(reg, "odd]key", "two\r\nlines"), 0); },
        [&] { create("deep\\er\\still"); },
        [&] { ASSERT_EQ(Set(reg, "Viewlark", ""), 0); },
    };
    std::vector<std::uintmax_t> sizes = {std::filesystem::file_size(File())};
    std::vector<std::string> states = {Snapshot(reg)};
    for (const auto &change : changes) {
        change();
        sizes.push_back(std::filesystem::file_size(File()));
        states.push_back(Snapshot(reg));
        ASSERT_GT(sizes.back(), sizes[sizes.size() - 2]) << "every change is in the file";
    }
    const std::string full = ReadText(File());
    const std::filesystem::path cut = prefix_ / "cut.reg";

    for (std::size_t at = sizes.front(); at <= full.size(); ++at) {
        SCOPED_TRACE("cut at byte " + std::to_string(at));
        std::size_t whole = 0; // records entirely before the cut
        while (whole + 1 < sizes.size() && sizes[whole + 1] <= at)
            ++whole;
        WriteText(cut, full.substr(0, at));
        emu::Registry after;
        after.load(cut);
        const std::string state = Snapshot(after);
        if (at == sizes[whole])
            ASSERT_EQ(state, states[whole]);
        else
            ASSERT_TRUE(state == states[whole] || state == states[whole + 1]) << state;
        ASSERT_NE(ReadText(cut).find("\"n\"=dword:00000001"), std::string::npos);

        ASSERT_EQ(Set(after, "later", "x"), 0);
        emu::Registry again;
        again.load(cut);
        ASSERT_EQ(Snapshot(again), state + "later=x\n");
    }
}

// A real kill: a child process makes changes and acknowledges each one
// after its call returned, until SIGKILL stops it wherever it is.
TEST_F(JournalTest, AKilledWriterLosesNoAcknowledgedChange) {
    for (int stop_after : {1, 23, 150}) {
        SCOPED_TRACE(stop_after);
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            for (std::int32_t i = 0;; ++i) {
                std::string key = "Crash" + std::to_string(stop_after) + "\\k" + std::to_string(i);
                std::string value = "value \"" + std::to_string(i) + "\" \\";
                if (RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), 0) != 0)
                    _exit(2);
                if (write(acks[1], &i, sizeof i) != sizeof i)
                    _exit(3);
            }
        }
        close(acks[1]);
        std::int32_t last = -1, i = 0;
        while (last + 1 < stop_after && read(acks[0], &i, sizeof i) == sizeof i)
            last = i;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(acks[0], &i, sizeof i) == sizeof i) // acknowledged before it died
            last = i;
        close(acks[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;

        emu::Registry reg;
        reg.load(File());
        const std::string group = "Crash" + std::to_string(stop_after);
        auto keys = reg.subkeys(group);
        ASSERT_GE(static_cast<std::int32_t>(keys.size()), last + 1);
        ASSERT_LE(static_cast<std::int32_t>(keys.size()), last + 2); // and the one in flight
        for (std::size_t k = 0; k < keys.size(); ++k)
            ASSERT_EQ(reg.value(group + "\\k" + std::to_string(k)),
                      "value \"" + std::to_string(k) + "\" \\");
        EXPECT_FALSE(std::filesystem::exists(prefix_ / "registry.reg.bad"));
    }
}

// Two installers on one prefix: each sees what the other wrote, an open
// handle survives the other's rewrite of the file, and every change of
// both is in the file whichever ends (compacts) first.
TEST_F(JournalTest, TwoDatabasesOnOneFileKeepEveryChange) {
    for (bool a_ends_first : {true, false}) {
        SCOPED_TRACE(a_ends_first);
        std::filesystem::remove(File());
        emu::Registry a, b;
        a.load(File());
        ASSERT_EQ(Set(a, "Viewlark\\installed\\A.EXE", ""), 0);
        b.load(File());
        std::uint32_t key = 0;
        ASSERT_EQ(a.create_key(1, "Viewlark\\installed", &key), 0);
        ASSERT_EQ(Set(b, "Viewlark\\installed\\B.EXE", ""), 0);
        ASSERT_EQ(Set(b, ".jpg", "Viewlark"), 0);
        char value[32] = "";
        std::int32_t size = sizeof value;
        ASSERT_EQ(a.query_value(1, ".jpg", value, &size), 0);
        EXPECT_STREQ(value, "Viewlark"); // a sees b's change
        // The same value set by both: the last change counts, even when it
        // restores what a set first.
        ASSERT_EQ(Set(a, "Class", "one"), 0);
        ASSERT_EQ(Set(b, "Class", "two"), 0);
        ASSERT_EQ(Set(a, "Class", "one"), 0);
        b.compact(); // the file is rewritten under a's handle
        ASSERT_EQ(a.set_value(key, "A.DLL", REG_SZ, "", 0), 0);
        ASSERT_EQ(a.close_key(key), 0);
        ASSERT_EQ(Set(b, "Viewlark\\installed\\B.DLL", ""), 0);
        if (a_ends_first) {
            a.compact();
            b.compact();
        } else {
            b.compact();
            a.compact();
        }
        emu::Registry after;
        after.load(File());
        EXPECT_EQ(after.subkeys("Viewlark\\installed"),
                  (std::vector<std::string>{"A.EXE", "B.EXE", "A.DLL", "B.DLL"}));
        EXPECT_EQ(after.value(".jpg"), "Viewlark");
        EXPECT_EQ(after.value("Class"), "one");
    }
}

// A deletion is a change like any other: it sees the other database's
// keys and its record follows theirs, so neither loses a change.
TEST_F(JournalTest, ADeletionFollowsTheOtherDatabasesChanges) {
    emu::Registry a, b;
    a.load(File());
    ASSERT_EQ(Set(a, "Viewlark\\installed\\A.EXE", ""), 0);
    b.load(File());
    ASSERT_EQ(Set(b, "Viewlark\\installed\\B.EXE", ""), 0);
    EXPECT_EQ(a.delete_key(1, "Viewlark\\installed\\B.EXE"), ERROR_SUCCESS);
    ASSERT_EQ(Set(b, "Viewlark\\installed\\C.EXE", ""), 0);
    EXPECT_EQ(a.delete_key(1, "Viewlark\\installed\\A.EXE"), ERROR_SUCCESS);
    ASSERT_EQ(Set(a, "Viewlark\\installed\\D.EXE", ""), 0);
    ASSERT_EQ(Set(b, "Viewlark\\installed\\E.EXE", ""), 0);
    const std::vector<std::string> left = {"C.EXE", "D.EXE", "E.EXE"};
    EXPECT_EQ(b.subkeys("Viewlark\\installed"), left);
    emu::Registry after;
    after.load(File());
    EXPECT_EQ(after.subkeys("Viewlark\\installed"), left);
}

// The same with two processes writing at once, each also rewriting the
// file halfway, as a start or an exit does.
TEST_F(JournalTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 200;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            emu::Registry reg;
            reg.load(File());
            for (int i = 0; i < kEach; ++i) {
                if (Set(reg, "P" + std::to_string(p) + "\\k" + std::to_string(i), "v") != 0)
                    _exit(2);
                if (i == kEach / 2)
                    reg.compact();
            }
            reg.compact();
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    emu::Registry reg;
    reg.load(File());
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(reg.subkeys("P" + std::to_string(p)).size(), static_cast<std::size_t>(kEach));
}

// The cost rule, in bytes: a change writes the same whether the database
// holds ten keys or ten thousand, and nothing of the file is rewritten.
TEST_F(JournalTest, AChangeWritesTheSameBytesAtAnySize) {
    auto bytes_per_change = [this](int keys, std::uintmax_t &growth) {
        std::string text = "REGEDIT4\r\n\r\n";
        char name[32];
        for (int k = 0; k < keys; ++k) {
            std::snprintf(name, sizeof name, "k%05d", k);
            text += "[HKEY_CLASSES_ROOT\\Bulk\\" + std::string(name) + "]\r\n@=\"v\"\r\n\r\n";
        }
        const std::filesystem::path file = prefix_ / ("size" + std::to_string(keys) + ".reg");
        WriteText(file, text);
        emu::Registry reg;
        reg.load(file);
        const std::uint64_t before = reg.bytes_written();
        const std::uintmax_t size = std::filesystem::file_size(file);
        for (int k = 0; k < 20; ++k) {
            std::snprintf(name, sizeof name, "Fresh\\n%03d", k);
            EXPECT_EQ(Set(reg, name, "C:\\VLRK\\VLRK.EXE"), 0);
        }
        growth = std::filesystem::file_size(file) - size;
        return (reg.bytes_written() - before) / 20.0;
    };
    std::uintmax_t small_growth = 0, large_growth = 0;
    const double small = bytes_per_change(10, small_growth);
    const double large = bytes_per_change(10000, large_growth);
    EXPECT_EQ(small, large);
    EXPECT_EQ(small_growth, large_growth);
    EXPECT_EQ(static_cast<double>(large_growth), large * 20); // appended, not rewritten
    EXPECT_LT(large, 100.0);
}

// What changes nothing writes nothing.
TEST_F(JournalTest, NoChangeNoWrite) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "a\\b", REG_SZ, "v", 0), 0);
    auto &reg = emu::TheMachine().registry;
    const std::uint64_t before = reg.bytes_written();
    HKEY key = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "A\\B", &key), 0);
    ASSERT_EQ(RegSetValue(key, nullptr, REG_SZ, "v", 0), 0);
    ASSERT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(reg.bytes_written(), before);
}

// The journal is folded into the file at shutdown and again at the next
// load; a second compaction has nothing to do.
TEST_F(JournalTest, CompactionFoldsTheJournal) {
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, std::to_string(k).c_str(), 0),
                  0);
    const std::string expected = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Viewlark]\r\n@=\"2\"\r\n\r\n";
    EXPECT_NE(ReadText(File()), expected);
    emu::ShutdownMachine();
    EXPECT_EQ(ReadText(File()), expected);
    const std::uint64_t written = emu::TheMachine().registry.bytes_written();
    emu::TheMachine().registry.compact();
    EXPECT_EQ(emu::TheMachine().registry.bytes_written(), written);
    EXPECT_FALSE(std::filesystem::exists(prefix_ / "registry.reg.tmp"));

    // A journal left by a killed run is folded in when the next one loads it.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "3", 0), 0);
    Boot();
    EXPECT_EQ(ReadText(File()), "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Viewlark]\r\n@=\"3\"\r\n\r\n");
}

// Opening a key that exists, with the file as the journal last saw it,
// waits for no lock: while another process holds the prefix's lock, a
// forked child (which opens the folder anew) still opens the install log's
// key at once; a key that another database added since is found all the
// same, once that lock is free.
TEST_F(JournalTest, AnExistingKeyOpensWithoutTheLock) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\A.DAT", REG_SZ, "", 1), 0);
    int holder[2], done[2];
    ASSERT_EQ(pipe(holder), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t locker = fork();
    ASSERT_GE(locker, 0);
    if (locker == 0) {
        int folder = ::open(prefix_.c_str(), O_RDONLY | O_DIRECTORY);
        char c = 0;
        if (folder < 0 || ::flock(folder, LOCK_EX) != 0 || write(holder[1], "l", 1) != 1 ||
            read(done[0], &c, 1) < 0)
            _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(holder[0], &c, 1), 1); // the lock is held now
    pid_t opener = fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
        HKEY key = 0, log = 0;
        bool ok = RegOpenKey(HKEY_CLASSES_ROOT, "Viewlark\\installed", &key) == ERROR_SUCCESS &&
                  RegCreateKey(HKEY_CLASSES_ROOT, "VIEWLARK\\Installed", &log) == ERROR_SUCCESS &&
                  RegCloseKey(key) == ERROR_SUCCESS && RegCloseKey(log) == ERROR_SUCCESS;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    for (int waited = 0; waited < 500 && waitpid(opener, &status, WNOHANG) == 0; ++waited)
        usleep(10 * 1000);
    bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!opened) {
        kill(opener, SIGKILL);
        waitpid(opener, &status, 0);
    }
    ASSERT_EQ(write(done[1], "u", 1), 1);
    waitpid(locker, &status, 0);
    for (int fd : {holder[0], holder[1], done[0], done[1]})
        close(fd);
    EXPECT_TRUE(opened) << "the open waited for the lock";

    emu::Registry other;
    other.load(File());
    ASSERT_EQ(Set(other, "Viewlark\\installed\\B.DAT", ""), 0);
    HKEY key = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\B.DAT", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// The same key opened for every file (as the install log's) is the key the
// file holds at that call: deleted and made again by another database or by
// this one, the new key is opened, never the one that went.
TEST_F(JournalTest, AKeyOpenedAgainIsTheOneTheFileHoldsNow) {
    emu::Registry a, b;
    a.load(File());
    b.load(File());
    auto opened_value = [](emu::Registry &reg) {
        std::uint32_t key = 0;
        char value[32] = "(error)";
        std::int32_t size = sizeof value;
        if (reg.create_key(1, "Viewlark\\installed", &key) != ERROR_SUCCESS ||
            reg.query_value(key, nullptr, value, &size) != ERROR_SUCCESS ||
            reg.close_key(key) != ERROR_SUCCESS)
            return std::string("(error)");
        return std::string(value);
    };
    ASSERT_EQ(Set(a, "Viewlark\\installed", "first"), 0);
    EXPECT_EQ(opened_value(a), "first");
    EXPECT_EQ(opened_value(a), "first");

    ASSERT_EQ(b.delete_key(1, "Viewlark"), ERROR_SUCCESS);
    ASSERT_EQ(Set(b, "Viewlark\\installed", "theirs"), 0);
    EXPECT_EQ(opened_value(a), "theirs");
    ASSERT_EQ(Set(b, "Viewlark\\installed", "rewritten"), 0);
    b.compact(); // a new file: the other reads it whole, a new tree
    EXPECT_EQ(opened_value(a), "rewritten");

    ASSERT_EQ(a.delete_key(1, "Viewlark\\installed"), ERROR_SUCCESS);
    ASSERT_EQ(Set(a, "Viewlark\\installed", "ours"), 0);
    EXPECT_EQ(opened_value(a), "ours");
    std::uint32_t key = 0;
    ASSERT_EQ(a.create_key(1, "Viewlark\\installed", &key), ERROR_SUCCESS);
    ASSERT_EQ(a.set_value(key, "F.DAT", REG_SZ, "", 0), ERROR_SUCCESS);
    EXPECT_EQ(a.close_key(key), ERROR_SUCCESS);
    EXPECT_EQ(opened_value(b), "ours");
    EXPECT_TRUE(b.exists("Viewlark\\installed\\F.DAT"));
}

} // namespace
