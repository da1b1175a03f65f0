// main_win32.cpp -- VLRK.EXE of the sample product on Windows: a small window
// that tells how the program was started and what the installer handed it
// in vlrk.opt, the same report the POSIX stand-in prints.
//
// vlrk.opt: a 16-bit little-endian pair count, then each pair as key NUL value NUL.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one text report and shows it in a read-only edit control that fills the window. WinMain
// registers the class, creates the window and has Report gather the command line, the program
// path, the show state and, through AddOptions, the pairs of vlrk.opt. The text is complete before
// the control exists, so the message loop afterwards has no report work left. WinMain gives the
// control the id kReportId, and WindowProc finds it again by that id.
constexpr int kReportId = 100;
constexpr char kClassName[] = "ViewlarkSampleViewer";
constexpr char kCaption[] = "Viewlark sample viewer";

// A text as shown: printable ASCII as it is, other bytes as \xNN.
std::string Shown(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash passes unchanged, so Windows paths stay readable. Bytes are taken as
        // unsigned, so 0xE9 becomes \xE9 without sign extension.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Keeps the separator, so a file name can be appended directly: "C:\APP\VLRK.EXE" gives "C:\APP\".
// Without any separator the result is empty and the appended name stays relative.
std::string Directory(const std::string &path) {
    std::string::size_type cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Appends to bytes and returns false only when the open fails. An empty file gives true and no
// bytes, which AddOptions reports as too short rather than as none.
bool ReadWhole(const std::string &path, std::vector<unsigned char> &bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char chunk[4096];
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with a count of zero, so the count must be tested too
    // or the loop would not end.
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
    char line[160];
    if (bytes.size() < 2) {
        report += "vlrk.opt: too short for its pair count\r\n";
        return;
    }
    // Low byte first: bytes 02 01 give 0x0102, or 258 pairs.
    unsigned count = bytes[0] | static_cast<unsigned>(bytes[1]) << 8;
    std::snprintf(line, sizeof line, "vlrk.opt: %u pairs\r\n", count);
    report += line;
    std::size_t at = 2;
    // Takes the text up to the next NUL and moves the shared position past it. Returns false when
    // the bytes run out before a NUL, so an unterminated last text does not count.
    auto next = [&bytes, &at](std::string &text) {
        text.clear();
        while (at < bytes.size() && bytes[at] != '\0')
            text += static_cast<char>(bytes[at++]);
        if (at == bytes.size())
            return false;
        ++at; // the NUL
        return true;
    };
    for (unsigned i = 0; i < count; ++i) {
        std::string key, value;
        if (!next(key) || !next(value)) {
            std::snprintf(line, sizeof line, "vlrk.opt: ends inside pair %u of %u\r\n", i + 1,
                          count);
            report += line;
            return;
        }
        // Joined as strings, not through the fixed line buffer, because a key or value has no
        // length limit.
        report += "  " + Shown(key) + "=" + Shown(value) + "\r\n";
    }
    if (at != bytes.size()) {
        std::snprintf(line, sizeof line, "vlrk.opt: %u bytes after the last pair\r\n",
                      static_cast<unsigned>(bytes.size() - at));
        report += line;
    }
}

std::string Report(const char *arguments) {
    char self[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A failed call returns 0 and leaves an empty path; a truncated one returns MAX_PATH, and the
    // extra array element holds the terminator.
    self[n < MAX_PATH ? n : MAX_PATH] = '\0';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);

    // Lines end in CR LF because a multiline edit control breaks lines only there.
    std::string report = "Viewlark sample viewer started\r\n";
    report += "command line: \"" + Shown(arguments ? arguments : "") + "\"\r\n";
    report += "started as: " + Shown(GetCommandLineA()) + "\r\n";
    report += "program: " + Shown(self) + "\r\n";
    // wShowWindow has a meaning only when the starting process set this flag.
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
        MoveWindow(GetDlgItem(window, kReportId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    // DefWindowProcA answers WM_CLOSE by destroying the window, which leads here; the quit message
    // then ends WinMain's loop.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int show) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        return 1;
    HWND window = CreateWindowA(kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 480, 260, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    // The temporary report string lives until this call returns, and the control keeps its own
    // copy of the text.
    HWND report = CreateWindowA(
        "EDIT", Report(arguments).c_str(),
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
        0, window, reinterpret_cast<HMENU>(kReportId), instance, nullptr);
    SendMessageA(report, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), 0);
    RECT client{};
    GetClientRect(window, &client);
    // The control was created with no size, so it gets the client area here; later changes arrive
    // through WM_SIZE.
    MoveWindow(report, 0, 0, client.right, client.bottom, FALSE);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
