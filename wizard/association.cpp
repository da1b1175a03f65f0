/* association.cpp -- dialog 240: which picture formats the product opens. */
#include "resources/resource.h"
#include "startup/setup.h"

static BOOL InitAssociationDialog(HWND dialog) {
    LPCSTR option = LookupOption("sAssoc");
    // Without the option the state is 1. The cast keeps 16 bits, so "65535" becomes -1 while "257"
    // stays 257.
    std::int16_t state = option != 0 ? (std::int16_t)ReadDecimal(option) : 1;
    std::int16_t k;

    if (LookupOption("sSilent") != 0) {
        // A flag holds one byte but EndDialog gets the whole state: 257 stores 1 and returns 257.
        for (k = 0; k < ASSOCIATION_COUNT; k++)
            InstallState.AssociationFlags[k] = LOBYTE(state);
        EndDialog(dialog, state);
        return 0;
    }
    // Relies on the box ids running without a gap from IDC_GIF, in the order of the flags.
    for (k = 0; k < ASSOCIATION_COUNT; k++)
        CheckDlgButton(dialog, (std::int16_t)(IDC_GIF + k), (UINT)state);
    /* Enter skips: associations are made only when asked for. */
    SetFocus(GetDlgItem(dialog, IDC_SKIP));
    // FALSE tells Windows to keep the focus just set; TRUE would let it choose the control.
    return 0;
}

// Called for IDOK alone, so skipping or leaving keeps the flags as they were.
static void TakeChoices(HWND dialog) {
    std::int16_t k;

    for (k = 0; k < ASSOCIATION_COUNT; k++)
        InstallState.AssociationFlags[k] =
            (BYTE)IsDlgButtonChecked(dialog, (std::int16_t)(IDC_GIF + k));
}

BOOL CALLBACK AssociationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitAssociationDialog(dialog);
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, TRUE);
    case WM_COMMAND:
        if (wParam == IDOK) {
            TakeChoices(dialog);
            EndDialog(dialog, 1);
        } else if (wParam == IDC_SKIP) {
            EndDialog(dialog, 0);
        } else if (wParam == IDCANCEL) {
            EndDialog(dialog, -1);
        }
        return 1;
    }
    return 0;
}
