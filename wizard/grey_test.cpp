// grey_test.cpp -- which control kinds each dialog paints light grey.
#include "resources/resource.h"
#include "wizard/wizard_fixture.h"

namespace {

using namespace wizard_test;

// Checks the grey of PaintGrey as it comes out of six dialog procedures, first by sending each one
// WM_CTLCOLOR directly for a range of control kinds, then by running two dialogs and reading the
// colours in the recorded windows. Each row's flag says whether push-button kinds are expected
// grey as well, which must agree with the last argument that the procedure hands to PaintGrey.
struct ProcCase {
    const char *name;
    DLGPROC proc;
    bool buttons; // check boxes or radio buttons stand on the grey
};

class GreyTest : public WizardTest {};

TEST_F(GreyTest, DialogAndStaticsEverywhereButtonsOnlyWhereBoxesStand) {
    const ProcCase procs[] = {
        {"path", PathDialogProc, false},
        {"agreement", AgreementDialogProc, false},
        {"completion", CompletionDialogProc, false},
        {"copy", CopyDialogProc, false},
        {"association", AssociationDialogProc, true},
        {"language", LanguageDialogProc, true},
    };
    auto &user = emu::TheMachine().user;
    HBRUSH grey = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    for (const ProcCase &p : procs) {
        for (WORD kind = CTLCOLOR_MSGBOX; kind <= CTLCOLOR_STATIC; kind++) {
            SCOPED_TRACE(std::string(p.name) + " kind " + std::to_string(kind));
            // A fresh device context each round, so a grey set in one round cannot pass for the
            // untouched white of the next.
            HDC dc = GetDC(0);
            bool greyKind = kind == CTLCOLOR_DLG || kind == CTLCOLOR_STATIC ||
                            (p.buttons && kind == CTLCOLOR_BTN);
            // PaintGrey reads the kind from the high word of lParam.
            BOOL answer = p.proc(0, WM_CTLCOLOR, dc, MAKELPARAM(0, kind));
            EXPECT_EQ((HBRUSH)answer, greyKind ? grey : 0);
            EXPECT_EQ(user.gdi_object(dc, emu::GdiKind::Dc)->bk_colour,
                      greyKind ? RGB(192, 192, 192) : RGB(255, 255, 255));
            ReleaseDC(0, dc);
        }
    }
}

TEST_F(GreyTest, AsPaintedTheFieldsStayWhiteOnTheGrey) {
    const COLORREF grey = RGB(192, 192, 192), white = RGB(255, 255, 255);
    // One script serves both runs: the first click ends the path dialog, the second is left for
    // the association dialog.
    Script("click 1\nclick 113\n");
    Run(IDD_PATH, PathDialogProc);
    Run(IDD_ASSOCIATION, AssociationDialogProc);
    const Seen &path = First(IDD_PATH);
    EXPECT_EQ(path.top.background, grey);
    EXPECT_EQ(path.control(102).background, grey);
    EXPECT_EQ(path.control(102).text_background, grey);
    EXPECT_EQ(path.control(101).background, white);
    const Seen &checklist = First(IDD_ASSOCIATION);
    EXPECT_EQ(checklist.control(103).background, grey);
    EXPECT_EQ(checklist.control(103).text_background, grey);
}

} // namespace
