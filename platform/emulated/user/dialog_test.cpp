// The dialog manager: creation and WM_INITDIALOG, focus, keys, the modal
// loop with its timers and nested loops, WM_CTLCOLOR, and the transcript.
#include <gtest/gtest.h>

#include <map>

#include "platform/emulated/user/dialog_fixture.h"

namespace {

using namespace dialog_test;

// Exercises the dialog manager through the public calls, with templates built in memory, a
// procedure that records its messages, and scripted user input. A test loads its dialogs, sets the
// recorder's handler, queues a script and then calls Run, which blocks until the dialog ends.
// State during the loop is sampled in on_idle, which runs before the loop asks for a script
// action; results, recorded messages and transcript lines are compared afterwards. The script must
// be queued before the call, and it has to end the dialog unless a timer or WM_INITDIALOG does.
TEST_F(DialogTest, MissingTemplateReturnsMinusOneAndShowsNothing) {
    LoadDialogs({{900, BasicDialog()}});
    EXPECT_EQ(Run(901), -1);
    // The lookup by name fails in the same way as the one by number.
    EXPECT_EQ(DialogBox(1, "NONESUCH", 0, RecordingProc), -1);
    EXPECT_TRUE(Recorded().messages.empty());
    EXPECT_TRUE(emu::TheMachine().transcript.lines.empty());
    EXPECT_TRUE(user().windows.empty());
}

// One row of the focus rule: what the procedure does during WM_INITDIALOG, what it returns, and
// which control must have the focus once the loop is idle.
struct FocusCase {
    const char *name;
    int set_focus;  // control the procedure focuses in WM_INITDIALOG, 0 none
    bool hide_edit; // the procedure hides the edit (the first tab stop)
    BOOL returns;
    int expected; // focused control after WM_INITDIALOG, 0 none
};

class FocusTest : public DialogTest, public ::testing::WithParamInterface<FocusCase> {};

// The handler acts out the case during WM_INITDIALOG, the idle hook reads the focus before the
// scripted click, and that click on Cancel ends the dialog with 2.
TEST_P(FocusTest, FollowsTheReturnOfInitDialog) {
    const FocusCase &c = GetParam();
    LoadDialogs({{900, BasicDialog()}});
    // Both are filled during WM_INITDIALOG: the handle the message carried, and the handle of the
    // edit.
    HWND named = 0, first = 0;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            named = wParam;
            first = GetDlgItem(dialog, 101);
            if (c.hide_edit)
                ShowWindow(GetDlgItem(dialog, 101), SW_HIDE);
            if (c.set_focus)
                SetFocus(GetDlgItem(dialog, static_cast<std::int16_t>(c.set_focus)));
            return c.returns;
        }
        return EndOnClick(dialog, message, wParam, lParam);
    };
    // Starts at -1, which no case expects, so a hook that never ran cannot pass for "no focus",
    // which is 0.
    int focused = -1;
    DWORD selection = 0;
    user().on_idle = [&] {
        const emu::Window *d = user().window(user().top());
        const emu::Window *f = user().window(d->focus);
        focused = f ? f->id : 0;
        // EM_GETSEL packs the start in the low word and the end in the high word; "abc" fully
        // selected is MAKELONG(0, 3).
        selection = static_cast<DWORD>(SendDlgItemMessage(d->handle, 101, EM_GETSEL, 0, 0));
    };
    user().script("click 2");
    EXPECT_EQ(Run(900), 2);
    EXPECT_EQ(focused, c.expected);
    // The dialog manager selects the text of an edit it gives the focus to.
    EXPECT_EQ(selection, c.expected == 101 ? static_cast<DWORD>(MAKELONG(0, 3)) : 0u);
    // WM_INITDIALOG names the first tab stop in its word parameter.
    EXPECT_EQ(Recorded().of(WM_INITDIALOG).size(), 1u);
    // Holds for the hidden edit as well: the candidate is chosen before the procedure hides it,
    // and the focus is worked out again afterwards.
    EXPECT_EQ(named, first);
}

// The first tab stop is the edit 101, followed by OK (1) and Cancel (2). With the edit hidden,
// TRUE therefore lands on 1. The second and third rows differ in the return value alone, which
// decides whether the procedure's focus on 2 survives.
INSTANTIATE_TEST_SUITE_P(
    Rules, FocusTest,
    ::testing::Values(FocusCase{"TrueFocusesFirstTabStop", 0, false, TRUE, 101},
                      FocusCase{"TrueOverridesTheProcedure", 2, false, TRUE, 101},
                      FocusCase{"FalseKeepsTheProcedures", 2, false, FALSE, 2},
                      FocusCase{"FalseWithoutFocusLeavesNone", 0, false, FALSE, 0},
                      FocusCase{"HiddenTabStopIsSkipped", 0, true, TRUE, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// An ended dialog skips show_modal, so there is no "dialog" line, no painting and no idle turn,
// yet end_dialog_box still writes its "end" line and returns the 7.
TEST_F(DialogTest, EndDialogInsideInitDialogNeverShows) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            EndDialog(dialog, 7);
        return FALSE;
    };
    bool idle = false;
    user().on_idle = [&] { idle = true; };
    EXPECT_EQ(Run(900), 7);
    EXPECT_FALSE(idle);
    EXPECT_TRUE(Recorded().of(WM_CTLCOLOR).empty()); // never painted
    EXPECT_EQ(emu::TheMachine().transcript.lines, std::vector<std::string>{"end 900 7"});
    EXPECT_TRUE(user().windows.empty());
    EXPECT_EQ(user().count_gdi(emu::GdiKind::Font), 0u); // the dialog's font went with it
}

// Covers the escapes of quoted text: a quote and a backslash get a backslash before them, CR, LF
// and tab become \r, \n and \t, and the control character 1 becomes \x01.
TEST_F(DialogTest, TranscriptLinesAreExact) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            // The title is changed before the dialog is shown, and the transcript must carry the
            // new one instead of "Basic".
            SetWindowText(dialog, "Say \"hi\" C:\\x");
            return TRUE;
        }
        if (message == WM_COMMAND && wParam == IDOK) {
            // The null caption must come out as "Error".
            MessageBox(dialog, "Line one.\r\n\tTwo\x01", nullptr, MB_OK);
            return TRUE;
        }
        return EndOnClick(dialog, message, wParam, lParam);
    };
    // One script feeds both loops: the click opens the box, the next two actions go to the box,
    // and Escape reaches the dialog once the box has closed.
    user().script("click 1\nexpect message Line one\nok\nkey Escape");
    EXPECT_EQ(Run(900), IDCANCEL);
    // The message box adds a line when it opens and none when it closes.
    EXPECT_EQ(emu::TheMachine().transcript.lines,
              (std::vector<std::string>{"dialog 900 \"Say \\\"hi\\\" C:\\\\x\"",
                                        "message \"Error\" \"Line one.\\r\\n\\tTwo\\x01\"",
                                        "end 900 2"}));
}

// A starting focus, the keys to press, and the id of the button that must end the dialog.
struct KeyCase {
    const char *name;
    int focus; // 0: none
    const char *action;
    int pressed; // the button number the dialog ended with
};

class KeyTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

// The default button, 5, stands after the plain button 6, so an answer of 5 shows that Enter found
// the default and not just the first button.
TEST_P(KeyTest, PressesTheButtonWindowsWould) {
    const KeyCase &c = GetParam();
    LoadDialogs(
        {{900, Template("Keys",
                        {Item{kEdit, kVisibleChild | kTabStop, 101, "", 10, 10, 100, 12},
                         Item{kButton, kVisibleChild | kTabStop, 6, "Other", 10, 30, 40, 14},
                         Item{kButton, kVisibleChild | kTabStop | 1, 5, "Go", 60, 30, 40, 14},
                         Item{kButton, kVisibleChild | kTabStop, 2, "Cancel", 110, 30, 40, 14},
                         Item{kButton, kVisibleChild | kTabStop | 3, 7, "Box", 10, 50, 40, 10}})}});
    // Overwritten by each WM_COMMAND, so it ends up describing the last one, the click that ended
    // the dialog.
    bool names_the_control = false;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            if (c.focus)
                SetFocus(GetDlgItem(dialog, static_cast<std::int16_t>(c.focus)));
            // FALSE keeps the focus the case asked for, or none at all for 0; TRUE would move it
            // to the edit.
            return FALSE;
        }
        // The notification names the control that was pressed, as Windows does.
        if (message == WM_COMMAND)
            names_the_control =
                LOWORD(lParam) == GetDlgItem(dialog, static_cast<std::int16_t>(wParam));
        return EndOnClick(dialog, message, wParam, lParam);
    };
    user().script(c.action);
    EXPECT_EQ(Run(900), c.pressed);
    EXPECT_TRUE(names_the_control);
}

// None of the items starts a group, so the arrow keys run through the whole dialog. Down from the
// check box 7 wraps to the edit 101, Tab goes on to 6, and Enter presses it. Down from 6 reaches 5
// instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"EnterInEditPressesDefault", 101, "key Enter", 5},
                      KeyCase{"EnterWithoutFocusPressesDefault", 0, "key Enter", 5},
                      KeyCase{"EnterOnCheckBoxPressesDefault", 7, "key Enter", 5},
                      KeyCase{"EnterOnPushButtonPressesIt", 6, "key Enter", 6},
                      KeyCase{"EscapeIsCancel", 101, "key Escape", 2},
                      KeyCase{"SpaceOnPushButtonPressesIt", 6, "key Space", 6},
                      KeyCase{"SpaceOnCheckBoxClicksIt", 7, "key Space", 7},
                      KeyCase{"TabThenEnterPressesNextButton", 101, "key Tab\nkey Enter", 6},
                      KeyCase{"TabWrapsToTheFirstTabStop", 7, "key Tab\nkey Tab\nkey Enter", 6},
                      KeyCase{"DownMovesWithinTheGroup", 6, "key Down\nkey Enter", 5},
                      KeyCase{"DownWrapsWithinTheGroup", 7, "key Down\nkey Tab\nkey Enter", 6},
                      KeyCase{"ClickPressesAnyButton", 0, "click 2", 2}),
    [](const auto &info) { return std::string(info.param.name); });

// The one button is a plain push button, and EndOnClick returns FALSE for WM_INITDIALOG, so
// nothing has the focus. Enter must then send IDOK and not press Cancel.
TEST_F(DialogTest, EnterWithoutDefaultButtonSendsIdOk) {
    LoadDialogs(
        {{900, Template("No default", {Item{kButton, kVisibleChild | kTabStop, 2, "Cancel"}})}});
    Recorded().handle = EndOnClick;
    user().script("key Enter");
    EXPECT_EQ(Run(900), IDOK);
    EXPECT_EQ(LOWORD(Recorded().of(WM_COMMAND).back().lParam), 0); // there is no control 1
}

// The first run leaves WM_CLOSE unhandled and expects it to turn into a Cancel click; the second
// handles it and expects no click at all.
TEST_F(DialogTest, CloseIsCancelUnlessTheProcedureTakesIt) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = EndOnClick;
    user().script("close");
    EXPECT_EQ(Run(900), IDCANCEL);
    EXPECT_EQ(Recorded().clicks(), std::vector<int>{IDCANCEL});

    // Without the reset, the first run's Cancel click would still be in the list checked at the
    // end.
    Recorded() = Recorder{};
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_CLOSE) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        return EndOnClick(dialog, message, wParam, lParam);
    };
    user().script("close");
    EXPECT_EQ(Run(900), -1);
    EXPECT_TRUE(Recorded().clicks().empty());
}

// Checks three things at once: the limits on check states, which buttons change themselves when
// clicked, and that a state set by the program sends no click.
TEST_F(DialogTest, AutoButtonsChangeThemselvesAndNotify) {
    LoadDialogs(
        {{900, Template("Buttons",
                        {Item{kButton, kVisibleChild | kTabStop | 3, 7, "Two", 10, 10, 40, 10},
                         Item{kButton, kVisibleChild | kTabStop | 6, 8, "Three", 10, 20, 40, 10},
                         Item{kButton, kVisibleChild | kTabStop | 2, 9, "Plain", 10, 30, 40, 10},
                         Item{kButton, kVisibleChild | kGroup | 9, 11, "A", 60, 10, 40, 10},
                         Item{kButton, kVisibleChild | 9, 12, "B", 60, 20, 40, 10},
                         Item{kButton, kVisibleChild | 9, 13, "C", 60, 30, 40, 10},
                         Item{kButton, kVisibleChild | kGroup | kTabStop, 2, "Done"}})}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            CheckDlgButton(dialog, 7, 2); // a two-state box holds at most 1
            CheckDlgButton(dialog, 8, 5); // a three-state box at most 2
            CheckDlgButton(dialog, 11, 1);
            return TRUE;
        }
        if (message == WM_COMMAND && wParam == IDCANCEL)
            EndDialog(dialog, 0);
        // TRUE for WM_COMMAND and FALSE for the rest. The result of the dialog plays no part in
        // this test.
        return message == WM_COMMAND;
    };
    std::vector<UINT> seen;
    // Replaced on each idle turn, so the final value is the state just before "click 2".
    user().on_idle = [&] {
        HWND d = user().top();
        seen = {IsDlgButtonChecked(d, 7),  IsDlgButtonChecked(d, 8),  IsDlgButtonChecked(d, 9),
                IsDlgButtonChecked(d, 11), IsDlgButtonChecked(d, 12), IsDlgButtonChecked(d, 13)};
    };
    // The radio buttons 11 to 13 form one group, closed by the group bit on "Done". Button 11
    // starts checked, the click moves the check to 13, and Up moves it to 12.
    user().script("expect checked 7\n"
                  "check 7\n"   // already checked: no click
                  "uncheck 7\n" // one click
                  "click 8\n"   // 2 -> 0
                  "click 9\n"   // a plain check box only notifies
                  "click 13\n"  // the auto radio clears the others of its group
                  "key Up\n"    // focus moves to 12 and checks it
                  "expect focus 12\n"
                  "click 2");
    Run(900);
    EXPECT_EQ(seen, (std::vector<UINT>{0, 0, 0, 0, 1, 0}));
    // One id for each click that really happened: "check 7" leaves no trace, while the arrow key
    // counts as a click on 12.
    EXPECT_EQ(Recorded().clicks(), (std::vector<int>{7, 8, 9, 13, 12, 2}));
}

// The clock moves in the idle hook alone, so the times of the ticks are exact.
TEST_F(DialogTest, TimerTicksWhenTheClockSaysSo) {
    LoadDialogs({{900, BasicDialog()}});
    DWORD now = 1000;
    emu::TheMachine().kernel.clock = [&] { return now; };
    // Otherwise the loop would wait for the new timer's first tick by itself, ahead of the clock
    // set here.
    user().wait_for_fresh_timers = false;
    UINT timer = 0;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            timer = SetTimer(dialog, 0, 50, nullptr);
            return TRUE;
        }
        if (message == WM_COMMAND && wParam == IDCANCEL)
            KillTimer(dialog, timer);
        return EndOnClick(dialog, message, wParam, lParam);
    };
    std::vector<std::size_t> ticks_at_idle;
    // From 1000 the hook moves the clock to 1049, 1050, 1100 and 1200. The timer of 50 ms is not
    // due at the first and ticks once after each of the others.
    DWORD steps[] = {49, 1, 50, 100};
    std::size_t step = 0;
    user().on_idle = [&] {
        // Counted before the clock moves, so a tick caused by this step shows up in the next
        // entry.
        ticks_at_idle.push_back(Recorded().of(WM_TIMER).size());
        now += steps[step++ % 4];
    };
    // Three actions that change nothing give the hook three turns ahead of the click.
    user().script("expect dialog 900\nexpect dialog 900\nexpect dialog 900\nclick 2");
    EXPECT_EQ(Run(900), IDCANCEL);
    EXPECT_NE(timer, 0u); // a window's timer asked for with id 0 still gets a usable id
    EXPECT_EQ(ticks_at_idle, (std::vector<std::size_t>{0, 0, 1, 2}));
    auto ticks = Recorded().of(WM_TIMER);
    ASSERT_EQ(ticks.size(), 3u); // at 1050, 1100 and 1200: late ticks do not pile up
    EXPECT_EQ(ticks[0].wParam, timer);
    // The handler has killed the timer on Cancel, and destroying the dialog would drop one that
    // was left.
    EXPECT_TRUE(user().timers.empty());
}

// The parameter chooses the clock: false leaves the real one, true replaces it with one that
// stands still.
class FreshTimerTest : public DialogTest, public ::testing::WithParamInterface<bool> {};

// With the clock frozen at 5000 a timer of 20 ms never falls due, so its tick has to come from the
// loop's wait for fresh timers.
TEST_P(FreshTimerTest, TicksBeforeTheUserIsAsked) {
    // A dialog that does its work in its first timer tick needs no script at all.
    LoadDialogs({{900, BasicDialog()}});
    DWORD frozen = 5000;
    if (GetParam())
        emu::TheMachine().kernel.clock = [&] { return frozen; };
    Recorded().handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            SetTimer(dialog, 1, 20, nullptr);
        if (message == WM_TIMER) {
            // Killed before the dialog ends, so the work is done in a single tick.
            KillTimer(dialog, 1);
            EndDialog(dialog, 5);
        }
        return TRUE;
    };
    EXPECT_EQ(Run(900), 5);
    EXPECT_EQ(emu::TheMachine().transcript.lines,
              (std::vector<std::string>{"dialog 900 \"Basic\"", "end 900 5"}));
}

INSTANTIATE_TEST_SUITE_P(Clocks, FreshTimerTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Replaced" : "Real"; });

// GetTickCount may lag the exact count by a scheduler tick; the timers are
// due by the exact one, so a dialog's first tick never comes early.
TEST_F(DialogTest, ATimerOnTheRealClockTicksNoEarlierThanItsInterval) {
    // Several dialogs in a row give the coarse clock several chances to be behind at the moment
    // the timer is set.
    constexpr int kDialogs = 4;
    LoadDialogs({{900, BasicDialog()}});
    DWORD set_at = 0;
    std::vector<DWORD> after; // exact ms from SetTimer to the tick, one per dialog
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            // Read before SetTimer, so the measured span covers the whole interval; read after it,
            // a correct tick could measure less than 50.
            set_at = emu::ExactTickCount();
            SetTimer(dialog, 1, 50, nullptr);
        }
        if (message == WM_TIMER) {
            after.push_back(emu::ExactTickCount() - set_at);
            KillTimer(dialog, 1);
            EndDialog(dialog, 5);
        }
        return TRUE;
    };
    for (int i = 0; i < kDialogs; ++i) {
        EXPECT_EQ(Run(900), 5);
        // The coarse count is read first, so time passing between the two reads cannot make it
        // look ahead of the exact one.
        DWORD coarse = GetTickCount(), exact = emu::ExactTickCount();
        // The unsigned difference read as signed stays right when the tick count wraps round.
        EXPECT_LE(static_cast<std::int32_t>(coarse - exact), 0); // never ahead
        EXPECT_LT(exact - coarse, 10u);
    }
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kDialogs));
    for (DWORD ms : after)
        EXPECT_GE(ms, 50u);
}

// The clock gains 10 ms whenever it is read and the timer asks for 1 ms, so it is due on every
// turn. The click must still get through.
TEST_F(DialogTest, ATimerThatIsAlwaysDueStillLetsTheUserAct) {
    LoadDialogs({{900, BasicDialog()}});
    DWORD now = 0;
    emu::TheMachine().kernel.clock = [&] { return now += 10; }; // time runs on every look
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG)
            SetTimer(dialog, 1, 1, nullptr);
        if (message == WM_TIMER)
            SetTimer(dialog, 1, 1, nullptr); // set again: still not fresh
        return EndOnClick(dialog, message, wParam, lParam);
    };
    user().script("click 2");
    EXPECT_EQ(Run(900), 2);
    // The loop's allowance of 64 ticks is used up, then the user is asked, and the click ends the
    // dialog before another tick.
    EXPECT_EQ(Recorded().of(WM_TIMER).size(), 64u);
}

// The timer belongs to the dialog underneath, yet the message box's own loop has to fire it.
TEST_F(DialogTest, TimersOfTheDialogBelowTickInANestedMessageBox) {
    LoadDialogs({{900, BasicDialog("Copy")}});
    DWORD now = 1000;
    emu::TheMachine().kernel.clock = [&] { return now; };
    UINT timer = 0;
    int inside = 0;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            timer = SetTimer(dialog, 0, 50, nullptr);
        // The counter lets the first tick alone open a box; otherwise the ticks arriving during
        // the box would stack up more of them.
        if (message == WM_TIMER && inside++ == 0) {
            MessageBox(0, "Copying failed.", "Error", MB_OK);
            // Reached after the box has closed, as MessageBox does not return before that.
            KillTimer(dialog, timer);
            EndDialog(dialog, -1);
        }
        return TRUE;
    };
    // 60 ms exceed the interval of 50, so each idle turn makes the timer due once.
    user().on_idle = [&] { now += 60; };
    user().script("expect message failed\nexpect message failed\nok");
    // The box's three script actions are preceded by one idle turn each, which makes 1 + 3 = 4.
    EXPECT_EQ(Run(900), -1);
    // The first tick, then one each time the box waited after 60 ms more.
    EXPECT_EQ(Recorded().of(WM_TIMER).size(), 4u);
    EXPECT_EQ(emu::TheMachine().transcript.lines,
              (std::vector<std::string>{"dialog 900 \"Copy\"",
                                        "message \"Error\" \"Copying failed.\"", "end 900 -1"}));
}

// The procedure sets a grey background for all kinds but returns a brush just for the dialog and
// the static. Those two must turn grey, and the buttons and the edit must stay white.
TEST_F(DialogTest, CtlColorDecidesTheColours) {
    LoadDialogs(
        {{900,
          Template("Grey", {Item{kStatic, kVisibleChild | kGroup, 102, "Hi", 10, 10, 40, 8},
                            Item{kButton, kVisibleChild | kTabStop | 3, 7, "Box", 10, 20, 40, 10},
                            Item{kEdit, kVisibleChild | kTabStop, 101, "e", 10, 30, 40, 12},
                            Item{kButton, kVisibleChild | kTabStop, 2, "Close"}})}});
    std::map<int, int> kind_of; // control id (0: the dialog) -> WM_CTLCOLOR kind
    bool dc_given = true;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message != WM_CTLCOLOR)
            return EndOnClick(dialog, message, wParam, lParam);
        const emu::Window *w = user().window(LOWORD(lParam));
        // A window without a parent is the dialog itself and is filed under 0.
        kind_of[w && w->parent ? w->id : 0] = HIWORD(lParam);
        // SetBkColor returns the colour it replaces. White each time shows that a grey set for one
        // control does not carry over to the next.
        dc_given = dc_given && SetBkColor(wParam, RGB(192, 192, 192)) == RGB(255, 255, 255);
        if (HIWORD(lParam) == CTLCOLOR_DLG || HIWORD(lParam) == CTLCOLOR_STATIC)
            return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
        return 0;
    };
    const emu::Window *text = nullptr, *box = nullptr, *edit = nullptr, *dialog = nullptr;
    // The loop paints before it runs the hook, so the canvases are already filled here.
    user().on_idle = [&] {
        text = user().top_control(102);
        box = user().top_control(7);
        edit = user().top_control(101);
        dialog = user().window(user().top());
        EXPECT_EQ(text->canvas.at(0, 0)->ch, 'H');
        EXPECT_EQ(text->canvas.at(0, 0)->background, RGB(192, 192, 192)); // SetBkColor
        // "Hi" covers cells 0 and 1; cell 5 lies beyond the text and shows the brush.
        EXPECT_EQ(text->canvas.at(5, 0)->background, RGB(192, 192, 192)); // the brush
        EXPECT_EQ(dialog->canvas.at(0, 0)->background, RGB(192, 192, 192));
        // Kinds that return no brush keep the system's colours, whatever the DC says.
        EXPECT_EQ(box->canvas.at(0, 0)->background, RGB(255, 255, 255));
        EXPECT_EQ(box->canvas.row_text(0).substr(0, 7), "[ ] Box");
        EXPECT_EQ(edit->canvas.at(0, 0)->background, RGB(255, 255, 255));
    };
    user().script("click 2");
    Run(900);
    EXPECT_TRUE(dc_given);
    EXPECT_EQ(kind_of, (std::map<int, int>{{0, CTLCOLOR_DLG},
                                           {102, CTLCOLOR_STATIC},
                                           {7, CTLCOLOR_BTN},
                                           {101, CTLCOLOR_EDIT},
                                           {2, CTLCOLOR_BTN}}));
    // The device contexts lent out for the messages must all have been given back.
    EXPECT_EQ(user().count_gdi(emu::GdiKind::Dc), 0u);
}

// A program draws over a static through GetDC, and the next turn of the loop must not paint the
// template's text back over it.
TEST_F(DialogTest, ProgressBarDrawnThroughItsDcStaysOnItsCanvas) {
    LoadDialogs(
        {{900, Template("Progress",
                        {Item{kStatic, kVisibleChild | kGroup | 1, 101, "0%", 10, 30, 80, 12},
                         Item{kButton, kVisibleChild | kTabStop, 2, "Close"}})}});
    Recorded().handle = EndOnClick;
    std::vector<std::string> rows, inverted;
    int idle = 0;
    user().on_idle = [&] {
        HWND bar = GetDlgItem(user().top(), 101);
        const emu::Canvas &canvas = user().window(bar)->canvas;
        // Recorded before the drawing below, so the first entry is the loop's own painting and the
        // second is what survived a further turn.
        rows.push_back(canvas.row_text(0));
        inverted.push_back(canvas.inverted_row(0));
        // Draws on the first idle turn alone; the second just records.
        if (idle++ != 0)
            return;
        RECT r;
        GetClientRect(bar, &r);
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{0, 0, 80, 12}));
        HDC dc = GetDC(bar);
        RECT done = r;
        // 80 * 37 / 100 is 29 in whole numbers, which covers 7 full cells of 4 units.
        done.right = static_cast<std::int16_t>(r.right * 37 / 100);
        FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
        // The returned height is that of one text row, 8 units, although the control is 12 high.
        EXPECT_EQ(DrawText(dc, "37%", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP),
                  8);
        InvertRect(dc, &done);
        EXPECT_EQ(ReleaseDC(bar, dc), 1);
    };
    // The expectation changes nothing; it is there to give the hook its second turn.
    user().script("expect dialog 900\nclick 2");
    Run(900);
    ASSERT_EQ(rows.size(), 2u);
    // Before: the template's "0%" centred in 20 cells; after: what was drawn,
    // untouched by the next turn of the loop, the first 29 pixels inverted.
    EXPECT_EQ(rows[0], std::string(9, ' ') + "0%" + std::string(9, ' '));
    EXPECT_EQ(inverted[0], std::string(20, '.'));
    // Three characters in 20 cells leave 17 over, 8 to the left and 9 to the right.
    EXPECT_EQ(rows[1], std::string(8, ' ') + "37%" + std::string(9, ' '));
    EXPECT_EQ(inverted[1], std::string(7, '#') + std::string(13, '.'));
}

// One way to close an OK box, as a script action.
struct CloseCase {
    const char *name;
    const char *action;
};

class MessageBoxTest : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

// The shared start of the script checks the box before it is closed: part of the message, the full
// text under id -1, and the focus on OK, whose id is 1. No dialog lies beneath, so no window may
// be left afterwards.
TEST_P(MessageBoxTest, AnswersOkHoweverItIsClosed) {
    user().script(std::string("expect message ello\nexpect text -1 Hello\nexpect focus 1\n") +
                  GetParam().action);
    EXPECT_EQ(MessageBox(0, "Hello", nullptr, MB_OK), IDOK);
    EXPECT_EQ(emu::TheMachine().transcript.lines,
              std::vector<std::string>{"message \"Error\" \"Hello\""});
    EXPECT_TRUE(user().windows.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBoxTest,
                         ::testing::Values(CloseCase{"Ok", "ok"}, CloseCase{"Enter", "key Enter"},
                                           CloseCase{"Escape", "key Escape"},
                                           CloseCase{"Close", "close"},
                                           CloseCase{"Click", "click 1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A Yes/No box answers the button chosen; it has no Cancel, so Escape and
// the close box leave it waiting.
TEST_F(DialogTest, YesNoMessageBoxAnswersTheButtonChosen) {
    // The arguments' type, the script to run, and the id MessageBox must return.
    struct Case {
        UINT type;
        const char *actions;
        std::int16_t answer;
    };
    // Yes is 6 and No is 7. In the third row Escape and the close box do nothing, and the
    // expectation that follows fails if either has closed the box. The last row shows that the
    // default button decides the first focus but not the answer.
    const Case cases[] = {
        {MB_YESNO, "expect focus 6\nkey Enter\n", IDYES},
        {MB_YESNO | MB_ICONQUESTION, "key Tab\nexpect focus 7\nkey Enter\n", IDNO},
        {MB_YESNO, "key Escape\nclose\nexpect message Go on\nclick 7\n", IDNO},
        {MB_YESNO | MB_DEFBUTTON2, "expect focus 7\nkey Enter\n", IDNO},
        {MB_YESNO | MB_DEFBUTTON2, "click 6\n", IDYES},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.actions);
        user().script(k.actions);
        EXPECT_EQ(MessageBox(0, "Go on?", "Question", k.type), k.answer);
        // Checked inside the loop, so that a window left by one case is not blamed on the next.
        EXPECT_TRUE(user().windows.empty());
    }
}

} // namespace
