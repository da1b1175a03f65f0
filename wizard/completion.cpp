/* completion.cpp -- dialog 230: the installation is done; start the product? */
#include "resources/resource.h"
#include "startup/setup.h"

static void HideControl(HWND dialog, std::int16_t id) {
    HWND control = GetDlgItem(dialog, id);

    if (control != 0)
        ShowWindow(control, SW_HIDE);
}

static BOOL InitCompletionDialog(HWND dialog) {
    if (InstallState.OfferRun != 0)
        return 1;
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    HideControl(dialog, IDOK);
    HideControl(dialog, IDC_RUN_LINE1);
    HideControl(dialog, IDC_RUN_LINE2);
    HideControl(dialog, IDC_RUN_LINE3); /* only some translations have it */
    return 0;
}

BOOL CALLBACK CompletionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    /* Silent mode starts the product whatever "-noautorun" said. */
    if (LookupOption("sSilent") != 0)
        EndDialog(dialog, 0);
    switch (message) {
    case WM_INITDIALOG:
        return InitCompletionDialog(dialog);
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, FALSE);
    case WM_COMMAND:
        if (wParam == IDOK)
            EndDialog(dialog, 0);
        else if (wParam == IDCANCEL)
            EndDialog(dialog, -1);
        return 1;
    }
    return 0;
}
