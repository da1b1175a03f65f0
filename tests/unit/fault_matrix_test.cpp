// fault_matrix_test.cpp -- the default installation with each fallible
// platform call it makes failed in turn, one call per run: every run ends
// with the report its failure calls for or with none, and leaves no memory
// block, no open file, key, conversation, window, timer or font behind, and
// nothing written outside the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "startup/setup.h"
#include "startup/test_hooks.h"
#include "tests/unit/files.h"
#include "tools/vlrkpack/pack.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;
using emu::TheMachine;
namespace fs = std::filesystem;

// What a run ended with.
struct Outcome {
    bool complete = false;             // the product was started
    std::int16_t status = -1;          // the sequence's result, the exit status
    std::vector<std::string> messages; // the reports shown, as their English texts
};

// The reports of the message table, by the start of their English text.
const std::map<std::string, std::string> kReports = {
    {"noMem", "Not enough memory"},
    {"dataNotFound", "Installation data not found"},
    {"corData", "Corrupted data"},
    {"noCreatePath", "Unable to create the path"},
    {"errDest", "Error creating destination file"},
    {"errDest2", "Error writing file"},
};

struct Family {
    const char *name;
    std::vector<std::string> functions; // the emulated Windows' functions; empty: the DOS functions
    // Reports a failure of this family may call for. A run either completes
    // without any, or ends after one of these, or (where `silent_end`) ends
    // without a word, as when the user leaves.
    std::set<std::string> reports;
    bool silent_end;
};

void PrintTo(const Family &family, std::ostream *out) {
    *out << family.name;
}

class FaultMatrixTest : public WizardTest, public ::testing::WithParamInterface<Family> {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        product_ = {{"VLRK.EXE", StringBytes("main program")},
                    {"README.TXT", StringBytes(std::string(5000, 'r'))},
                    {"PICTURE.VKP!SAMPLES", StringBytes("a picture")}};
        payload_bytes_ = vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(product_));
    }

    // The default installation (every dialog's first button: install to
    // C:\VLRK, agree, associate, run) on a fresh machine, with an options
    // file beside the installer; `arm` runs just before the sequence starts.
    Outcome Install(const std::function<void()> &arm) {
        ClosePayload();
        emu::ShutdownMachine();
        fs::remove_all(prefix_);
        fs::create_directories(C("SETUP"));
        // One option, so that the options file is read and vlrk.opt written.
        std::ofstream(C("SETUP/vlrkopt.ini")) << "sVendor=sample\r\n";
        Boot();
        Prepare();
        UseResources({}, payload_bytes_);
        lstrcpy(InstallState.InstallerDirectory, "C:\\SETUP\\");
        auto &m = TheMachine();
        m.kernel.clock = [tick = DWORD{0}]() mutable { return tick += 20; };
        m.user.on_idle = [] {
            auto &user = TheMachine().user;
            const emu::Window *top = user.window(user.top());
            if (!top)
                return;
            if (top->message_box)
                user.script("ok\n");
            else if (top->resource_number)
                user.script("click 1\n");
            else
                user.script("close\n");
        };
        std::map<std::string, std::string> before = Outside();
        arm();
        std::int16_t status = RunInstallSequence();
        m.calls.at = 0;
        m.dos.faults.nth.reset();

        Outcome out;
        out.status = status;
        for (const std::string &line : Transcript()) {
            if (line.starts_with("winexec "))
                out.complete = true;
            if (line.starts_with("message "))
                out.messages.push_back(line);
        }
        ExpectNothingLeft();
        EXPECT_EQ(Outside(), before) << "written outside the destination";
        return out;
    }

    // Every file of the prefix but the destination and the platform's own
    // stores (the registration database and Program Manager's groups), with
    // its contents.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(prefix_);
             it != fs::recursive_directory_iterator(); ++it) {
            std::string relative = fs::relative(it->path(), prefix_).string();
            if (relative == "drive_c/VLRK" || relative == "progman") {
                it.disable_recursion_pending();
                continue;
            }
            if (relative.starts_with("registry.reg"))
                continue;
            files[relative] =
                it->is_regular_file() ? test_files::ReadText(it->path()) : std::string("<folder>");
        }
        return files;
    }

    // Only the option tables and the option's two strings may outlive a
    // run (they are left to the process's end); nothing else may stay open.
    void ExpectNothingLeft() const {
        auto &m = TheMachine();
        const OPTIONLIST &list = InstallState.OptionList;
        std::multiset<std::string> strings = {"sVendor", "sample"};
        for (const auto &[handle, block] : m.kernel.blocks) {
            const char *data = reinterpret_cast<const char *>(block.data);
            std::string text(data, data ? strnlen(data, block.size) : 0);
            bool table = handle == list.KeyTableHandle || handle == list.ValueTableHandle;
            bool option = !table && strings.contains(text);
            if (option)
                strings.erase(strings.find(text));
            EXPECT_TRUE(!block.resource && (table || option))
                << "block " << handle << (block.resource ? " (a resource)" : "") << " of "
                << block.size << " bytes left";
        }
        EXPECT_EQ(m.dos.open_files(), 0u);
        EXPECT_EQ(m.registry.open_handles(), 0u);
        EXPECT_EQ(m.dde.instance_count(), 0u);
        EXPECT_EQ(m.dde.conversation_count(), 0u);
        EXPECT_EQ(m.dde.string_handle_count(), 0u);
        EXPECT_TRUE(m.user.modal.empty());
        EXPECT_TRUE(m.user.windows.empty());
        EXPECT_TRUE(m.user.timers.empty());
        EXPECT_EQ(m.user.count_gdi(emu::GdiKind::Font), 0u);
        EXPECT_EQ(m.user.count_gdi(emu::GdiKind::Dc), 0u);
        EXPECT_EQ(AgreementFontHeld(), 0);
        EXPECT_FALSE(PayloadHeld());
    }

    // Whether a report is one of `allowed`.
    static bool Allowed(const std::string &line, const std::set<std::string> &allowed) {
        for (const std::string &key : allowed)
            if (line.find(kReports.at(key)) != std::string::npos)
                return true;
        return false;
    }

    std::vector<vlrkpack::MemoryEntry> product_;
    Bytes payload_bytes_;
};

TEST_P(FaultMatrixTest, EachCallFailedInTurn) {
    const Family &family = GetParam();
    // The calls a run without faults makes, by function.
    Outcome clean = Install([] {});
    ASSERT_TRUE(clean.complete);
    ASSERT_TRUE(clean.messages.empty());
    std::vector<std::pair<std::string, long>> emulated_calls;
    for (const std::string &f : family.functions)
        if (auto it = TheMachine().calls.counts.find(f); it != TheMachine().calls.counts.end())
            emulated_calls.emplace_back(f, it->second);
    std::map<std::uint16_t, std::size_t> dos_calls;
    if (family.functions.empty()) {
        dos_calls = TheMachine().dos.calls;
        dos_calls.erase(0x3E); // closing is a release: it never fails
    }

    int runs = 0;
    auto check = [&](const std::string &what, const Outcome &out) {
        SCOPED_TRACE(what);
        ++runs;
        // A failure that ended the run says so in its exit status too.
        if (out.complete) {
            EXPECT_EQ(out.status, STATUS_INSTALLED);
        } else if (!out.messages.empty() && !Allowed(out.messages.back(), {"noCreatePath"})) {
            EXPECT_EQ(out.status, STATUS_FAILED);
        }
        if (out.complete) {
            // A destination refused once is asked for again; nothing else is said.
            for (const std::string &line : out.messages)
                EXPECT_TRUE(Allowed(line, {"noCreatePath"}) &&
                            family.reports.contains("noCreatePath"))
                    << line;
            return;
        }
        if (out.messages.empty()) {
            EXPECT_TRUE(family.silent_end) << "ended without a word";
            return;
        }
        EXPECT_LE(out.messages.size(), 2u);
        for (const std::string &line : out.messages)
            EXPECT_TRUE(Allowed(line, family.reports)) << line;
    };
    for (const auto &[function, count] : emulated_calls) {
        for (long n = 1; n <= count; ++n) {
            Outcome out = Install([&, n, function = function] {
                TheMachine().calls.function = function;
                TheMachine().calls.at = n;
            });
            check(function + " call " + std::to_string(n), out);
        }
    }
    for (const auto &[function, count] : dos_calls) {
        for (std::size_t n = 1; n <= count; ++n) {
            Outcome out = Install([&, n, function = function] {
                TheMachine().dos.faults.nth = dos::Faults::Nth{function, n, dos::kAccessDenied};
            });
            char name[8];
            std::snprintf(name, sizeof name, "%Xh", function);
            check(std::string("DOS ") + name + " call " + std::to_string(n), out);
        }
    }
    EXPECT_GT(runs, 0);
    std::printf("[ fault matrix ] %s: %d runs\n", family.name, runs);
}

// Where the platform fails, what the installer may say. Memory: "noMem"
// (the option tables missing, the run goes on with an empty list); the
// payload's resource: "dataNotFound" or "corData"; DOS: the destination's
// and the copy's reports; the registry, DDE and the timer: nothing, the
// installation goes on to its end. Only a dialog that cannot be created
// ends a run without a word, as leaving it would.
INSTANTIATE_TEST_SUITE_P(
    Platform, FaultMatrixTest,
    ::testing::Values(
        Family{"memory", {"GlobalAlloc", "GlobalLock"}, {"noMem"}, false},
        Family{"resources",
               {"FindResource", "LoadResource", "LockResource"},
               {"dataNotFound", "corData"},
               false},
        Family{"dos", {}, {"noCreatePath", "errDest", "errDest2"}, false},
        Family{"registry",
               {"RegCreateKey", "RegOpenKey", "RegSetValue", "RegQueryValue", "RegDeleteKey"},
               {},
               false},
        Family{"dde",
               {"DdeInitialize", "DdeCreateStringHandle", "DdeConnect", "DdeClientTransaction"},
               {},
               false},
        Family{"dialogs", {"DialogBox", "MessageBox", "CreateFontIndirect", "GetDC"}, {}, true},
        Family{"timers", {"SetTimer"}, {}, false}),
    [](const ::testing::TestParamInfo<Family> &info) { return std::string(info.param.name); });

} // namespace
