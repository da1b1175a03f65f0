// progress_test.cpp -- dialog 220: the copy inside its first timer message,
// the bar's redraw rule and drawing, and the ways out.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "resources/resource.h"
#include "startup/setup.h"
#include "tools/vlrkpack/pack.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;
using emu::TheMachine;

// The test's part of a copy dialog: runs `on_timer` in place of the copy at
// the first WM_TIMER, after the dialog procedure has taken the bar's place.
std::function<void(HWND)> on_timer;
int timer_messages = 0;

BOOL CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && on_timer) {
        CopyDialogProc(dialog, WM_USER, 0, 0); // any message: the bar's window and rectangle
        on_timer(dialog);
        KillTimer(dialog, (UINT)wParam);
        EndDialog(dialog, 0);
        return 1;
    }
    return CopyDialogProc(dialog, message, wParam, lParam);
}

// Counts the timer messages that reach the real procedure.
BOOL CALLBACK CountingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER)
        timer_messages++;
    return CopyDialogProc(dialog, message, wParam, lParam);
}

class CopyDialogTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        on_timer = nullptr;
        timer_messages = 0;
        TheMachine().kernel.clock = [this] { return now_; };
    }
    void TearDown() override {
        on_timer = nullptr;
        ClosePayload();
        WizardTest::TearDown();
    }
    static const emu::Window &Bar(HWND dialog) { return *TheMachine().user.control(dialog, 101); }
    // The bar as drawn: its text and, per cell, '#' where it is inverted.
    struct Drawn {
        std::string text, inverted;
    };
    static Drawn Draw(HWND dialog) {
        const emu::Canvas &canvas = Bar(dialog).canvas;
        Drawn d;
        d.text = canvas.text();
        d.inverted = canvas.inverted_row(0);
        for (int r = 1; r < canvas.rows; r++)
            EXPECT_EQ(canvas.inverted_row(r), d.inverted) << "row " << r;
        return d;
    }
    void OpenArchive(const std::vector<vlrkpack::MemoryEntry> &entries) {
        UseResources({}, vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(entries)));
        ASSERT_EQ(OpenPayload(), 0);
        std::filesystem::create_directories(C("VLRK"));
    }
    static Bytes Data(std::size_t size) {
        Bytes out(size);
        for (std::size_t i = 0; i < size; i++)
            out[i] = static_cast<std::byte>(i * 7);
        return out;
    }

    DWORD now_ = 1000;
};

TEST_F(CopyDialogTest, TheBarShowsThePercentageWithTheDonePartInverted) {
    // Control 101 is 80 units wide: 20 cells. 37 % of 80 is 29.6, cut to
    // 29: the cells whose centres lie left of 29 are inverted, 7 of them.
    Drawn at37;
    on_timer = [&](HWND dialog) {
        InstallState.TotalSize = 100000;
        InstallState.BytesRead = 37000;
        UpdateCopyProgress();
        at37 = Draw(dialog);
    };
    EXPECT_EQ(Run(IDD_COPY, ProbeDialogProc), 0);
    EXPECT_EQ(at37.text.find("37%") != std::string::npos, true) << at37.text;
    EXPECT_EQ(at37.inverted, "#######.............");
}

TEST_F(CopyDialogTest, RedrawsOnlyMoreThan50msAfterTheLastOne) {
    std::vector<std::string> shown;
    on_timer = [&](HWND dialog) {
        InstallState.TotalSize = 1000;
        auto step = [&](DWORD at, DWORD bytes) {
            now_ = at;
            InstallState.BytesRead = bytes;
            UpdateCopyProgress();
            shown.push_back(Draw(dialog).text);
        };
        step(1000, 100); // long after the last drawing: draws 10%
        step(1050, 200); // 50 ms later: no
        step(1051, 300); // 51 ms: draws 30%
        step(1060, 400);
        step(1101, 500); // 50 ms after 1051: no
        step(1102, 600); // draws 60%
        // Up to the wrap of the 32-bit tick count and across it.
        step(0x80000000u, 650);
        step(0xFFFFFFF0u, 700);
        step(0x00000022u, 800); // 50 ms after: no
        step(0x00000023u, 900); // 51 ms: draws 90%
        step(0x00000010u, 950); // a clock that went back: no
    };
    Run(IDD_COPY, ProbeDialogProc);
    auto has = [](const std::string &text, const char *percent) {
        return text.find(percent) != std::string::npos;
    };
    ASSERT_EQ(shown.size(), 11u);
    shown.erase(shown.begin() + 6); // 65%
    EXPECT_TRUE(has(shown[0], "10%")) << shown[0];
    EXPECT_TRUE(has(shown[1], "10%")) << shown[1];
    EXPECT_TRUE(has(shown[2], "30%")) << shown[2];
    EXPECT_TRUE(has(shown[3], "30%")) << shown[3];
    EXPECT_TRUE(has(shown[4], "30%")) << shown[4];
    EXPECT_TRUE(has(shown[5], "60%")) << shown[5];
    EXPECT_TRUE(has(shown[6], "70%")) << shown[6];
    EXPECT_TRUE(has(shown[7], "70%")) << shown[7];
    EXPECT_TRUE(has(shown[8], "90%")) << shown[8];
    EXPECT_TRUE(has(shown[9], "90%")) << shown[9];
}

TEST_F(CopyDialogTest, PastTheTotalTheBarIsFullAndAbove100) {
    // The 4-byte size fields count as read too: the last file passes TotalSize.
    Drawn over;
    on_timer = [&](HWND dialog) {
        InstallState.TotalSize = 1000;
        InstallState.BytesRead = 1012;
        UpdateCopyProgress();
        over = Draw(dialog);
    };
    Run(IDD_COPY, ProbeDialogProc);
    EXPECT_NE(over.text.find("101%"), std::string::npos) << over.text;
    EXPECT_EQ(over.inverted, std::string(20, '#'));
}

TEST_F(CopyDialogTest, ANoughtTotalDrawsNothingAndDividesByNothing) {
    Drawn before, after;
    on_timer = [&](HWND dialog) {
        before = Draw(dialog);
        InstallState.TotalSize = 0;
        InstallState.BytesRead = 5000;
        UpdateCopyProgress();
        after = Draw(dialog);
    };
    EXPECT_EQ(Run(IDD_COPY, ProbeDialogProc), 0);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.inverted, std::string(20, '.'));
}

TEST_F(CopyDialogTest, ACopyWithin50msOfItsStartNeverRedraws) {
    // Many chunks, no time passing: the template's "0%" stays.
    OpenArchive({{"VLRK.EXE", Data(20000)}, {"B.TXT", Data(9000)}});
    std::string last;
    BOOL(*proc)
    (HWND, UINT, WPARAM, LPARAM) = [](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
        BOOL r = CopyDialogProc(d, m, w, l);
        if (m == WM_TIMER) // the copy is over; the dialog is not gone yet
            on_timer(d);
        return r;
    };
    on_timer = [&](HWND dialog) { last = Bar(dialog).canvas.text(); };
    // The clock moves, but never more than 50 ms past the copy's start.
    TheMachine().kernel.clock = [this] { return now_ < 1050 ? now_++ : now_; };
    EXPECT_EQ(Run(IDD_COPY, proc), 0);
    EXPECT_NE(last.find("0%"), std::string::npos) << last;
    EXPECT_EQ(last.find("%"), last.find("0%") + 1) << last;
    EXPECT_TRUE(std::filesystem::exists(C("VLRK/B.TXT")));
}

TEST_F(CopyDialogTest, ACopyRedrawsAsTimePasses) {
    OpenArchive({{"VLRK.EXE", Data(40000)}});
    std::string last;
    BOOL(*proc)
    (HWND, UINT, WPARAM, LPARAM) = [](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
        BOOL r = CopyDialogProc(d, m, w, l);
        if (m == WM_TIMER)
            on_timer(d);
        return r;
    };
    on_timer = [&](HWND dialog) { last = Bar(dialog).canvas.text(); };
    TheMachine().kernel.clock = [this] { return now_ += 60; }; // every chunk redraws
    EXPECT_EQ(Run(IDD_COPY, proc), 0);
    // The size fields count as read: the last chunk's drawing shows 100 %.
    EXPECT_NE(last.find("100%"), std::string::npos) << last;
    EXPECT_TRUE(TheMachine().user.timers.empty());
}

TEST_F(CopyDialogTest, CloseBeforeTheFirstTimerEndsWithoutCopying) {
    OpenArchive({{"VLRK.EXE", Data(100)}});
    TheMachine().user.wait_for_fresh_timers = false;
    Script("close\n");
    EXPECT_EQ(Run(IDD_COPY, CountingDialogProc), -1);
    EXPECT_EQ(timer_messages, 0);
    EXPECT_FALSE(std::filesystem::exists(C("VLRK/VLRK.EXE")));
    EXPECT_TRUE(TheMachine().user.timers.empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CopyDialogTest, TimerMessagesDuringAFailureReportStartNoSecondCopy) {
    // More entries than the copy takes: it reports at once, before any file.
    InstallState.EntryCount = 40000;
    idle_ = [this] {
        if (seen_.back().top.message_box)
            now_ += 500; // ten timer periods while the report is up
    };
    Script("ok\n");
    EXPECT_EQ(Run(IDD_COPY, CountingDialogProc), -1);
    EXPECT_GE(timer_messages, 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "message \"Error\" \"Corrupted data. Installation aborted.\""}));
    EXPECT_TRUE(TheMachine().user.timers.empty());
}

TEST_F(CopyDialogTest, CloseWhileAFailureIsReportedEndsWithMinusOne) {
    InstallState.EntryCount = 40000;
    idle_ = [this] {
        auto &user = TheMachine().user;
        if (seen_.back().top.message_box && user.modal.size() == 2)
            CopyDialogProc(user.modal[0], WM_CLOSE, 0, 0);
    };
    Script("ok\n");
    EXPECT_EQ(Run(IDD_COPY, CopyDialogProc), -1);
}

TEST_F(CopyDialogTest, WithoutATimerTheCopyRunsAtOnce) {
    OpenArchive({{"VLRK.EXE", Data(5000)}});
    TheMachine().user.fail_timer_after = 1;
    EXPECT_EQ(Run(IDD_COPY, CopyDialogProc), 0);
    EXPECT_TRUE(std::filesystem::exists(C("VLRK/VLRK.EXE")));
}

TEST_F(CopyDialogTest, TheCopysResultIsTheDialogs) {
    OpenArchive({{"VLRK.EXE", Data(100)}, {"..", Data(10)}}); // a name that may not be written
    Script("ok\n");
    EXPECT_EQ(Run(IDD_COPY, CopyDialogProc), -1);
    EXPECT_TRUE(std::filesystem::exists(C("VLRK/VLRK.EXE"))); // what was written stays
    EXPECT_TRUE(Saw("end 220 -1"));
}

TEST_F(CopyDialogTest, NamesThatDifferOnlyInCaseAreOneFileAndOneRecord) {
    OpenArchive({{"VLRK.EXE", Data(10)}, {"B\x9c", Data(20)}, {"B\x8c", Data(30)}});
    EXPECT_EQ(Run(IDD_COPY, CopyDialogProc), 0);
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(C("VLRK")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B\x8c", "VLRK.EXE"}));
    EXPECT_EQ(std::filesystem::file_size(C("VLRK/B\x8c")), 30u); // the second replaced the first
    EXPECT_EQ(TheMachine().registry.subkeys("Viewlark\\installed"),
              (std::vector<std::string>{"VLRK.EXE", "B\x9c", "DEF.VKD"}));
}

} // namespace
