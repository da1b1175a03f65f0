// What a person at a terminal does to a dialog: Tab and Shift+Tab, the
// arrows in groups and in edits, the editing keys, Page Up and Down, typing,
// mouse clicks and the wheel.
#include <gtest/gtest.h>

#include "platform/emulated/user/player_fixture.h"

namespace {

using namespace dialog_test;
using emu::Key;

constexpr std::uint32_t kAutoRadio = 9, kAutoCheck = 3, kMultiLine = 0x0004, kVScroll = 0x00200000;
constexpr std::uint32_t kBorder = 0x00800000, kDisabled = 0x08000000;
constexpr WORD kEnChange = 0x0300;

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

// Ends the dialog on button 1 or Cancel; every other click only notifies.
BOOL EndOnOneOrCancel(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(lParam) == 0 && (wParam == 1 || wParam == IDCANCEL)) {
        EndDialog(dialog, static_cast<std::int16_t>(wParam));
        return TRUE;
    }
    return FALSE;
}

std::size_t Changes() {
    std::size_t n = 0;
    for (const Message &m : Recorded().of(WM_COMMAND))
        n += HIWORD(m.lParam) == kEnChange;
    return n;
}

TEST_F(PlayerTest, TabAndShiftTabWalkTheTabStopsBothWays) {
    LoadDialogs({{900, BasicDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    std::vector<int> focus;
    auto look = [&] { focus.push_back(FocusId()); };
    for (Key k : {Key::Tab, Key::Tab, Key::Tab, Key::ShiftTab, Key::ShiftTab, Key::ShiftTab})
        Do(look, KeyPress(k));
    Do(look, KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
    EXPECT_EQ(focus, (std::vector<int>{101, 1, 2, 101, 2, 1, 101}));
}

TEST_F(PlayerTest, ArrowsWalkARadioGroupRoundAndRound) {
    LoadDialogs(
        {{900, Template("Radio", {Item{kButton, kVisibleChild | kGroup | kTabStop | kAutoRadio, 150,
                                       "One", 10, 10},
                                  Item{kButton, kVisibleChild | kAutoRadio, 151, "Two", 10, 20},
                                  Item{kButton, kVisibleChild | kAutoRadio, 152, "Three", 10, 30},
                                  Item{kButton, kVisibleChild | kGroup | kTabStop | 1, 1, "OK", 10,
                                       50, 40, 14}})}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            CheckDlgButton(dialog, 150, 1);
            SetFocus(GetDlgItem(dialog, 150));
            return FALSE;
        }
        return EndOnOneOrCancel(dialog, message, wParam, lParam);
    };
    std::vector<int> checked;
    auto look = [&] {
        for (int id = 150; id <= 152; ++id)
            if (IsDlgButtonChecked(Top().handle, static_cast<std::int16_t>(id)))
                checked.push_back(id);
        EXPECT_EQ(FocusId(), checked.back());
    };
    for (Key k : {Key::Right, Key::Right, Key::Right, Key::Left, Key::Up, Key::Down})
        Do(look, KeyPress(k));
    Do(look, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
    EXPECT_EQ(checked, (std::vector<int>{150, 151, 152, 150, 152, 151, 152}));
}

TEST_F(PlayerTest, ASingleLineFieldScrollsSidewaysToItsCaret) {
    LoadDialogs({{900, BasicDialog()}}); // edit 101: 100 units, 25 cells
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnOneOrCancel(dialog, message, wParam, lParam);
    };
    const std::string path = "C:\\A\\LONG\\PATH\\FOR\\VIEWLARK\\XY"; // 30 characters
    auto shown = [&] { return Control(101).canvas.row_text(0); };
    auto caret = [&] { return emu::EditCaretCell(Control(101)); };
    Do(Typed(path));
    Do(
        [&] {
            // The caret in the last cell, the text before it scrolled into view.
            EXPECT_EQ(shown(), path.substr(6) + " ");
            EXPECT_EQ(caret(), (std::pair{24, 0}));
        },
        KeyPress(Key::Home));
    Do(
        [&] {
            EXPECT_EQ(shown(), path.substr(0, 25));
            EXPECT_EQ(caret(), (std::pair{0, 0}));
        },
        KeyPress(Key::End));
    Do([&] { EXPECT_EQ(caret(), (std::pair{24, 0})); }, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
}

struct EditStep {
    emu::Action action;
    const char *text;
    int caret;
};

TEST_F(PlayerTest, EditingKeysEditTheFocusedField) {
    LoadDialogs({{900, BasicDialog()}}); // edit 101 holds "abc", selected when it gets the focus
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnOneOrCancel(dialog, message, wParam, lParam);
    };
    const std::vector<EditStep> steps = {
        {KeyPress(Key::Right), "abc", 3}, // a selection collapses to the end the arrow points to
        {Typed("x"), "abcx", 4},
        {KeyPress(Key::Home), "abcx", 0},
        {KeyPress(Key::Delete), "bcx", 0},
        {KeyPress(Key::Backspace), "bcx", 0}, // nothing before the caret
        {KeyPress(Key::End), "bcx", 3},
        {KeyPress(Key::Backspace), "bc", 2},
        {KeyPress(Key::Left), "bc", 1},
        {Typed("Q\t\x01R"), "bQRc", 3}, // control characters are not typed
        {KeyPress(Key::Space), "bQR c", 4},
        {KeyPress(Key::Up), "bQR c", 3}, // a single line takes Up as Left
        {KeyPress(Key::Delete), "bQRc", 3},
        {KeyPress(Key::End), "bQRc", 4},
        {KeyPress(Key::Delete), "bQRc", 4}, // nothing after it
    };
    std::size_t i = 0;
    auto look = [&] {
        if (i > 0) {
            const emu::Window &edit = Control(101);
            EXPECT_EQ(edit.text, steps[i - 1].text) << "after step " << i;
            EXPECT_EQ(edit.caret, steps[i - 1].caret) << "after step " << i;
            EXPECT_EQ(edit.sel_start, edit.sel_end) << "after step " << i;
        }
        ++i;
    };
    for (const EditStep &s : steps)
        Do(look, s.action);
    Do(look, KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
    EXPECT_EQ(i, steps.size() + 1);
    EXPECT_EQ(Changes(), 6u); // x, Delete, Backspace, QR, Space, Delete; the rest changed nothing
}

TEST_F(PlayerTest, ALineBreakIsOneKeyAndReadOnlyTextStaysPut) {
    LoadDialogs(
        {{900, Template("Multi",
                        {Item{kEdit, kVisibleChild | kBorder | kTabStop | kMultiLine, 101, "", 10,
                              10, 100, 40},
                         Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 60, 40, 14}})}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            SetDlgItemText(dialog, 101, "ab\r\ncd");
            SetFocus(GetDlgItem(dialog, 101));
            SendDlgItemMessage(dialog, 101, EM_SETSEL, 0, MAKELONG(4, 4));
            return FALSE;
        }
        return EndOnOneOrCancel(dialog, message, wParam, lParam);
    };
    Do(KeyPress(Key::Backspace));
    Do([&] { EXPECT_EQ(Control(101).text, "abcd"); }, Typed("\r\n"));
    Do([&] { EXPECT_EQ(Control(101).text, "abcd"); }, KeyPress(Key::Left));
    Do(
        [&] {
            SetDlgItemText(Top().handle, 101, "ab\r\ncd");
            SendDlgItemMessage(Top().handle, 101, EM_SETSEL, 0, MAKELONG(2, 2));
        },
        KeyPress(Key::Delete));
    Do(
        [&] {
            EXPECT_EQ(Control(101).text, "abcd");
            SendDlgItemMessage(Top().handle, 101, EM_SETREADONLY, 1, 0);
        },
        Typed("x"));
    Do(KeyPress(Key::Backspace));
    Do(KeyPress(Key::Space));
    Do(KeyPress(Key::Home)); // the caret still moves
    Do(
        [&] {
            EXPECT_EQ(Control(101).text, "abcd");
            EXPECT_EQ(Control(101).caret, 0);
        },
        KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
    EXPECT_EQ(Changes(), 2u);
}

class PagingTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // 100 x 40 units: 25 columns, the last the scroll bar, and 5 rows.
        LoadDialogs(
            {{900, Template("Pages",
                            {Item{kEdit, kVisibleChild | kBorder | kTabStop | kMultiLine | kVScroll,
                                  101, "", 10, 10, 100, 40},
                             Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 60, 40, 14},
                             Item{kStatic, kVisibleChild | kGroup, 102, "Note", 60, 60, 40, 8},
                             Item{kButton, kVisibleChild | kTabStop | kDisabled, 3, "Off", 120, 60,
                                  40, 14}})}});
        Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                SetDlgItemText(dialog, 101, Lines(20).c_str());
                SetFocus(GetDlgItem(dialog, 101));
                return FALSE;
            }
            return EndOnOneOrCancel(dialog, message, wParam, lParam);
        };
    }
    // The view's first line and the caret's line, as a pair.
    std::pair<int, int> View() {
        emu::Window &edit = Control(101);
        auto lines = emu::LayoutEdit(edit);
        int caret = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].start <= edit.caret)
                caret = static_cast<int>(i);
        return {edit.first_line, caret};
    }
};

TEST_F(PagingTest, PageKeysMoveTheViewAndTheCaretAPage) {
    std::vector<std::pair<int, int>> seen;
    std::vector<int> thumbs; // the scroll bar's thumb: rows 1 to 3 between the arrows
    auto look = [&] {
        seen.push_back(View());
        const emu::Canvas &c = Control(101).canvas;
        for (int row = 0; row < c.rows; ++row)
            if (c.at(c.columns - 1, row)->glyph == emu::Glyph::Block)
                thumbs.push_back(row);
    };
    for (Key k :
         {Key::PageDown, Key::PageDown, Key::PageDown, Key::PageDown, Key::PageDown, Key::PageUp})
        Do(look, KeyPress(k));
    Do(look, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
    // A page keeps one line of the last view; the view stops where the last line is at the bottom.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {0, 0}, {4, 4}, {8, 8}, {12, 12}, {15, 16}, {15, 19}, {11, 15}}));
    // At the top of its track only at the first line, at the bottom with the last line shown.
    EXPECT_EQ(thumbs, (std::vector<int>{1, 1, 2, 2, 3, 3, 2}));
}

TEST_F(PagingTest, TheMouseClicksButtonsPlacesTheCaretAndScrolls) {
    // Cells are 4 x 8 units; a click names the centre of its cell.
    auto at = [](int column, int row) { return MouseAt(10 + 4 * column + 2, 10 + 8 * row + 4); };
    std::vector<std::pair<int, int>> seen;
    auto look = [&] { seen.push_back(View()); };
    Do(look, at(24, 4)); // the down arrow: a line
    Do(look, at(24, 3)); // the track below the thumb: a page
    Do(look, at(24, 3));
    Do(look, at(24, 3));
    Do(look, at(24, 1));           // the thumb is lower now: a page back
    Do(look, at(24, 0));           // the up arrow
    Do(look, MouseAt(50, 30, -3)); // the wheel, towards the top
    Do(look, at(3, 1));            // the text: the caret goes before the character clicked
    Do(
        [&] {
            look();
            EXPECT_EQ(Control(101).caret, 6 * 8 + 3); // lines 0 to 5 before it, then "lin"
            EXPECT_EQ(FocusId(), 101);
        },
        MouseAt(62, 64)); // the static: nothing
    Do(MouseAt(122, 64)); // the disabled button: nothing
    Do(MouseAt(12, 64));  // OK
    EXPECT_EQ(Run(900), 1);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {0, 0}, {1, 0}, {5, 0}, {9, 0}, {13, 0}, {9, 0}, {8, 0}, {5, 0}, {5, 6}}));
    EXPECT_EQ(Recorded().clicks(), std::vector<int>{1});
}

TEST_F(PlayerTest, AClickOnACheckBoxTogglesItAndOnAFieldKeepsItsText) {
    LoadDialogs({{900, Template("Click", {Item{kButton, kVisibleChild | kTabStop | kAutoCheck, 103,
                                               ".GIF", 10, 10, 30, 10},
                                          Item{kEdit, kVisibleChild | kBorder | kTabStop | 0x80,
                                               101, "hello world", 10, 30, 100, 12},
                                          Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10,
                                               60, 40, 14}})}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG)
            CheckDlgButton(dialog, 103, 1);
        return message == WM_INITDIALOG || EndOnOneOrCancel(dialog, message, wParam, lParam);
    };
    Do([&] { EXPECT_EQ(Control(101).sel_end, 0); }, MouseAt(14, 14));
    Do([&] { EXPECT_EQ(IsDlgButtonChecked(Top().handle, 103), 0u); }, MouseAt(10 + 4 * 6 + 2, 34));
    Do(
        [&] {
            // Focused by the click, not by the dialog manager: nothing is selected.
            const emu::Window &edit = Control(101);
            EXPECT_EQ(FocusId(), 101);
            EXPECT_EQ(edit.caret, 6); // before the 'w' clicked
            EXPECT_EQ(edit.sel_start, edit.sel_end);
        },
        Typed("big "));
    Do([&] { EXPECT_EQ(Control(101).text, "hello big world"); }, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
    EXPECT_EQ(Recorded().clicks(), (std::vector<int>{103, 1}));
}

} // namespace
