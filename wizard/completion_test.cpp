// completion_test.cpp -- dialog 230: the run offer, "-noautorun" and silent mode.
#include "resources/resource.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

class CompletionDialogTest : public WizardTest {};

TEST_F(CompletionDialogTest, OffersTheRunWithTheFocusOnIt) {
    Script("key Enter\n");
    EXPECT_EQ(Run(IDD_COMPLETION, CompletionDialogProc), 0);
    const Seen &seen = First(IDD_COMPLETION);
    // With the offer on, InitCompletionDialog returns 1 without touching the focus, and the
    // dialog's default choice is the run button.
    EXPECT_EQ(FocusedId(seen), 1);
    for (std::int16_t id : {1, 2, 114, 115})
        EXPECT_TRUE(seen.control(id).visible) << id;
}

TEST_F(CompletionDialogTest, ExitAnswersMinusOne) {
    Script("click 2\n");
    EXPECT_EQ(Run(IDD_COMPLETION, CompletionDialogProc), -1);
}

TEST_F(CompletionDialogTest, WithoutTheOfferTheRunButtonAndItsLinesAreHidden) {
    InstallState.OfferRun = 0;
    Script("expect hidden 1\nexpect hidden 114\nexpect hidden 115\nexpect focus 2\nkey Enter\n");
    // The focus has to move to the exit button when the run button is hidden; Enter then sends
    // IDCANCEL, which answers -1.
    EXPECT_EQ(Run(IDD_COMPLETION, CompletionDialogProc), -1); // Enter presses the focused exit
    const Seen &seen = First(IDD_COMPLETION);
    EXPECT_FALSE(seen.control(1).visible);
    EXPECT_FALSE(seen.control(114).visible);
    EXPECT_FALSE(seen.control(115).visible);
    EXPECT_TRUE(seen.control(2).visible);
    EXPECT_EQ(FocusedId(seen), 2);
}

TEST_F(CompletionDialogTest, ATranslationsThirdOfferLineIsHiddenToo) {
    UseResources({{231, CompletionVariantTemplate()}});
    // With index 1 the dialog appears as 231, that is 230 + 1, and its template also has control
    // 116. Where a template lacks that line, HideControl gets 0 from GetDlgItem and does nothing.
    InstallState.LanguageIndex = 1;
    InstallState.OfferRun = 0;
    Script("click 2\n");
    EXPECT_EQ(Run(IDD_COMPLETION, CompletionDialogProc), -1);
    const Seen &seen = First(231);
    for (std::int16_t id : {1, 114, 115, 116})
        EXPECT_FALSE(seen.control(id).visible) << id;
    EXPECT_EQ(FocusedId(seen), 2);
}

TEST_F(CompletionDialogTest, SilentEndsWithZeroEvenWithoutTheOffer) {
    // CompletionDialogProc checks "sSilent" ahead of its message switch and ends with 0 without
    // reading OfferRun, so both values must give the same answer.
    for (BYTE offer : {1, 0}) {
        InstallState.OfferRun = offer;
        InstallState.OptionList.Count = 0;
        Option("sSilent", "1");
        EXPECT_EQ(Run(IDD_COMPLETION, CompletionDialogProc), 0) << int(offer);
    }
    // Checked after both rounds: the dialog ended before it was ever shown to the user.
    EXPECT_TRUE(seen_.empty());
}

} // namespace
