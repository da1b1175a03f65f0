// kill_test.cpp -- a re-installation killed (SIGKILL) at a spread of
// instants during its copy, then installed once more: the database and the
// group store always load, every file that holds data is logged, the data
// file's record never stands beside a file that is not whole, and the last
// installation ends complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "startup/setup.h"
#include "tests/unit/files.h"
#include "tools/vlrkpack/pack.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;
using emu::TheMachine;
namespace fs = std::filesystem;

std::string Upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class KillTest : public WizardTest {
  protected:
    // A product of `fill` bytes: files across several chunks, an empty one,
    // and a subfolder.
    static std::vector<vlrkpack::MemoryEntry> Product(char fill) {
        return {{"VLRK.EXE", StringBytes(std::string(3000, fill))},
                {"EMPTY.DAT", {}},
                {"README.TXT", StringBytes(std::string(9000, fill))},
                {"A.VKP!SAMPLES", StringBytes(std::string(100, fill))},
                {"B.VKP!SAMPLES", StringBytes(std::string(4097, fill))},
                {"ORDER.TXT", StringBytes(std::string(2048, fill))}};
    }

    // The machine as the prefix holds it, and the installer carrying `product`.
    void Start(const std::vector<vlrkpack::MemoryEntry> &product) {
        ClosePayload();
        emu::ShutdownMachine();
        Boot();
        Prepare();
        UseResources({}, vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(product)));
        fs::create_directories(C("SETUP"));
        lstrcpy(InstallState.InstallerDirectory, "C:\\SETUP\\");
        TheMachine().kernel.clock = [tick = DWORD{0}]() mutable { return tick += 20; };
        TheMachine().user.on_idle = [] {
            auto &user = TheMachine().user;
            const emu::Window *top = user.window(user.top());
            if (top)
                user.script(top->message_box ? "ok\n" : "click 1\n");
        };
    }
    // A whole installation; true when it ended by starting the product.
    bool Install(const std::vector<vlrkpack::MemoryEntry> &product) {
        Start(product);
        EXPECT_EQ(RunInstallSequence(), 0);
        return Saw("winexec \"C:\\\\VLRK\\\\VLRK.EXE\" 1") && Messages().empty();
    }

    // The installation of `product` in a child that kills itself just before
    // its `instant`th platform call (DOS function or fallible KERNEL, USER,
    // registry or DDE call). Returns whether it was killed. A count of the
    // calls of a whole run comes back in `calls`.
    bool KilledInstall(const std::vector<vlrkpack::MemoryEntry> &product, long instant,
                       long *calls = nullptr) {
        Start(product);
        long count = 0;
        auto tick = [&count, instant] {
            if (++count == instant)
                std::raise(SIGKILL);
        };
        TheMachine().dos.on_issue = [tick](std::uint16_t) mutable { tick(); };
        TheMachine().calls.on_call = [tick](std::string_view) mutable { tick(); };
        if (calls) { // the counting run stays in this process
            RunInstallSequence();
            *calls = count;
            return false;
        }
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            RunInstallSequence();
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        TheMachine().dos.on_issue = nullptr;
        TheMachine().calls.on_call = nullptr;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // What the prefix holds after a kill, as the next run of the machine finds it.
    // `complete`: the last installation ended, so every file is `product`'s.
    void ExpectSound(const std::vector<vlrkpack::MemoryEntry> &product, bool complete) {
        Start(product);
        for (const auto &entry : fs::directory_iterator(prefix_))
            EXPECT_FALSE(entry.path().filename().string().starts_with("registry.reg.bad"))
                << "the database did not load";
        if (fs::exists(prefix_ / "progman")) {
            for (const auto &entry : fs::directory_iterator(prefix_ / "progman")) {
                EXPECT_EQ(entry.path().string().find(".bad"), std::string::npos)
                    << "a group file did not load: " << entry.path();
            }
        }
        std::set<std::string> logged;
        for (const std::string &name : TheMachine().registry.subkeys("Viewlark\\installed"))
            logged.insert(Upper(name));
        if (!fs::exists(C("VLRK")))
            return;
        for (const auto &entry : fs::recursive_directory_iterator(C("VLRK"))) {
            if (!entry.is_regular_file() || entry.file_size() == 0)
                continue;
            std::string name = fs::relative(entry.path(), C("VLRK")).string();
            std::replace(name.begin(), name.end(), '/', '$');
            EXPECT_TRUE(logged.contains(Upper(name))) << name << " holds data but is not logged";
        }
        if (!logged.contains("DEF.VKD"))
            return;
        // The record says the last copy that started ended: every file is
        // whole, and all of one product (a kill before the copy began leaves
        // the earlier installation as it was).
        std::set<char> fills;
        for (const auto &e : product) {
            std::string name = e.name, where = "VLRK/";
            if (auto mark = name.find('!'); mark != std::string::npos)
                where += name.substr(mark + 1) + "/" + name.substr(0, mark);
            else
                where += name;
            std::string data = test_files::ReadText(C(where));
            EXPECT_EQ(data.size(), e.data.size()) << where << " is not whole beside DEF.VKD";
            if (!data.empty())
                fills.insert(data[0]);
        }
        EXPECT_EQ(fills.size(), 1u) << "files of two products beside DEF.VKD";
        if (complete) {
            EXPECT_EQ(fills, (std::set<char>{static_cast<char>(product[0].data[0])}));
        }
    }
};

TEST_F(KillTest, AKilledReinstallationLeavesASoundMachineAndTheNextOneEndsComplete) {
    const auto first = Product('1'), second = Product('2');
    long calls = 0;
    ASSERT_TRUE(Install(first));
    KilledInstall(second, 0, &calls);
    ASSERT_GT(calls, 40);

    // Instants from the first to the last call of the run, some thirty of them.
    std::vector<long> instants;
    for (long k = 1; k <= calls; k += std::max(1L, calls / 30))
        instants.push_back(k);
    instants.push_back(calls);
    int killed = 0;
    for (long instant : instants) {
        SCOPED_TRACE("killed before call " + std::to_string(instant) + " of " +
                     std::to_string(calls));
        // Each time over a complete earlier installation.
        fs::remove_all(prefix_);
        fs::create_directories(C());
        ASSERT_TRUE(Install(first));
        killed += KilledInstall(second, instant);
        ExpectSound(second, false);
        EXPECT_TRUE(Install(second)) << "the installation after the kill did not complete";
        ExpectSound(second, true);
        EXPECT_TRUE(TheMachine().registry.exists("Viewlark\\installed\\DEF.VKD"));
    }
    EXPECT_EQ(killed, static_cast<int>(instants.size()));
    std::printf("[ kill ] %d kills at instants 1 to %ld of %ld calls\n", killed, instants.back(),
                calls);
}

} // namespace
