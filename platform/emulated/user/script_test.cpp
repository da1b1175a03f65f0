// The script front end: its failure rule (a diagnostic and exit status 3,
// never a hang), WIN16_SCRIPT, and the line front end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/emulated/user/dialog_fixture.h"

namespace {

using namespace dialog_test;

// One row of the failure table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct FailCase {
    const char *name;
    const char *script;
    const char *diagnostic; // a regular expression for standard error
};

class ScriptFailureTest : public DialogTest, public ::testing::WithParamInterface<FailCase> {};

// Each row plays its script against dialog 900. Most rows fail when Run reaches the offending
// action; Malformed already fails while User::script parses, which is why that call sits inside
// the death test too.
TEST_P(ScriptFailureTest, EndsTheRunWithStatus3) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            // The NotChecked row relies on this having no effect: control 1 must still count as
            // unchecked afterwards.
            CheckDlgButton(dialog, 1, 1); // a push button has no check state
            // FALSE means that no default focus is set, which the NoFocus row needs.
            return FALSE;
        }
        // Only Cancel ends the dialog. In WrongFocus, "click 1" therefore leaves it open with the
        // focus on control 1, and the second line still has a window to check.
        return wParam == IDCANCEL && EndOnClick(dialog, message, wParam, lParam);
    };
    // The statement runs in a child process, so neither the exit nor the queued script touches
    // this one. The pattern may match anywhere in standard error unless a row anchors it with ^
    // and $.
    EXPECT_EXIT(
        {
            user().script(GetParam().script);
            Run(900);
        },
        ::testing::ExitedWithCode(3), GetParam().diagnostic);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ScriptFailureTest,
    ::testing::Values(
        FailCase{"WrongDialog", "expect dialog 901",
                 "^win16: script line 1 \\(expect dialog 901\\): the window on top is dialog 900 "
                 "\"Basic\"\n$"},
        FailCase{"MissingControl", "click 55", "no control 55 in dialog 900"},
        FailCase{"NotAButton", "click 102", "control 102 is not a button"},
        FailCase{"NotAnEdit", "type 1 x", "control 1 is not an edit field"},
        FailCase{"NotACheckBox", "check 2", "control 2 is not a check box"},
        FailCase{"WrongText", "expect text 102 Bye", "control 102 holds \"Hello\""},
        FailCase{"NotChecked", "expect checked 1", "control 1 is not checked"},
        FailCase{"NotHidden", "expect hidden 1", "control 1 is visible"},
        FailCase{"NoFocus", "expect focus 2", "no control has the focus"},
        FailCase{"WrongFocus", "click 1\nexpect focus 2", "the focus is on control 1"},
        FailCase{"NoMessageBox", "expect message x", "the window on top is dialog 900"},
        FailCase{"OkWithoutMessageBox", "ok", "the window on top is dialog 900"},
        FailCase{"RunsOut", "expect dialog 900",
                 "^win16: script ended while dialog 900 \"Basic\" waits for the user\n$"},
        FailCase{"Empty", "", "script ended while dialog 900"},
        FailCase{"Malformed", "\n# note\nexpect dialog 900\njump 3",
                 "^win16: script line 4 \\(jump 3\\): unknown action \"jump\"\n$"},
        FailCase{"LineNumbersCountEveryLine", "\n\nexpect dialog 900\nclick 9",
                 "^win16: script line 4 \\(click 9\\)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogTest, HiddenControlsCannotBeClicked) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG)
            ShowWindow(GetDlgItem(dialog, 1), SW_HIDE);
        return EndOnClick(dialog, message, wParam, lParam);
    };
    EXPECT_EXIT(
        {
            user().script("expect hidden 1\nclick 1");
            Run(900);
        },
        ::testing::ExitedWithCode(3), "script line 2 \\(click 1\\): control 1 is hidden");
}

TEST_F(DialogTest, Win16ScriptNamesTheScriptFile) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = EndOnClick;
    std::string path = (prefix_ / "answers.txt").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded. The \r\n endings reach the parser unchanged, because the file is read in binary
    // mode.
    std::ofstream(path) << "# the user\r\nexpect dialog 900\r\nclick 2\r\n";
    setenv("WIN16_SCRIPT", path.c_str(), 1);
    user().load_environment();
    // The environment belongs to the whole process; left set, the variable would reach later
    // tests.
    unsetenv("WIN16_SCRIPT");
    EXPECT_EQ(Run(900), 2);
    // Both actions were used up; the note line queued none.
    EXPECT_EQ(user().script_left(), 0u);

    std::string missing = (prefix_ / "none.txt").string();
    setenv("WIN16_SCRIPT", missing.c_str(), 1);
    EXPECT_EXIT(user().load_environment(), ::testing::ExitedWithCode(3),
                "win16: cannot read the script .*none.txt");
    unsetenv("WIN16_SCRIPT");
}

class LineFrontEndTest : public DialogTest {
  protected:
    // Plays the user from a pipe holding `input`, as if it were standard input.
    void Feed(const std::string &input, bool terminal) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // All input is written before anything reads it, so it must fit in the pipe's buffer or
        // this call would block.
        ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // Without this close the reader would wait for more input instead of seeing its end.
        close(fds[1]);
        read_end_ = fds[0];
        user().use_front_end(emu::MakeLineFrontEnd(user(), read_end_, terminal));
        LoadDialogs({{900, BasicDialog()}});
        Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            // TRUE for WM_INITDIALOG accepts the default focus, so the edit field 101 starts out
            // focused with its text selected.
            return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
        };
    }
    void TearDown() override {
        // Still -1 if Feed never got its pipe.
        if (read_end_ >= 0)
            close(read_end_);
        DialogTest::TearDown();
    }
    int read_end_ = -1;
};

TEST_F(LineFrontEndTest, ShowsTheWindowAndTakesActions) {
    // The last line has no newline and must still be taken, as it is the click that ends the
    // dialog.
    Feed("expect dialog 900\n\n# a note\nhelp\nkey Tab\nclick 2", false);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run(900), 2);
    std::string out = ::testing::internal::GetCapturedStdout();
    const std::string first = "\n== dialog 900 \"Basic\" ==\n"
                              "  102   Hello\n"
                              "> 101   [abc] selected 0-3\n"
                              "  1     <OK>\n"
                              "  2     [Cancel]\n";
    // Only the start is compared, since the help text and a second listing follow.
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("actions: click ID"), std::string::npos); // help
    // After Tab the focus and the default move to OK; the window is shown again.
    EXPECT_NE(out.find("  101   [abc] selected 0-3\n> 1     <OK>\n"), std::string::npos);
}

TEST_F(LineFrontEndTest, APersonIsToldAndTriesAgain) {
    // With terminal set, a bad line is reported on standard output and the next one is read, so
    // Run returns normally with 2.
    Feed("jump\nclick 55\nclick 2\n", true);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Run(900), 2);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("input line 1 (jump): unknown action \"jump\""), std::string::npos);
    EXPECT_NE(out.find("input line 2 (click 55): no control 55 in dialog 900"), std::string::npos);
}

TEST_F(LineFrontEndTest, PipedInputFailsLikeAScript) {
    // The same bad line as above, but without a terminal it ends the run.
    Feed("jump\n", false);
    EXPECT_EXIT(Run(900), ::testing::ExitedWithCode(3), "input line 1 \\(jump\\): unknown action");
}

TEST_F(LineFrontEndTest, EndOfInputWhileAWindowWaitsEndsTheRun) {
    // Even with terminal set, the end of input is fatal: nobody is left to try again.
    Feed("expect dialog 900\n", true);
    EXPECT_EXIT(Run(900), ::testing::ExitedWithCode(3),
                "^win16: input ended while dialog 900 \"Basic\" waits for the user\n$");
}

} // namespace
