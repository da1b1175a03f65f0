// association_test.cpp -- dialog 240: the ten boxes, "sAssoc" and silent mode.
#include "resources/resource.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

class AssociationDialogTest : public WizardTest {
  protected:
    // 0x55 is neither 0 nor 1, so a flag the dialog wrote can be told from one it left alone.
    void SetUp() override {
        WizardTest::SetUp();
        // Flags the dialog must leave alone unless it says otherwise.
        std::memset(InstallState.AssociationFlags, 0x55, ASSOCIATION_COUNT);
    }
    static std::vector<int> Flags() {
        return std::vector<int>(InstallState.AssociationFlags,
                                InstallState.AssociationFlags + ASSOCIATION_COUNT);
    }
    // Reads the boxes in id order, which is also the order of the flags: id 103 goes with flag 0,
    // id 112 with flag 9.
    std::vector<UINT> Boxes(const Seen &s) const {
        std::vector<UINT> out;
        for (std::int16_t id = 103; id <= 112; id++)
            out.push_back(s.control(id).check);
        return out;
    }
};

struct StartCase {
    const char *assoc; // null: no option
    UINT boxes;
};

TEST_F(AssociationDialogTest, BoxesStartFromTheOptionAndTheFocusIsOnSkip) {
    // A leading space is skipped, so " 1" checks the boxes; "abc" has no digits and reads as 0.
    for (StartCase c : {StartCase{nullptr, 1}, StartCase{"0", 0}, StartCase{"1", 1},
                        StartCase{" 1", 1}, StartCase{"abc", 0}}) {
        SCOPED_TRACE(c.assoc ? c.assoc : "(absent)");
        // Cleared so that First finds this round's dialog, not one from an earlier round.
        seen_.clear();
        InstallState.OptionList.Count = 0;
        if (c.assoc)
            Option("sAssoc", c.assoc);
        Script("key Enter\n"); // Enter presses the focused "Skip"
        EXPECT_EQ(Run(IDD_ASSOCIATION, AssociationDialogProc), 0);
        const Seen &seen = First(IDD_ASSOCIATION);
        EXPECT_EQ(Boxes(seen), std::vector<UINT>(10, c.boxes));
        // Holds only because InitAssociationDialog returns 0 after SetFocus.
        EXPECT_EQ(FocusedId(seen), 113);
        EXPECT_EQ(Flags(), std::vector<int>(10, 0x55)); // Skip leaves the flags alone
    }
}

// `result` is the 16-bit state passed to EndDialog and `flag` is its low byte, so the two can
// differ.
struct SilentCase {
    const char *assoc;
    int result;
    int flag;
};

TEST_F(AssociationDialogTest, SilentEndsWithTheOptionsValue) {
    // "257" is 0x101: it fits in 16 bits and is returned whole, while its low byte stores 1.
    // "65535" wraps to -1, whose low byte is 0xFF.
    for (SilentCase c : {SilentCase{nullptr, 1, 1}, SilentCase{"0", 0, 0}, SilentCase{"1", 1, 1},
                         SilentCase{"2", 2, 2}, SilentCase{"-1", -1, 0xFF}, SilentCase{"x", 0, 0},
                         SilentCase{"257", 257, 1}, SilentCase{"65535", -1, 0xFF}}) {
        SCOPED_TRACE(c.assoc ? c.assoc : "(absent)");
        // Emptying the list drops "sSilent" as well, so it is added again each round.
        InstallState.OptionList.Count = 0;
        Option("sSilent", "1");
        if (c.assoc)
            Option("sAssoc", c.assoc);
        EXPECT_EQ(Run(IDD_ASSOCIATION, AssociationDialogProc), c.result);
        EXPECT_EQ(Flags(), std::vector<int>(10, c.flag));
    }
    EXPECT_TRUE(seen_.empty()); // never shown
}

TEST_F(AssociationDialogTest, AssociateTakesEachBoxInOrder) {
    // .gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd are 103 to 112.
    Script("uncheck 104\nuncheck 107\nuncheck 112\nclick 1\n");
    EXPECT_EQ(Run(IDD_ASSOCIATION, AssociationDialogProc), 1);
    // The flag index is the id less 103, so unchecking 104, 107 and 112 clears flags 1, 4 and 9.
    // The rest stay 1 because the boxes start checked without "sAssoc".
    EXPECT_EQ(Flags(), (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 1, 1, 0}));
}

TEST_F(AssociationDialogTest, AssociateWithNoBoxCheckedStillAnswersOne) {
    Option("sAssoc", "0");
    Script("click 1\n");
    // The 1 tells which button was pressed, not whether a box was checked; the zeros show that the
    // 0x55 flags were still overwritten.
    EXPECT_EQ(Run(IDD_ASSOCIATION, AssociationDialogProc), 1);
    EXPECT_EQ(Flags(), std::vector<int>(10, 0));
}

TEST_F(AssociationDialogTest, ExitAnswersMinusOne) {
    Script("click 2\n");
    EXPECT_EQ(Run(IDD_ASSOCIATION, AssociationDialogProc), -1);
    // The IDCANCEL branch never calls TakeChoices.
    EXPECT_EQ(Flags(), std::vector<int>(10, 0x55));
}

} // namespace
