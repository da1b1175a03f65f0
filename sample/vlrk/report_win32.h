// report_win32.h -- the sample viewer's report window on Windows, in neutral
// types: the program's start (start_win32.cpp) sees win16.h, the window
// windows.h, and the two never meet in one file.
#pragma once

// Shows how the program was started (`arguments`: its command line without
// the program's name) until the window is closed; the exit status.
int ShowReportWindow(const char *arguments, int show);
