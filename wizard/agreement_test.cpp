// agreement_test.cpp -- dialog 210: the licence text, its font and the
// selection that never stays.
#include "resources/resource.h"
#include "startup/test_hooks.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

// Runs the agreement's dialog procedure on the emulated machine with scripted input and checks the
// text, the selection, the font and the result. Script queues the user's steps, Run shows the
// dialog and returns what EndDialog was given, and the fixture records a copy of the windows at
// each wait. The font is deleted before the dialog ends, so what concerns the live font is checked
// in idle_, which runs while the dialog waits; the rest is read from the records afterwards.
class AgreementDialogTest : public WizardTest {
  protected:
    static std::size_t OwnFonts() { return emu::TheMachine().user.count_gdi(emu::GdiKind::Font); }
    static std::string Licence() {
        return std::string(LookupMessage("license")) + LookupMessage("license2") +
               LookupMessage("license3");
    }
};

TEST_F(AgreementDialogTest, ShowsTheThreePartsReadOnlyAtTheTopInTimesNewRoman) {
    std::size_t fontsBefore = OwnFonts();
    std::size_t fontsOpen = 0;
    // Counted at each wait, so the value left after Run is the last one taken with the dialog
    // still open.
    idle_ = [&] { fontsOpen = OwnFonts(); };
    Script("click 1\n");
    EXPECT_EQ(Run(IDD_AGREEMENT, AgreementDialogProc), 0);

    const Seen &seen = First(IDD_AGREEMENT);
    const emu::Window &text = seen.control(101);
    EXPECT_EQ(text.text, Licence());
    EXPECT_TRUE(text.read_only);
    EXPECT_EQ(text.first_line, 0);
    EXPECT_EQ(text.sel_start, text.sel_end);
    EXPECT_EQ(seen.top.text, "Viewlark License Agreement");

    // The field's font is the one the dialog made, as long as it is open.
    const emu::GdiObject *font = emu::TheMachine().user.gdi_object(text.font, emu::GdiKind::Font);
    EXPECT_EQ(font, nullptr);                  // deleted by now
    EXPECT_EQ(fontsOpen, fontsBefore + 1 + 1); // the template's own font and ours
    EXPECT_EQ(OwnFonts(), fontsBefore);
    EXPECT_EQ(AgreementFontHeld(), 0);
}

TEST_F(AgreementDialogTest, TheFontIsTheAgreedOne) {
    LOGFONT made{};
    bool found = false;
    idle_ = [&] {
        const emu::Window *text = emu::TheMachine().user.top_control(101);
        ASSERT_NE(text, nullptr);
        const emu::GdiObject *font =
            emu::TheMachine().user.gdi_object(text->font, emu::GdiKind::Font);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(text->font, AgreementFontHeld());
        made = font->font;
        // A failed ASSERT in the lambda leaves only the lambda. This flag is set last, so the
        // ASSERT_TRUE after Run stops the test if a check above failed or no wait came.
        found = true;
    };
    Script("click 1\n");
    Run(IDD_AGREEMENT, AgreementDialogProc);
    ASSERT_TRUE(found);
    EXPECT_EQ(made.lfHeight, -11);
    EXPECT_EQ(made.lfWidth, 0);
    EXPECT_EQ(made.lfEscapement, 0);
    EXPECT_EQ(made.lfOrientation, 0);
    EXPECT_EQ(made.lfWeight, 400);
    // ORed together, the four fields give 0 only if each of them is 0; ANSI_CHARSET is 0 too.
    EXPECT_EQ(made.lfItalic | made.lfUnderline | made.lfStrikeOut | made.lfCharSet, 0);
    EXPECT_EQ(made.lfOutPrecision, 0);
    // 16 is CLIP_LH_ANGLES; the 2 of the quality is PROOF_QUALITY and the 2 of the pitch is
    // VARIABLE_PITCH.
    EXPECT_EQ(made.lfClipPrecision, 16);
    EXPECT_EQ(made.lfQuality, 2);
    EXPECT_EQ(made.lfPitchAndFamily, 2);
    EXPECT_STREQ(made.lfFaceName, "Times New Roman");
}

TEST_F(AgreementDialogTest, ASelectionSnapsBackToTheStartAndTheTop) {
    // Down in the text, then a selection: the next message undoes both.
    Script("select 101 3000 3100\nexpect dialog 210\nselect 101 7 7\nselect 101 12 2\n"
           "key Down\nclick 1\n");
    EXPECT_EQ(Run(IDD_AGREEMENT, AgreementDialogProc), 0);
    ASSERT_GE(seen_.size(), 5u);
    for (std::size_t i = 1; i < seen_.size(); i++) {
        SCOPED_TRACE(i);
        const emu::Window &text = seen_[i].control(101);
        EXPECT_EQ(text.sel_start, text.sel_end);
        if (text.sel_start == 0) {
            EXPECT_EQ(text.first_line, 0);
        }
    }
    // An empty selection is no selection: the caret stays where it was put.
    bool caretKept = false;
    // "select 101 7 7" gives equal low and high words in EM_GETSEL's answer, so CollapseSelection
    // sends nothing.
    for (const Seen &s : seen_)
        caretKept = caretKept || s.control(101).sel_start == 7;
    EXPECT_TRUE(caretKept);
}

TEST_F(AgreementDialogTest, ExitAndCloseEndWithMinusOneAndReleaseTheFont) {
    std::size_t fontsBefore = OwnFonts();
    // Button 2 arrives as WM_COMMAND with IDCANCEL and "close" takes the WM_CLOSE branch; each has
    // its own release of the font.
    for (const char *answer : {"click 2\n", "close\n"}) {
        SCOPED_TRACE(answer);
        Script(answer);
        EXPECT_EQ(Run(IDD_AGREEMENT, AgreementDialogProc), -1);
        EXPECT_EQ(AgreementFontHeld(), 0);
        EXPECT_EQ(OwnFonts(), fontsBefore);
    }
}

TEST_F(AgreementDialogTest, WithoutItsFontTheTextKeepsTheDialogFont) {
    // One more font may be made, the one the template asks for. The procedure's own
    // CreateFontIndirect then yields 0 and WM_SETFONT is skipped.
    emu::TheMachine().user.fail_font_after = 1;
    // The two start out different, so the comparison fails if idle_ never ran.
    HFONT shown = 1;
    HFONT dialogFont = 0;
    idle_ = [&] {
        auto &user = emu::TheMachine().user;
        shown = user.top_control(101)->font;
        dialogFont = user.window(user.top())->dialog_font;
    };
    Script("click 1\n");
    EXPECT_EQ(Run(IDD_AGREEMENT, AgreementDialogProc), 0);
    EXPECT_EQ(shown, dialogFont);
    EXPECT_EQ(AgreementFontHeld(), 0);
}

TEST_F(AgreementDialogTest, SilentModeStillWaitsForTheUser) {
    // AgreementDialogProc never looks up this option, unlike the path, completion and language
    // dialogs.
    Option("sSilent", "1");
    Script("click 1\n");
    EXPECT_EQ(Run(IDD_AGREEMENT, AgreementDialogProc), 0);
    EXPECT_FALSE(seen_.empty());
    EXPECT_TRUE(seen_.front().is_dialog(IDD_AGREEMENT));
}

} // namespace
