// start_win32.cpp -- where the sample's VLRK.EXE starts on Windows: started as
// the group's "Uninstall Viewlark" item names it (". -u", "-s" too) it removes
// the installation; otherwise it shows its report.
#include "platform/win16.h"
#include "sample/vlrk/report_win32.h"
#include "uninstall/uninstall.h"

std::int16_t WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, std::int16_t show) {
    std::int16_t status = RunUninstaller(instance, commandLine);
    if (status != UNINSTALL_NOT_ASKED)
        return status;
    // The layer hands the arguments on after a blank, as Windows 3.1 did.
    LPCSTR arguments = commandLine + (commandLine[0] == ' ' ? 1 : 0);
    return static_cast<std::int16_t>(ShowReportWindow(arguments, show));
}
