/* probes.cpp -- which Windows this is, and whether DOS has long file names. */
#include "startup/setup.h"

// After the first query this holds 0, 1 or 2, and the version is not asked for again until
// ResetWindowsClass.
static BYTE WindowsClass = 0xFF; /* not asked yet */

void ResetWindowsClass(void) {
    WindowsClass = 0xFF;
}

std::int16_t GetWindowsClass(void) {
    DWORD version;
    BYTE major, minor;

    if (WindowsClass != 0xFF)
        return WindowsClass;
    version = GetVersion();
    major = LOBYTE(LOWORD(version));
    minor = HIBYTE(LOWORD(version));
    // The NT flag is tested first, so it decides whatever version is reported. Without it, 3.95
    // gives class 1 (95 is above 0x50, which is 80) and 3.10 gives 0.
    if (GetWinFlags() & WF_WINNT)
        WindowsClass = 2;
    else if (major >= 4 || (major == 3 && minor >= 0x50))
        WindowsClass = 1;
    else
        WindowsClass = 0;
    return WindowsClass;
}

void DetectLongFileNames(void) {
    char fileSystemName[20];
    DOSREGS regs = {};

    if (GetWindowsClass() == 0) {
        InstallState.LongFileNamesAvailable = 0;
        return;
    }
    regs.ax = 0x71A0;
    regs.ds_dx = "C:\\";
    regs.es_di = fileSystemName;
    regs.cx = sizeof fileSystemName;
    // Carry is set beforehand because a DOS without this function can answer 7100h and leave the
    // flag as it was.
    regs.carry = 1;
    DOS3Call(&regs);
    InstallState.LongFileNamesAvailable = (regs.carry && regs.ax == DOS_LFN_ABSENT) ? 0 : 1;
}
