/* path.cpp -- dialog 200: the destination directory and the space it takes. */
#include <cstdio>

#include "resources/resource.h"
#include "startup/setup.h"

#define ESTIMATE_SIZE 100

/* An option longer than DestinationPath holds is cut at 259 characters, as
   the edit field's text is. */
static void TakeDefaultPath(LPCSTR value) {
    std::int16_t i;

    for (i = 0; i < PATH_SIZE - 1 && value[i] != '\0'; i++)
        InstallState.DestinationPath[i] = value[i];
    InstallState.DestinationPath[i] = '\0';
}

static void ShowEstimate(HWND dialog) {
    char text[ESTIMATE_SIZE];
    LONG kilobytes = (LONG)InstallState.TotalSize / 1024;

    /* A translation too long for the line is cut, never overrun. */
    std::snprintf(text, sizeof text, LookupMessage("occupy"), (long)kilobytes);
    SetDlgItemText(dialog, IDC_ESTIMATE, text);
}

static BOOL HoldsBlank(LPCSTR text) {
    for (; *text != '\0'; text++)
        if (*text == ' ')
            return TRUE;
    return FALSE;
}

static BOOL InitPathDialog(HWND dialog) {
    LPCSTR defaultPath = LookupOption("sDefPath16");

    if (defaultPath != 0)
        TakeDefaultPath(defaultPath);
    if (LookupOption("sSilent") != 0) {
        /* Taken as it stands: no test for blanks. */
        EndDialog(dialog, 0);
        return 0;
    }
    SetWindowText(dialog, LookupMessage("winTit"));
    SetDlgItemText(dialog, IDC_PATH, InstallState.DestinationPath);
    ShowEstimate(dialog);
    return 1;
}

static void AcceptPath(HWND dialog) {
    GetDlgItemText(dialog, IDC_PATH, InstallState.DestinationPath, PATH_SIZE);
    /* Program Manager's DDE interface drops the quotes that a path with
       blanks would need; tabs and everything else pass. */
    if (HoldsBlank(InstallState.DestinationPath)) {
        MessageBox(dialog, LookupMessage("badPath"), LookupMessage("shellSupt"), MB_OK);
        return;
    }
    EndDialog(dialog, 0);
}

BOOL CALLBACK PathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitPathDialog(dialog);
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, FALSE);
    case WM_COMMAND:
        if (wParam == IDOK)
            AcceptPath(dialog);
        else if (wParam == IDCANCEL)
            EndDialog(dialog, -1);
        return 1;
    }
    return 0;
}
