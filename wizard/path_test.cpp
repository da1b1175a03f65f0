// path_test.cpp -- dialog 200: the destination, its estimate and the blank rule.
#include "resources/resource.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

// Drives the path dialog with scripted typing and clicks and checks what it shows, what it refuses
// and what it leaves in InstallState.DestinationPath. That buffer is both the source of the
// field's text and the target of OK, so a second Run in the same test starts from what the first
// one left. Options go in before Run, and seen_ is cleared between runs because First returns the
// earliest record. The caption here is the text expected for "shellSupt".
const char kBadPathCaption[] = "Spaces Not Supported by Shell Interface";

class PathDialogTest : public WizardTest {};

TEST_F(PathDialogTest, ShowsCaptionPathAndEstimateWithFocusInTheField) {
    InstallState.TotalSize = 1564665; // 1,527.99 KB: the estimate truncates
    Script("click 1\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);

    const Seen &seen = First(IDD_PATH);
    EXPECT_EQ(seen.top.text, "VLRK Install - Windows");
    EXPECT_EQ(seen.control(102).text, "The Viewlark files will occupy 1527K on your disk.");
    EXPECT_EQ(seen.control(101).text, "C:\\VLRK");
    EXPECT_EQ(FocusedId(seen), 101);
    EXPECT_STREQ(InstallState.DestinationPath, "C:\\VLRK");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PathDialogTest, EstimateDividesSigned) {
    // A size beyond 2^31 reads as negative in the signed division.
    InstallState.TotalSize = 0xFFFFF800u; // -2048
    Script("click 1\n");
    Run(IDD_PATH, PathDialogProc);
    // -2048 / 1024 is -2; an unsigned division would show 4194302K.
    EXPECT_EQ(First(IDD_PATH).control(102).text,
              "The Viewlark files will occupy -2K on your disk.");
}

TEST_F(PathDialogTest, ABlankAnywhereIsRefusedAndTheDialogStaysOpen) {
    // A blank inside, in front, at the end and alone: HoldsBlank looks at every character and
    // nothing trims the text first.
    for (const char *refused : {"C:\\MY VLRK", " C:\\VLRK", "C:\\VLRK ", " "}) {
        SCOPED_TRACE(std::string("[") + refused + "]");
        // Records and transcript would otherwise carry over, and the count of one message would
        // fail from the second round on.
        seen_.clear();
        emu::TheMachine().transcript.lines.clear();
        std::string pathAtBox;
        std::size_t depthAtBox = 0;
        HWND ownerAtBox = 0, dialogAtBox = 0;
        idle_ = [&] {
            // The window was recorded just before idle_ runs, so the last record is the one now
            // waiting.
            if (seen_.back().top.message_box) {
                pathAtBox = InstallState.DestinationPath;
                depthAtBox = emu::TheMachine().user.modal.size();
                ownerAtBox = seen_.back().top.owner;
                dialogAtBox = emu::TheMachine().user.modal.front();
            }
        };
        // The box is answered, dialog 200 must be on top again, and only then does a path without
        // blanks let the run end.
        Script(std::string("type 101 ") + refused + "\nclick 1\nok\nexpect dialog 200\n" +
               "type 101 C:\\OK\nclick 1\n");
        ASSERT_EQ(Run(IDD_PATH, PathDialogProc), 0);
        // AcceptPath reads the field straight into DestinationPath before it tests for blanks.
        EXPECT_EQ(pathAtBox, refused); // kept until the next attempt
        EXPECT_EQ(depthAtBox, 2u);     // the box sits over the open dialog
        EXPECT_NE(ownerAtBox, 0);      // and belongs to it
        EXPECT_EQ(ownerAtBox, dialogAtBox);
        EXPECT_STREQ(InstallState.DestinationPath, "C:\\OK");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], std::string("message \"") + kBadPathCaption + "\" " +
                                     emu::Quote(LookupMessage("badPath")));
        // After the box the field still shows what was refused.
        bool afterBox = false;
        // The first record after the box is the one that counts; later ones may already hold the
        // new path.
        for (const Seen &s : seen_) {
            if (s.top.message_box) {
                afterBox = true;
            } else if (afterBox) {
                EXPECT_EQ(s.control(101).text, refused);
                break;
            }
        }
        // The lambda refers to locals of this round, so it must not outlive them.
        idle_ = nullptr;
    }
}

TEST_F(PathDialogTest, TabsAndOtherCharactersPass) {
    // HoldsBlank compares with the space character alone.
    Script("type 101 C:\\A\tB;#!\nclick 1\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_STREQ(InstallState.DestinationPath, "C:\\A\tB;#!");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PathDialogTest, ExitEndsWithMinusOne) {
    // IDCANCEL ends the dialog without reading the field, so the typed text is lost.
    Script("type 101 D:\\ELSEWHERE\nclick 2\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), -1);
    EXPECT_STREQ(InstallState.DestinationPath, "C:\\VLRK");
}

TEST_F(PathDialogTest, DefaultPathOptionIsShownEachTime) {
    // InitPathDialog copies the option over DestinationPath at every start, also over a path the
    // user entered before.
    Option("sDefPath16", "D:\\APPS\\VLRK");
    Script("type 101 E:\\OTHER\nclick 1\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_EQ(First(IDD_PATH).control(101).text, "D:\\APPS\\VLRK");
    EXPECT_STREQ(InstallState.DestinationPath, "E:\\OTHER");

    // Run again (after a destination that could not be made): the option wins again.
    seen_.clear();
    Script("click 1\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_EQ(First(IDD_PATH).control(101).text, "D:\\APPS\\VLRK");
}

TEST_F(PathDialogTest, WithoutTheOptionARunAgainShowsThePathLastEntered) {
    Script("type 101 E:\\OTHER\nclick 1\n");
    Run(IDD_PATH, PathDialogProc);
    seen_.clear();
    Script("click 1\n");
    Run(IDD_PATH, PathDialogProc);
    EXPECT_EQ(First(IDD_PATH).control(101).text, "E:\\OTHER");
}

TEST_F(PathDialogTest, SilentTakesTheOptionAsItStandsBlanksIncluded) {
    Option("sSilent", "1");
    Option("sDefPath16", " D:\\MY APPS ");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_STREQ(InstallState.DestinationPath, " D:\\MY APPS ");
    // EndDialog is called while WM_INITDIALOG is handled, ahead of the code that sets the caption
    // and the fields.
    EXPECT_TRUE(seen_.empty()); // never waited, never shown
    EXPECT_FALSE(Saw("dialog 200 \"VLRK Install - Windows\""));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PathDialogTest, SilentWithoutAPathOptionKeepsTheDefault) {
    // Only the presence of the option counts; its value is not read.
    Option("sSilent", "yes");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_STREQ(InstallState.DestinationPath, "C:\\VLRK");
}

TEST_F(PathDialogTest, OverlongPathOptionIsCutToTheBuffer) {
    // 303 characters, of which TakeDefaultPath keeps the first PATH_SIZE - 1 and then writes the
    // terminator.
    std::string longPath = "C:\\" + std::string(300, 'A');
    Option("sSilent", "1");
    Option("sDefPath16", longPath);
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_EQ(std::string(InstallState.DestinationPath), longPath.substr(0, PATH_SIZE - 1));
}

TEST_F(PathDialogTest, FieldTextIsReadUpTo259Characters) {
    std::string longPath = "C:\\" + std::string(400, 'B');
    // Here GetDlgItemText does the cutting: the size it is given, PATH_SIZE, includes the
    // terminator.
    Script("type 101 " + longPath + "\nclick 1\n");
    EXPECT_EQ(Run(IDD_PATH, PathDialogProc), 0);
    EXPECT_EQ(std::string(InstallState.DestinationPath), longPath.substr(0, PATH_SIZE - 1));
}

} // namespace
