/* agreement.cpp -- dialog 210: the licence agreement, read-only and never
   left selected. */
#include "resources/resource.h"
#include "startup/setup.h"
#include "wizard/agreement_font.h"

HFONT AgreementFont;

static const LOGFONT AgreementLogFont = {
    -11,
    0,
    0,
    0,
    FW_NORMAL,
    0,
    0,
    0,
    ANSI_CHARSET,
    0,
    CLIP_LH_ANGLES,
    PROOF_QUALITY,
    VARIABLE_PITCH,
    "Times New Roman",
};

/* The font lives only while dialog 210 is open; this is the only state the
   wizard keeps between messages. */
void ResetWizard(void) {
    AgreementFont = 0;
}

static void ReleaseAgreementFont(HWND dialog) {
    if (AgreementFont == 0)
        return;
    /* The field lets go of the font before it is deleted. */
    SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, WM_SETFONT, (WPARAM)GetStockObject(SYSTEM_FONT),
                       0);
    DeleteObject(AgreementFont);
    AgreementFont = 0;
}

/* A selection in the text snaps back to its start, with the top in view. */
static void CollapseSelection(HWND dialog) {
    DWORD selection = (DWORD)SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_GETSEL, 0, 0);

    if (LOWORD(selection) != HIWORD(selection))
        SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_SETSEL, 0, MAKELPARAM(0, 0));
}

static BOOL InitAgreementDialog(HWND dialog) {
    static LPCSTR const Parts[] = {"license", "license2", "license3"};
    std::int16_t i;

    AgreementFont = CreateFontIndirect(&AgreementLogFont);
    if (AgreementFont != 0)
        SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, WM_SETFONT, (WPARAM)AgreementFont, 0);
    SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    for (i = 0; i < 3; i++)
        SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_REPLACESEL, 0,
                           (LPARAM)LookupMessage(Parts[i]));
    SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_LINESCROLL, 0, MAKELPARAM(-10000, 0));
    SendDlgItemMessage(dialog, IDC_AGREEMENT_TEXT, EM_SETREADONLY, 1, 0);
    return 1;
}

BOOL CALLBACK AgreementDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CollapseSelection(dialog);
    switch (message) {
    case WM_INITDIALOG:
        return InitAgreementDialog(dialog);
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, FALSE);
    case WM_COMMAND:
        if (wParam == IDOK) {
            ReleaseAgreementFont(dialog);
            EndDialog(dialog, 0);
        } else if (wParam == IDCANCEL) {
            ReleaseAgreementFont(dialog);
            EndDialog(dialog, -1);
        }
        return 1;
    case WM_CLOSE:
        ReleaseAgreementFont(dialog);
        EndDialog(dialog, -1);
        return 1;
    }
    return 0;
}
