// How the windows look on a terminal: the controls as painted (the icon,
// check marks, the default button, the focus, frames around fields), the
// dialogs laid out on the screen (centred in their frames, message boxes
// over them, widened to their texts, a notice when the screen is too small),
// where the mouse lands, and drawing through a device context reaching the
// screen while the dialog dispatches nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/emulated/user/player_fixture.h"
#include "platform/emulated/user/screen.h"

namespace {

using namespace dialog_test;
using emu::Key;
using Part = emu::ScreenCell::Part;

constexpr std::uint32_t kAutoCheck = 3, kMultiLine = 0x0004, kBorder = 0x00800000;
constexpr std::uint32_t kIcon = 3, kCentre = 1;
constexpr const char *kHelp = "Tab to move";

std::string Row(const emu::Canvas &c, int row) {
    return c.row_text(row);
}

// A 100 x 40 dialog: a text, an OK button (the default) and a Cancel button.
std::vector<std::byte> SmallDialog() {
    return Template("Hello dialog",
                    {Item{kStatic, kVisibleChild | kGroup, -1, "Hi there", 10, 10, 80, 8},
                     Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 24, 40, 14},
                     Item{kButton, kVisibleChild | kTabStop, 2, "Cancel", 54, 24, 40, 14}},
                    kDialogStyle, 100, 40);
}

TEST_F(PlayerTest, ControlsLookLikeWhatTheyAre) {
    LoadDialogs(
        {{900,
          Template(
              "Look",
              {Item{kStatic, kVisibleChild | kIcon, -1, "", 10, 10, 32, 32, 100},
               Item{kButton, kVisibleChild | kTabStop | kAutoCheck, 103, ".GIF", 50, 10, 30, 10},
               Item{kButton, kVisibleChild | kTabStop | kAutoCheck, 104, ".JPG", 90, 10, 60, 10},
               Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 50, 40, 14},
               Item{kButton, kVisibleChild | kTabStop, 2, "Cancel", 60, 50, 40, 14}})}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG)
            CheckDlgButton(dialog, 103, 1);
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    // The focus starts on .GIF; the default is OK until a push button has the focus.
    auto marks = [&] {
        return Row(Control(1).canvas, 0).substr(0, 1) + Row(Control(2).canvas, 0).substr(0, 1);
    };
    Do(
        [&] {
            // The icon is a picture of 4 x 2 cells, about the size of 32 x 32
            // screen pixels, and leaves the rest of its control blank.
            EXPECT_EQ(Row(Control(-1).canvas, 0).substr(0, 5), "[v*] ");
            EXPECT_EQ(Row(Control(-1).canvas, 1).substr(0, 5), "[~~] ");
            // A mark and its label share 7 cells without the blank; 15 cells keep it.
            EXPECT_EQ(Row(Control(103).canvas, 0), "[x].GIF");
            EXPECT_EQ(Row(Control(104).canvas, 0).substr(0, 8), "[ ] .JPG");
            const emu::Canvas &gif = Control(103).canvas;
            EXPECT_FALSE(gif.at(2, 0)->focus);
            EXPECT_TRUE(gif.at(3, 0)->focus); // the label, inside the focus rectangle
            EXPECT_EQ(marks(), "<[");
        },
        KeyPress(Key::Tab));
    Do([&] { EXPECT_EQ(marks(), "<["); }, KeyPress(Key::Tab));
    Do(
        [&] {
            EXPECT_EQ(FocusId(), 1);
            EXPECT_TRUE(Control(1).canvas.at(4, 0)->focus);
            EXPECT_FALSE(Control(1).canvas.at(0, 0)->focus);
        },
        KeyPress(Key::Tab));
    Do([&] { EXPECT_EQ(marks(), "[<"); }, KeyPress(Key::Tab));    // Cancel is the default now
    Do([&] { EXPECT_EQ(marks(), "<["); }, KeyPress(Key::Escape)); // back on .GIF: OK again
    EXPECT_EQ(Run(900), IDCANCEL);
}

TEST_F(PlayerTest, ABorderedFieldIsFramedWhereThereIsRoom) {
    LoadDialogs(
        {{900, Template("Frame",
                        {Item{kEdit, kVisibleChild | kBorder | kTabStop | kMultiLine, 101, "", 10,
                              10, 80, 20},
                         Item{kEdit, kVisibleChild | kBorder | kTabStop | kMultiLine, 102, "", 10,
                              50, 80, 20},
                         Item{kStatic, kVisibleChild | kGroup, -1, "close by", 90, 50, 40, 8},
                         Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 90, 40, 14}},
                        kDialogStyle, 150, 110)}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(
        [&] {
            // Field 101 takes cells 3-22 x 1-2 of the dialog; its frame goes round them.
            const emu::Canvas &d = Top().canvas;
            EXPECT_EQ(Row(d, 0).substr(2, 22), "+" + std::string(20, '-') + "+");
            EXPECT_EQ(d.at(2, 0)->glyph, emu::Glyph::TopLeft);
            EXPECT_EQ(d.at(2, 1)->glyph, emu::Glyph::VLine);
            EXPECT_EQ(Row(d, 3).substr(2, 22), "+" + std::string(20, '-') + "+");
            // A text right beside field 102 leaves it without one.
            EXPECT_EQ(d.at(2, 5)->glyph, emu::Glyph::None);
            EXPECT_EQ(d.at(2, 6)->glyph, emu::Glyph::None);
        },
        KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
}

TEST_F(PlayerTest, DialogsAreCentredInAFrameWithTheirCaption) {
    LoadDialogs({{900, SmallDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(
        [&] {
            // 25 x 5 cells in a frame of 27 x 7, centred in the 19 rows above the help line.
            emu::Screen s = emu::ComposeScreen(user(), 60, 20, kHelp);
            ASSERT_FALSE(s.too_small);
            ASSERT_EQ(s.placed.size(), 1u);
            const emu::PlacedWindow &p = s.placed[0];
            EXPECT_EQ((std::vector<int>{p.left, p.top, p.columns, p.rows}),
                      (std::vector<int>{16, 6, 27, 7}));
            EXPECT_EQ(s.row_text(6).substr(16, 27), "+[-]     Hello dialog     +");
            EXPECT_EQ(s.at(17, 6)->part, Part::ActiveTitle);
            EXPECT_EQ(s.row_text(8).substr(16, 27), "|   Hi there              |");
            EXPECT_EQ(s.row_text(10).substr(16, 27), "|   <   OK   > [ Cancel ] |");
            EXPECT_EQ(s.row_text(12).substr(16, 27), "+" + std::string(25, '-') + "+");
            EXPECT_EQ(s.at(16, 12)->glyph, emu::Glyph::BottomLeft);
            EXPECT_EQ(s.row_text(19).substr(0, 12), " Tab to move");
            EXPECT_EQ(s.at(0, 19)->part, Part::HelpLine);
            EXPECT_EQ(s.at(0, 0)->part, Part::Desktop);
            // With no row to spare the help line takes the place of the bottom edge.
            emu::Screen exact = emu::ComposeScreen(user(), 27, 7, kHelp);
            EXPECT_FALSE(exact.too_small);
            EXPECT_EQ(exact.row_text(0).substr(0, 4), "+[-]");
            EXPECT_EQ(exact.row_text(5), "|" + std::string(25, ' ') + "|");
            EXPECT_EQ(exact.row_text(6), " Tab to move" + std::string(15, ' '));
            EXPECT_EQ(exact.at(0, 6)->part, Part::HelpLine);
            // Items that do not fit are left off whole.
            emu::Screen narrow =
                emu::ComposeScreen(user(), 27, 7, "Tab move  Esc cancel  F4 close");
            EXPECT_EQ(narrow.row_text(6), " Tab move  Esc cancel" + std::string(6, ' '));
        },
        KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
}

TEST_F(PlayerTest, AMessageBoxIsCentredOverItsDialog) {
    LoadDialogs(
        {{900, Template("Owner",
                        {Item{kButton, kVisibleChild | kTabStop, 5, "Ask", 10, 10, 40, 14},
                         Item{kButton, kVisibleChild | kTabStop, 2, "Cancel", 60, 10, 40, 14}},
                        kDialogStyle, 200, 100)}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND && wParam == 5) {
            MessageBox(dialog, "Something happened", "Note", MB_OK);
            return TRUE;
        }
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(KeyPress(Key::Space)); // the focus is on "Ask"
    Do(
        [&] {
            emu::Screen s = emu::ComposeScreen(user(), 100, 40, kHelp);
            ASSERT_EQ(s.placed.size(), 2u);
            const emu::PlacedWindow &d = s.placed[0], &box = s.placed[1];
            EXPECT_LE(std::abs((box.left * 2 + box.columns) - (d.left * 2 + d.columns)), 1);
            EXPECT_LE(std::abs((box.top * 2 + box.rows) - (d.top * 2 + d.rows)), 1);
            EXPECT_EQ(s.at(d.left + 1, d.top)->part, Part::InactiveTitle);
            EXPECT_EQ(s.at(box.left + 1, box.top)->part, Part::ActiveTitle);
            EXPECT_NE(s.row_text(box.top).find("Note"), std::string::npos);
            EXPECT_NE(s.row_text(box.client_top + 1).find("Something happened"), std::string::npos);
        },
        KeyPress(Key::Enter));
    Do([&] { EXPECT_FALSE(Top().message_box); }, KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
}

TEST_F(PlayerTest, TooSmallAScreenGetsANoticeAndNoClicks) {
    LoadDialogs({{900, SmallDialog()}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(
        [&] {
            emu::Screen s = emu::ComposeScreen(user(), 26, 20, kHelp);
            EXPECT_TRUE(s.too_small);
            EXPECT_TRUE(s.placed.empty());
            EXPECT_FALSE(emu::MouseAction(s, 13, 10));
            // The keys that still act on the dialog, on the last row.
            EXPECT_EQ(s.row_text(19), " " + std::string(emu::kNoticeHelp) + "     ");
            EXPECT_EQ(s.at(0, 19)->part, Part::HelpLine);
            EXPECT_EQ(s.text().find(kHelp), std::string::npos);
            emu::Screen low = emu::ComposeScreen(user(), 100, 6, kHelp);
            EXPECT_TRUE(low.too_small);
            EXPECT_NE(low.text().find("is 100 x 6 characters"), std::string::npos) << low.text();
            EXPECT_NE(low.text().find("needs 27 x 7"), std::string::npos) << low.text();
            EXPECT_NE(low.text().find("larger"), std::string::npos) << low.text();
        },
        KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
}

TEST_F(PlayerTest, AWindowWidensToTheTextsItShowsInItsOwnColour) {
    // Templates count on the dialog font's narrow letters: at one cell a
    // character their lines run on past the dialog, which then grows and
    // keeps a blank before its frame. The cells it grew by take the colour
    // the dialog asked for, like the rest of it.
    const std::string line(40, 'w');
    LoadDialogs(
        {{900, Template("Wide",
                        {Item{kStatic, kVisibleChild | kGroup, 102, line, 10, 10, 400, 15},
                         Item{kButton, kVisibleChild | kTabStop | 1, 1, "OK", 10, 30, 40, 14}},
                        kDialogStyle, 100, 50)}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_CTLCOLOR && HIWORD(lParam) != CTLCOLOR_BTN) {
            SetBkColor(wParam, RGB(192, 192, 192));
            return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
        }
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(
        [&] {
            EXPECT_EQ(Top().canvas.columns, 3 + 40 + 1);
            emu::Screen s = emu::ComposeScreen(user(), 80, 20, kHelp);
            const emu::PlacedWindow &p = s.placed[0];
            EXPECT_EQ(p.columns, 46);
            EXPECT_EQ(s.row_text(p.client_top + 1).substr(p.client_left + 3, 42), line + " |");
            std::string white;
            for (int row = p.client_top; row < p.client_top + p.rows - 2; ++row)
                for (int column = p.client_left; column < p.client_left + p.columns - 2; ++column)
                    if (s.at(column, row)->background != RGB(192, 192, 192))
                        white += " (" + std::to_string(column - p.client_left) + "," +
                                 std::to_string(row - p.client_top) + ")";
            // The button's face is grey too; nothing else in the client area asked for white.
            EXPECT_EQ(white, "");
            SetDlgItemText(Top().handle, 102, "short");
        },
        KeyPress(Key::Tab));
    // Back to the template's width, never narrower.
    Do([&] { EXPECT_EQ(Top().canvas.columns, 25); }, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
}

TEST_F(PlayerTest, ControlsUnderAWidenedFieldKeepTheirPlacesToItsEdges) {
    // Like the agreement: a box across the template under a text that
    // widens the dialog, buttons under it at the left, in the middle and at
    // the right. The box widens; the right one keeps its distance from the
    // right edge, the middle one moves half as far, the left one stays.
    const std::string line(40, 'w');
    LoadDialogs(
        {{900, Template("Wide",
                        {Item{kStatic, kVisibleChild | kGroup, 102, line, 10, 10, 400, 15},
                         Item{kEdit, kVisibleChild | kBorder | kMultiLine, 101, "", 10, 20, 80, 20},
                         Item{kButton, kVisibleChild | kTabStop | 1, 1, "A", 10, 44, 20, 14},
                         Item{kButton, kVisibleChild | kTabStop, 3, "B", 40, 44, 20, 14},
                         Item{kButton, kVisibleChild | kTabStop, 2, "C", 70, 44, 20, 14}},
                        kDialogStyle, 100, 60)}});
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    constexpr int kWider = 4 * (44 - 25); // 44 columns for the text, 25 in the template
    auto places = [&] {
        return std::vector<int>{Control(101).cx, Control(1).x, Control(3).x, Control(2).x};
    };
    Do(
        [&] {
            EXPECT_EQ(Top().canvas.columns, 44);
            EXPECT_EQ(places(), (std::vector<int>{80 + kWider, 10, 40 + 36, 70 + kWider}));
            // A hidden button: the ones left on its row are centred instead.
            ShowWindow(GetDlgItem(Top().handle, 3), SW_HIDE);
        },
        KeyPress(Key::Tab));
    Do(
        [&] {
            int shift = (44 * 4 - 80) / 2 - 10;
            EXPECT_EQ(Control(1).x, 10 + shift);
            EXPECT_EQ(Control(2).x, 70 + shift);
            ShowWindow(GetDlgItem(Top().handle, 3), SW_SHOWNORMAL);
            SetDlgItemText(Top().handle, 102, "short");
        },
        KeyPress(Key::Tab));
    // Back to the template's width: everything back in its place.
    Do([&] { EXPECT_EQ(places(), (std::vector<int>{80, 10, 40, 70})); }, KeyPress(Key::Enter));
    EXPECT_EQ(Run(900), 1);
}

TEST_F(PlayerTest, TheCaretIsTheCursorAndTheMouseLandsInDialogUnits) {
    LoadDialogs({{900, BasicDialog()}}); // edit 101 "abc" at 10,20: cells 3 on, row 3
    Recorded().handle = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        return message == WM_INITDIALOG || EndOnClick(dialog, message, wParam, lParam);
    };
    Do(
        [&] {
            emu::Screen s = emu::ComposeScreen(user(), 100, 30, kHelp);
            const emu::PlacedWindow &p = s.placed[0];
            ASSERT_TRUE(s.cursor);
            EXPECT_EQ(*s.cursor, (std::pair{p.client_left + 3 + 3, p.client_top + 3}));
            EXPECT_EQ(s.at(p.client_left + 3, p.client_top + 3)->part, Part::Field);
            EXPECT_TRUE(s.at(p.client_left + 3, p.client_top + 3)->inverted); // selected

            auto click = emu::MouseAction(s, p.client_left + 3, p.client_top + 3);
            ASSERT_TRUE(click);
            EXPECT_EQ(click->verb, emu::Action::Verb::Point);
            EXPECT_EQ((std::pair{click->x, click->y}),
                      (std::pair<std::int16_t, std::int16_t>{14, 28}));
            auto wheel = emu::MouseAction(s, p.client_left, p.client_top, 3);
            ASSERT_TRUE(wheel);
            EXPECT_EQ(wheel->verb, emu::Action::Verb::Wheel);
            EXPECT_EQ(wheel->id, 3);
            auto menu = emu::MouseAction(s, p.left + 2, p.top);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->verb, emu::Action::Verb::Close);
            EXPECT_FALSE(emu::MouseAction(s, p.left + 10, p.top)); // the caption
            EXPECT_FALSE(emu::MouseAction(s, p.left, p.top + 2));  // the frame
            EXPECT_FALSE(emu::MouseAction(s, 0, 0));               // the desktop
        },
        KeyPress(Key::Home));
    Do(
        [&] {
            emu::Screen s = emu::ComposeScreen(user(), 100, 30, kHelp);
            EXPECT_EQ(s.cursor->first, s.placed[0].client_left + 3);
        },
        KeyPress(Key::Tab));
    Do([&] { EXPECT_FALSE(emu::ComposeScreen(user(), 100, 30, kHelp).cursor); }, // a button
       KeyPress(Key::Escape));
    EXPECT_EQ(Run(900), IDCANCEL);
}

TEST_F(PlayerTest, DrawingOutsidePaintingIsShownAtReleaseDC) {
    // Like the copy: all the work in one timer message, which dispatches
    // nothing; each ReleaseDC must put what was drawn on the screen.
    LoadDialogs({{900, Template("Copy",
                                {Item{kStatic, kVisibleChild | kGroup | kCentre, 101, "0%", 10, 30,
                                      80, 12}},
                                kDialogStyle, 100, 55)}});
    DWORD now = 1000;
    emu::TheMachine().kernel.clock = [&] { return now; };
    bool in_timer = false;
    Recorded().handle = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            SetTimer(dialog, 1, 50, nullptr);
        if (message != WM_TIMER)
            return message == WM_INITDIALOG;
        KillTimer(dialog, 1);
        in_timer = true;
        HWND bar = GetDlgItem(dialog, 101);
        RECT r;
        GetClientRect(bar, &r);
        for (int percent : {25, 50, 75}) {
            HDC dc = GetDC(bar);
            RECT done = r;
            done.right = static_cast<std::int16_t>(r.right * percent / 100);
            FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
            std::string text = std::to_string(percent) + "%";
            DrawText(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
            InvertRect(dc, &done);
            ReleaseDC(bar, dc);
        }
        in_timer = false;
        EndDialog(dialog, 7);
        return TRUE;
    };
    std::vector<std::string> shown_in_timer;
    int shown_before = 0;
    player_->on_show = [&] {
        const emu::Canvas &bar = Control(101).canvas;
        if (in_timer)
            shown_in_timer.push_back(bar.text() + " " + bar.inverted_row(0));
        else
            ++shown_before;
    };
    EXPECT_EQ(Run(900), 7);
    EXPECT_GE(shown_before, 1); // the dialog was on the screen before its first tick
    EXPECT_EQ(shown_in_timer, (std::vector<std::string>{
                                  "        25% " + std::string(5, '#') + std::string(15, '.'),
                                  "        50% " + std::string(10, '#') + std::string(10, '.'),
                                  "        75% " + std::string(15, '#') + std::string(5, '.')}));
}

} // namespace
