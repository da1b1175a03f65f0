// language_test.cpp -- dialog 300: the language choice, "sLanguage", the
// forced language and silent mode.
#include "resources/resource.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

class LanguageDialogTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The base SetUp must come first, since it reads the resource image that UseResources
        // parses. It has already loaded the resources without dialog 300, and this call loads them
        // again with it.
        UseResources({{300, LanguageTemplate()}});
    }
    // Opens dialog 300 by its number, not through ShowLocalizedDialog as Run does. The result is
    // the value given to EndDialog: 0 for OK or silent mode, -1 for the exit button.
    static std::int16_t RunLanguage() {
        return DialogBox(InstallState.InstanceHandle, MAKEINTRESOURCE(300), 0, LanguageDialogProc);
    }
    // Position k in the result is the radio button 150 + k, and so the language index k.
    static std::vector<UINT> Radios(const Seen &s) {
        std::vector<UINT> out;
        for (std::int16_t id = 150; id <= 155; id++)
            out.push_back(s.control(id).check);
        return out;
    }
};

// The option does set LanguageIndex to 3, but the dialog checks the first button regardless, and
// OK stores the index of the button it finds checked.
TEST_F(LanguageDialogTest, EnglishIsCheckedWhateverTheOptionSaid) {
    Option("sLanguage", "3");
    Script("click 1\n");
    EXPECT_EQ(RunLanguage(), 0);
    EXPECT_EQ(Radios(First(IDD_LANGUAGE)), (std::vector<UINT>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(InstallState.LanguageIndex, 0); // confirming English undoes the 3
}

// CheckOnly clears all the buttons before it checks the clicked one, so 154 replaces 152. The last
// record was made before click 1 closed the dialog.
TEST_F(LanguageDialogTest, AChoiceClearsTheOthersAndIsTaken) {
    Script("click 152\nclick 154\nclick 1\n");
    EXPECT_EQ(RunLanguage(), 0);
    EXPECT_EQ(Radios(seen_.back()), (std::vector<UINT>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(InstallState.LanguageIndex, 4);
}

// A click on a radio button changes its check mark alone; LanguageIndex is written on OK, so
// leaving after click 153 keeps 0.
TEST_F(LanguageDialogTest, ExitAnswersMinusOne) {
    Script("click 153\nclick 2\n");
    EXPECT_EQ(RunLanguage(), -1);
    EXPECT_EQ(InstallState.LanguageIndex, 0);
}

// The option is stored before silent mode is looked up, and EndDialog during WM_INITDIALOG means
// no wait and so no record. The blank before the 3 must not spoil the number.
TEST_F(LanguageDialogTest, SilentKeepsTheOptionsLanguage) {
    Option("sLanguage", " 3");
    Option("sSilent", "1");
    EXPECT_EQ(RunLanguage(), 0);
    EXPECT_EQ(InstallState.LanguageIndex, 3);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(LanguageDialogTest, ANumberThatNamesNoLanguageIsRefused) {
    // 5 is the last valid index and 6 the first refused. 65538 is 65536 + 2, so the cast to 16
    // bits leaves 2, which passes the range test.
    const std::pair<const char *, int> cases[] = {
        {"5", 5}, {"6", 0}, {"-1", 0}, {"9999", 0}, {"65538", 2} /* its low 16 bits */};
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value);
        // Emptying the list and resetting the index makes a refused number show as 0, not as the
        // language of the pass before.
        InstallState.OptionList.Count = 0;
        InstallState.LanguageIndex = 0;
        Option("sLanguage", value);
        Option("sSilent", "1");
        EXPECT_EQ(RunLanguage(), 0);
        EXPECT_EQ(InstallState.LanguageIndex, expected);
    }
}

// InitLanguageDialog returns before it looks up an option, so neither the 4 nor silent mode has an
// effect. With no button checked, the loop behind OK finds nothing to store and the 2 stays.
TEST_F(LanguageDialogTest, AForcedLanguageWaitsWithNothingChecked) {
    InstallState.LanguageForced = 1;
    InstallState.LanguageIndex = 2; // from "-language=F"
    Option("sLanguage", "4");
    Option("sSilent", "1");
    Script("click 1\n");
    EXPECT_EQ(RunLanguage(), 0);
    EXPECT_EQ(Radios(First(IDD_LANGUAGE)), std::vector<UINT>(6, 0));
    EXPECT_EQ(InstallState.LanguageIndex, 2);

    seen_.clear();
    // LanguageForced is still 1 here: a forced language can be changed by a click, and 155 stores
    // index 5.
    Script("click 155\nclick 1\n");
    EXPECT_EQ(RunLanguage(), 0);
    EXPECT_EQ(InstallState.LanguageIndex, 5);
}

} // namespace
