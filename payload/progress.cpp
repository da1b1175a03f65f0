/* progress.cpp -- dialog 220: the whole copy runs inside its first timer
   message, with a percentage bar drawn straight into control 101. */
#include <cstdio>

#include "resources/resource.h"
#include "startup/setup.h"

#define COPY_TIMER_MS 50
#define REDRAW_INTERVAL_MS 50
#define PERCENT_SIZE 16

static UINT TimerId;
static std::int16_t CopyGuard;
static DWORD LastDrawTime;
static HWND BarWindow;
static RECT BarRect;

void ResetCopyProgress(void) {
    TimerId = 0;
    CopyGuard = 0;
    LastDrawTime = 0;
    BarWindow = 0;
    BarRect.left = BarRect.top = BarRect.right = BarRect.bottom = 0;
}

/* (part * scale) / TotalSize, truncated toward zero. Worked in 64 bits: for
   every archive whose 32-bit product does not overflow the result is the
   same, and a larger archive still gets a sensible bar. */
static long long ShareOf(long long scale, DWORD part) {
    return scale * (long long)part / (long long)InstallState.TotalSize;
}

void UpdateCopyProgress(void) {
    LONG elapsed = (LONG)(GetTickCount() - LastDrawTime);
    char percent[PERCENT_SIZE];
    RECT whole = BarRect, done = BarRect;
    HDC dc;

    if (elapsed <= REDRAW_INTERVAL_MS)
        return;
    /* An archive that claims no size has no share to show: the bar keeps
       what it shows. */
    if (InstallState.TotalSize == 0)
        return;
    dc = GetDC(BarWindow);
    done.right =
        (std::int16_t)ShareOf((long long)(BarRect.right - BarRect.left), InstallState.BytesRead);
    FillRect(dc, &whole, (HBRUSH)GetStockObject(WHITE_BRUSH));
    std::snprintf(percent, sizeof percent, "%lld%%", ShareOf(100, InstallState.BytesRead));
    DrawText(dc, percent, -1, &whole, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    InvertRect(dc, &done);
    ReleaseDC(BarWindow, dc);
    LastDrawTime = GetTickCount();
}

static void RunCopy(HWND dialog) {
    std::int16_t result;

    CopyGuard = 1;
    LastDrawTime = GetTickCount();
    result = CopyArchive(UpdateCopyProgress);
    KillTimer(dialog, TimerId);
    if (result == 0) {
        EndDialog(dialog, 0);
        CopyGuard = 0;
    } else {
        /* The guard stays up: timer messages that were already queued while
           the report was shown must not start a second copy. */
        EndDialog(dialog, -1);
    }
}

BOOL CALLBACK CopyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    BarWindow = GetDlgItem(dialog, IDC_COPY_BAR);
    GetClientRect(BarWindow, &BarRect);
    switch (message) {
    case WM_INITDIALOG:
        TimerId = SetTimer(dialog, 0, COPY_TIMER_MS, 0);
        /* Without a timer no WM_TIMER would ever come and the dialog would
           wait for ever: the copy runs at once instead, before the dialog
           is shown. */
        if (TimerId == 0)
            RunCopy(dialog);
        return 1;
    case WM_TIMER:
        if (CopyGuard == 0)
            RunCopy(dialog);
        return 1;
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, FALSE);
    case WM_CLOSE:
        KillTimer(dialog, TimerId);
        EndDialog(dialog, -1);
        return 1;
    }
    return 0;
}
