// The edit control: the EM_* packing of Windows 3.1, scrolling, read-only,
// fonts, and the texts GetDlgItemText hands out.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/emulated/user/dialog_fixture.h"

namespace {

using namespace dialog_test;

// Checks an edit control, id 101, in a running dialog, mostly by sending it the messages a dialog
// procedure would send and partly by scripted typing, clicks and keys. Many checks run from the
// idle callback because the run returns only once the dialog has ended, and a script set up
// beforehand clicks button 2 to end it. Results are read back through messages or straight from
// the emulated window. Handlers, callbacks and scripts therefore have to be in place before the
// run starts.
constexpr std::uint32_t kBorder = 0x00800000, kMultiLine = 0x4, kVScroll = 0x00200000;

// Wraps a test body in a complete dialog run. Tests that need their own dialog procedure or script
// load and run dialog 900 themselves.
class EditTest : public DialogTest {
  protected:
    // Runs dialog 900 (BasicDialog, or a multi-line edit) and calls `body`
    // once, at its first idle moment, with the dialog's handle.
    void WithDialog(const std::function<void(HWND)> &body, bool multi_line = false) {
        // The field is 100 by 40 pixels, which at 4 by 8 pixels a cell is 25 columns by 5 rows. It
        // has no auto-scroll style, so its text wraps.
        if (multi_line)
            LoadDialogs(
                {{900,
                  Template("Text",
                           {Item{kEdit, kVisibleChild | kBorder | kTabStop | kMultiLine | kVScroll,
                                 101, "", 10, 10, 100, 40},
                            Item{kButton, kVisibleChild | kTabStop, 2, "Close"}})}});
        else
            LoadDialogs({{900, BasicDialog()}});
        Recorded().handle = EndOnClick;
        bool ran = false;
        // The flag is set after body returns, so a body that itself led to another idle call would
        // be entered again.
        user().on_idle = [&] {
            if (!ran)
                body(user().top());
            ran = true;
        };
        user().script("click 2");
        Run(900);
        // Without this, a dialog that never became idle would pass with none of the body's checks
        // made.
        EXPECT_TRUE(ran);
    }
};

// The start is in the low word and the end in the high word: 6 to 11 reads 0x000B0006.
DWORD Sel(HWND dialog) {
    return static_cast<DWORD>(SendDlgItemMessage(dialog, 101, EM_GETSEL, 0, 0));
}

TEST_F(EditTest, SelectionIsPackedStartLowEndHigh) {
    WithDialog([](HWND d) {
        SetDlgItemText(d, 101, "Hello world");
        EXPECT_EQ(Sel(d), 0u); // new text: caret at the start
        struct Case {
            WORD start, end;
            DWORD expected;
        } cases[] = {
            {6, 0xFFFF, static_cast<DWORD>(MAKELONG(6, 11))}, // 0xFFFF: to the end
            {8, 2, static_cast<DWORD>(MAKELONG(2, 8))},       // reversed: still start <= end
            {50, 60, static_cast<DWORD>(MAKELONG(11, 11))},   // clipped to the text
            {0, 0, 0},
        };
        // Each case sets both ends afresh, so none depends on the selection the one before it
        // left.
        for (const Case &c : cases) {
            SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELPARAM(c.start, c.end));
            EXPECT_EQ(Sel(d), c.expected) << c.start << "," << c.end;
        }
        // Selects "world", offsets 6 to 11, so that the replacement below overwrites it instead of
        // being inserted.
        SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELPARAM(6, 0xFFFF));
        SendDlgItemMessage(d, 101, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("there"));
        char text[32];
        EXPECT_EQ(GetDlgItemText(d, 101, text, sizeof text), 11);
        EXPECT_STREQ(text, "Hello there");
        EXPECT_EQ(Sel(d), static_cast<DWORD>(MAKELONG(11, 11)));         // caret behind the insert
        SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 3)); // start -1: deselect
        EXPECT_EQ(Sel(d), static_cast<DWORD>(MAKELONG(11, 11)));
    });
}

TEST_F(EditTest, AppendingAtTheCaretBuildsTheText) {
    // The agreement's way of filling its field: select all of the empty text, then append.
    WithDialog(
        [this](HWND d) {
            // On empty text the end 0xFFFF clamps to 0, which leaves an empty selection at the
            // start.
            SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
            // Each replacement leaves the caret behind its text with nothing selected, so the
            // parts join in order, with the caret at 5, 10 and then 15.
            for (const char *part : {"one\r\n", "two\r\n", "three"})
                SendDlgItemMessage(d, 101, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(part));
            EXPECT_EQ(user().top_control(101)->text, "one\r\ntwo\r\nthree");
            EXPECT_EQ(user().top_control(101)->first_line, 0); // 3 lines fit in 5 rows
        },
        true);
}

TEST_F(EditTest, LineScrollTakesSignedLinesInTheLowWord) {
    WithDialog(
        [this](HWND d) {
            std::string text;
            for (int i = 0; i < 40; ++i)
                text += "line " + std::to_string(i) + "\r\n";
            SetDlgItemText(d, 101, text.c_str()); // 41 lines, the last one empty
            const emu::Window *edit = user().top_control(101);
            // The cases run in order on one scroll position: 5 down, 2 back to 3, then far past
            // each end. Downwards the position stops at 40, the last of 41 lines, and upwards at
            // 0. The final case also moves 3 columns, which the check after the loop reads.
            struct Case {
                std::int16_t lines, columns;
                std::int32_t first_line;
            } cases[] = {{5, 0, 5}, {-2, 0, 3}, {-10000, 0, 0}, {10000, 0, 40}, {-10000, 3, 0}};
            for (const Case &c : cases) {
                EXPECT_EQ(
                    SendDlgItemMessage(d, 101, EM_LINESCROLL, 0, MAKELPARAM(c.lines, c.columns)),
                    TRUE);
                EXPECT_EQ(edit->first_line, c.first_line) << c.lines;
            }
            EXPECT_EQ(edit->first_column, 3);
            // EM_SETSEL with word parameter 0 scrolls the caret back into view.
            SendDlgItemMessage(d, 101, EM_LINESCROLL, 0, MAKELPARAM(20, 0));
            // The selection is already 0 to 0, so the view returns by the scroll request alone,
            // not because the selection changed.
            SendDlgItemMessage(d, 101, EM_SETSEL, 0, MAKELPARAM(0, 0));
            EXPECT_EQ(edit->first_line, 0);
            SendDlgItemMessage(d, 101, EM_LINESCROLL, 0, MAKELPARAM(20, 0));
            SendDlgItemMessage(d, 101, EM_SETSEL, 1, MAKELPARAM(0, 0)); // 1: no scrolling
            EXPECT_EQ(edit->first_line, 20);
        },
        true);
}

TEST_F(EditTest, SingleLineFieldsDoNotLineScroll) {
    WithDialog([this](HWND d) {
        // A single-line field answers FALSE and keeps its scroll position; the multi-line test
        // gets TRUE for the same message.
        EXPECT_EQ(SendDlgItemMessage(d, 101, EM_LINESCROLL, 0, MAKELPARAM(3, 0)), FALSE);
        EXPECT_EQ(user().top_control(101)->first_line, 0);
    });
}

TEST_F(EditTest, MultiLineFieldsWrapWordsAtTheirWidth) {
    WithDialog(
        [this](HWND d) {
            // 100 pixels with a scroll bar and a blank column before it: 23
            // columns of text.
            SetDlgItemText(d, 101, "aaaa bbbb cccc dddd eeee ffff\r\n\r\nx");
            // The first four words take 19 columns and a fifth would need 24, so the line breaks
            // at the blank before "eeee". That blank and the line breaks lie outside the start and
            // end of each line, which is why the pieces below come out without them.
            auto lines = emu::LayoutEdit(*user().top_control(101));
            std::vector<std::string> shown;
            for (const auto &l : lines)
                shown.push_back(user().top_control(101)->text.substr(l.start, l.end - l.start));
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"aaaa bbbb cccc dddd", "eeee ffff", "", "x"}));
        },
        true);
}

TEST_F(EditTest, ReadOnlyFieldsIgnoreTheUser) {
    LoadDialogs({{900, BasicDialog()}});
    std::vector<WORD> notes;
    // Makes the field read-only as the dialog opens and records the notification code, the high
    // word of lParam, of each command from it. Button 1 makes the field writable again and returns
    // TRUE without reaching EndOnClick, so the dialog stays open for the second half of the
    // script.
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG)
            SendDlgItemMessage(dialog, 101, EM_SETREADONLY, 1, 0);
        if (message == WM_COMMAND && wParam == 101)
            notes.push_back(HIWORD(lParam));
        if (message == WM_COMMAND && wParam == IDOK) {
            SendDlgItemMessage(dialog, 101, EM_SETREADONLY, 0, 0);
            return TRUE;
        }
        return message == WM_INITDIALOG ? FALSE : EndOnClick(dialog, message, wParam, lParam);
    };
    // The same typing is tried twice. The first must leave "abc" in place; the second comes after
    // the click on button 1 and must go in. The single 0x0300 among the codes below stands for the
    // second.
    user().script("type 101 typed\n"
                  "expect text 101 abc\n"
                  "expect focus 101\n" // a read-only field still takes the focus
                  "click 1\n"
                  "type 101 typed\t with tab\n"
                  "click 2");
    Run(900);
    // EN_SETFOCUS, EN_KILLFOCUS (click 1), EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS (click 2)
    EXPECT_EQ(notes, (std::vector<WORD>{0x0100, 0x0200, 0x0100, 0x0300, 0x0200}));
    // The last transcript line shows that button 2, not button 1, ended the dialog.
    EXPECT_EQ(emu::TheMachine().transcript.lines.back(), "end 900 2");
}

TEST_F(EditTest, TypedTextIsVerbatim) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = EndOnClick;
    std::string seen;
    // Overwritten at every idle call, so after the run it holds the text as last seen before the
    // dialog closed.
    user().on_idle = [&] { seen = user().top_control(101)->text; };
    // One blank separates the id from the text; the tab, the double blank and the trailing blank
    // after it belong to the text.
    user().script("type 101 \t two  blanks \nclick 2");
    Run(900);
    EXPECT_EQ(seen, "\t two  blanks ");
}

TEST_F(EditTest, FontsComeAndGo) {
    WithDialog([this](HWND d) {
        const emu::Window *edit = user().top_control(101);
        EXPECT_NE(edit->font, 0); // the template's font
        LOGFONT lf{};
        lf.lfHeight = -11;
        std::strcpy(lf.lfFaceName, "Times New Roman");
        HFONT font = CreateFontIndirect(&lf);
        ASSERT_NE(font, 0);
        SendDlgItemMessage(d, 101, WM_SETFONT, font, 0);
        EXPECT_EQ(edit->font, font);
        EXPECT_STREQ(user().gdi_object(font, emu::GdiKind::Font)->font.lfFaceName,
                     "Times New Roman");
        // Gives the control another font before the old one is deleted, so it is not left with a
        // handle to a deleted object.
        SendDlgItemMessage(d, 101, WM_SETFONT, GetStockObject(SYSTEM_FONT), 0);
        EXPECT_EQ(DeleteObject(font), TRUE);
        // The second deletion fails because the handle no longer names an object, unlike the stock
        // font below, which reports success and remains.
        EXPECT_EQ(DeleteObject(font), FALSE);
        EXPECT_EQ(DeleteObject(GetStockObject(SYSTEM_FONT)), TRUE); // stock objects stay
        EXPECT_NE(user().gdi_object(GetStockObject(SYSTEM_FONT), emu::GdiKind::Font), nullptr);
        // Counts creations from here: the first succeeds, the second returns 0 and the third
        // succeeds again, so the failure happens once.
        user().fail_font_after = 2;
        HFONT first = CreateFontIndirect(&lf);
        EXPECT_NE(first, 0);
        EXPECT_EQ(CreateFontIndirect(&lf), 0);
        EXPECT_NE(CreateFontIndirect(&lf), 0);
    });
}

TEST_F(EditTest, GetDlgItemTextNeverWritesPastItsBuffer) {
    WithDialog([](HWND d) {
        SetDlgItemText(d, 101, "Hello");
        // Filled with non-zero bytes, so the terminator has to come from the call. A size of 4
        // leaves room for 3 characters and the terminator.
        char small[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(GetDlgItemText(d, 101, small, 4), 3);
        EXPECT_STREQ(small, "Hel");
        // With size 0 not even a terminator may be written, so the byte has to keep its value.
        char none[1] = {'x'};
        EXPECT_EQ(GetDlgItemText(d, 101, none, 0), 0);
        EXPECT_EQ(none[0], 'x');
        // An unknown control id must still empty the buffer, so the caller does not read old
        // contents as the answer.
        char missing[8] = "junk";
        EXPECT_EQ(GetDlgItemText(d, 555, missing, 8), 0);
        EXPECT_STREQ(missing, "");
    });
}

TEST_F(EditTest, ASelectionTheProcedureUndoesDoesNotStay) {
    // A procedure that collapses any selection on every message it gets sees
    // the user's selection at once: the dialog manager sends messages after it.
    LoadDialogs({{900, BasicDialog()}});
    // Resets the selection only when its ends differ, so a message that finds nothing selected
    // sends no further EM_SETSEL.
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        DWORD sel = static_cast<DWORD>(SendDlgItemMessage(dialog, 101, EM_GETSEL, 0, 0));
        if (LOWORD(sel) != HIWORD(sel))
            SendDlgItemMessage(dialog, 101, EM_SETSEL, 0, MAKELPARAM(0, 0));
        return EndOnClick(dialog, message, wParam, lParam);
    };
    std::vector<DWORD> seen;
    // Records the selection at each idle call. Five zeros are expected for the five script steps;
    // a selection from 1 to 3 that survived would read 0x00030001.
    user().on_idle = [&] { seen.push_back(Sel(user().top())); };
    user().script("select 101 1 3\nkey Tab\nkey Tab\nkey Tab\nclick 2");
    Run(900);
    EXPECT_EQ(seen, (std::vector<DWORD>{0, 0, 0, 0, 0}));
}

} // namespace
