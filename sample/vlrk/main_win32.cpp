// main_win32.cpp -- VLRK.EXE of the sample product on Windows: a small window
// that tells how the program was started and what the installer handed it
// in vlrk.opt, the same report the POSIX stand-in prints.
//
// vlrk.opt is read as sample/vlrk/options.h reads it. The program starts in
// start_win32.cpp, which hands "-u" to the uninstaller.
#include <windows.h>

#include <string>
#include <vector>

#include "sample/vlrk/options.h"
#include "sample/vlrk/report_win32.h"

namespace {

// The edit control's child id: ShowReportWindow creates it under this number and WindowProc finds
// it again by it.
constexpr int kReportId = 100;
constexpr char kClassName[] = "ViewlarkSampleViewer";
constexpr char kCaption[] = "Viewlark sample viewer";

// A text as shown: printable ASCII as it is, other bytes as \xNN.
std::string Shown(const std::string &text) {
    // The backslash stays as it is because the report shows paths. CR and LF in the data come out
    // as \x0D and \x0A, so they cannot break a line of the report.
    return vlrk::Shown(text, false);
}

// Keeps the separator, so a file name can be put right behind it: "C:\VLRK\VLRK.EXE" gives
// "C:\VLRK\". A path without one gives an empty string.
std::string Directory(const std::string &path) {
    std::string::size_type cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// False means that the file could not be opened. A read that fails later ends the loop like the
// end of the file does, and what was read so far counts.
bool ReadWhole(const std::string &path, std::vector<unsigned char> &bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return true;
}

void AddOptions(const std::string &path, std::string &report) {
    std::vector<unsigned char> bytes;
    if (!ReadWhole(path, bytes)) {
        report += "vlrk.opt: none beside the program\r\n";
        return;
    }
    // Built from the range, not from a C string: the file separates its keys and values with NULs,
    // and the text would end at the first.
    std::string text(bytes.begin(), bytes.end());
    for (const std::string &line : vlrk::ReportOptions(vlrk::ReadOptionsFile(text), false))
        report += line + "\r\n";
}

std::string Report(const char *arguments) {
    char self[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A path that is too long is cut and the call returns MAX_PATH; the array has one byte more,
    // so the NUL fits there too.
    self[n < MAX_PATH ? n : MAX_PATH] = '\0';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);

    std::string report = "Viewlark sample viewer started\r\n";
    report += "command line: \"" + Shown(arguments ? arguments : "") + "\"\r\n";
    report += "started as: " + Shown(GetCommandLineA()) + "\r\n";
    report += "program: " + Shown(self) + "\r\n";
    // wShowWindow holds a value only when the starter set this flag.
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        report += "show: " + std::to_string(startup.wShowWindow) + "\r\n";
    else
        report += "show: default\r\n";
    AddOptions(Directory(self) + "vlrk.opt", report);
    return report;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, lParam carries the new client width and height, and the edit control is
        // stretched over all of it. Before the control exists GetDlgItem finds nothing and the
        // move has no effect.
        MoveWindow(GetDlgItem(window, kReportId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_DESTROY:
        // Puts WM_QUIT in the queue, which ends the message loop in ShowReportWindow; without it
        // the program would run on with no window.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int ShowReportWindow(const char *arguments, int show) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour given as a brush must be its number plus one, so that colour 0 differs from
    // no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        return 1;
    // Created without WS_VISIBLE, so the report can be filled, given its font and sized before
    // ShowWindow.
    HWND window = CreateWindowA(kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 480, 260, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    // The string from Report lives until this call returns, long enough for the control to take
    // its text. For a child window the menu argument carries the id.
    HWND report = CreateWindowA(
        "EDIT", Report(arguments).c_str(),
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
        0, window, reinterpret_cast<HMENU>(kReportId), instance, nullptr);
    SendMessageA(report, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), 0);
    RECT client{};
    GetClientRect(window, &client);
    // The control was created with no size; this gives it the whole client area.
    MoveWindow(report, 0, 0, client.right, client.bottom, FALSE);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    // Above 0 rather than not 0: GetMessage returns 0 for WM_QUIT but -1 for an error, and both
    // must end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
