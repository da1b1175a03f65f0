/* win16_win32_check.cpp -- win16-check.exe: the Win16 subset on real Windows
   checked from the inside, run under Wine by tests/wine/platform.sh. It is
   the installer's place in the program (its WinMain), with dialog 210 of the
   installer's resources as the window under test: what the thunk changes
   (WM_CTLCOLOR kinds, the WM_COMMAND and EM_* packing, timer ids, 16-bit
   handles) and the DOS services over the Win32 file calls, long names
   included. Prints one line per failed check and "ok" at the end. */
#include <cstdio>
#include <cstring>

#include "platform/win16.h"

namespace {

// CHECK and the watchdog timer add to this count; WinMain turns it into the last printed line and
// the exit code.
int failures = 0;

// A failed check is counted and the run goes on, so code that depends on the checked value needs
// its own guard, as the handle loops have. The do/while makes the macro a single statement, which
// lets it stand as the body of an if without braces.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #condition);                       \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

// The same number as IDC_AGREEMENT_TEXT in dialog 210.
constexpr std::int16_t kText = 101;
// EN_CHANGE, which the Win16 packing carries in the high word of lParam.
constexpr WORD kEnChange = 0x0300;

// What the dialog and timer procedures leave for WinMain, which reads it after DialogBox has
// returned. It is global because neither procedure is given a context pointer.
struct DialogSeen {
    // Indexed by the CTLCOLOR_* kind, 0 up to CTLCOLOR_STATIC, which is 6.
    bool kinds[7] = {};
    bool changed = false;
    int ticks = 0;
    int procTicks = 0;
    UINT timer = 0;
    UINT windowless = 0;
    HWND dialog = 0;
} seen;

// Reached through TimerTable::Tick, not through the dialog procedure, so its ticks have a count of
// their own. The id must be the generated one that SetTimer returned, not the 0 that was asked
// for.
void CALLBACK WindowlessTick(HWND window, UINT message, UINT id, DWORD) {
    CHECK(window == 0);
    CHECK(message == WM_TIMER);
    CHECK(id == seen.windowless);
    ++seen.procTicks;
}

void CheckDrawing(HWND dialog) {
    HWND text = GetDlgItem(dialog, kText);
    RECT r;
    GetClientRect(text, &r);
    CHECK(r.right > 0 && r.bottom > 0);
    // Device contexts come and go; their 16-bit numbers must not run out.
    for (long i = 0; i < 70000; ++i) {
        // 70,000 rounds are more than the 65,536 values of a 16-bit handle, so a number kept by
        // ReleaseDC in each round would exhaust the table before the loop ends. The break leaves
        // one failure line instead of thousands.
        HDC dc = GetDC(text);
        if (dc == 0) {
            CHECK(dc != 0);
            break;
        }
        ReleaseDC(text, dc);
    }
    HDC dc = GetDC(text);
    CHECK(FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)) != 0);
    CHECK(DrawText(dc, "50%", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP) > 0);
    InvertRect(dc, &r);
    ReleaseDC(text, dc);
}

// WM_INITDIALOG does the control checks and starts three timers; their ticks then drive the rest
// until the dialog ends itself with 42, or with -2 when the watchdog fires first. No user input is
// needed.
BOOL CALLBACK CheckDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        seen.dialog = dialog;
        CHECK(dialog != 0);
        CHECK(GetDlgItem(dialog, kText) != 0);
        // Win16 puts both ends of the selection in lParam. The end 0xFFFF becomes -1 in
        // SendMessage and selects the whole text, so the next message replaces all of it, and that
        // replacement raises the EN_CHANGE checked through seen.changed.
        SendDlgItemMessage(dialog, kText, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        SendDlgItemMessage(dialog, kText, EM_REPLACESEL, 0, (LPARAM) "hello, world");
        char text[32] = {};
        CHECK(GetDlgItemText(dialog, kText, text, sizeof text) == 12);
        CHECK(std::strcmp(text, "hello, world") == 0);
        SendDlgItemMessage(dialog, kText, EM_SETSEL, 0, MAKELPARAM(2, 5));
        // Start in the low word, end in the high one: 2 and 5 come back as 0x00050002.
        DWORD selection = (DWORD)SendDlgItemMessage(dialog, kText, EM_GETSEL, 0, 0);
        CHECK(LOWORD(selection) == 2 && HIWORD(selection) == 5);
        // The low word counts lines and is signed. -10000 travels as 55536, and SendMessage has to
        // widen it back to -10000, or the text would scroll down instead of up.
        SendDlgItemMessage(dialog, kText, EM_LINESCROLL, 0, MAKELPARAM(-10000, 0));
        // Win32 colours a read-only edit as a static, so this sets up the WM_CTLCOLOR check that
        // the text still asks as an edit.
        SendDlgItemMessage(dialog, kText, EM_SETREADONLY, 1, 0);

        LOGFONT font = {};
        font.lfHeight = -11;
        font.lfWeight = FW_NORMAL;
        std::strcpy(font.lfFaceName, "Times New Roman");
        HFONT created = CreateFontIndirect(&font);
        CHECK(created != 0);
        SendDlgItemMessage(dialog, kText, WM_SETFONT, (WPARAM)created, 0);
        // The control does not own its font, so it is moved to a stock font before the created one
        // is deleted.
        SendDlgItemMessage(dialog, kText, WM_SETFONT, (WPARAM)GetStockObject(SYSTEM_FONT), 0);
        CHECK(DeleteObject(created));

        // A window's timer asked for with id 0 still gets an id that is not 0,
        // and WM_TIMER carries that id.
        seen.timer = SetTimer(dialog, 0, 20, 0);
        CHECK(seen.timer != 0);
        seen.windowless = SetTimer(0, 0, 20, WindowlessTick);
        CHECK(seen.windowless >= 0x8000);
        SetTimer(dialog, 7, 10000, 0); // the watchdog
        return 1;
    }
    case WM_CTLCOLOR: {
        WORD kind = HIWORD(lParam);
        // The array access below has its own bound test because a failed CHECK does not stop the
        // procedure.
        CHECK(kind <= CTLCOLOR_STATIC);
        CHECK(LOWORD(lParam) != 0);
        if (kind <= CTLCOLOR_STATIC)
            seen.kinds[kind] = true;
        // The agreement text is read-only and still asks as an edit.
        if (LOWORD(lParam) == GetDlgItem(dialog, kText))
            CHECK(kind == CTLCOLOR_EDIT);
        CHECK(SetBkColor((HDC)wParam, RGB(192, 192, 192)) != 0xFFFFFFFF);
        // The result is a 16-bit brush handle, which DialogThunk turns back into the Win32 one. A
        // stock brush needs no deletion.
        return (BOOL)GetStockObject(LTGRAY_BRUSH);
    }
    case WM_COMMAND:
        if (wParam == kText && HIWORD(lParam) == kEnChange) {
            CHECK(LOWORD(lParam) == GetDlgItem(dialog, kText));
            seen.changed = true;
        }
        return 1;
    case WM_TIMER:
        // Id 7 was asked for by number and so comes back unchanged. The result -2 also fails
        // WinMain's comparison with 42.
        if (wParam == 7) {
            std::printf("FAIL: the timers did not tick\n");
            ++failures;
            KillTimer(dialog, seen.timer);
            KillTimer(0, seen.windowless);
            EndDialog(dialog, -2);
            return 1;
        }
        CHECK(wParam == seen.timer);
        if (++seen.ticks == 1)
            CheckDrawing(dialog);
        // Several ticks of both kinds are awaited, which shows that the timers repeat and do not
        // fire just once.
        if (seen.ticks >= 3 && seen.procTicks >= 2) {
            CHECK(KillTimer(dialog, seen.timer));
            CHECK(KillTimer(0, seen.windowless));
            CHECK(!KillTimer(0, seen.windowless)); // gone
            KillTimer(dialog, 7);
            EndDialog(dialog, 42);
        }
        return 1;
    }
    return 0;
}

void CheckKernel() {
    DWORD version = GetVersion();
    CHECK(GetWinFlags() & WF_WINNT);
    // On NT the low word is 0x0A03: major 3 in the low byte, minor 10 in the high byte. The DOS
    // half is the other way round, with its major on top.
    CHECK(LOBYTE(LOWORD(version)) == 3 && HIBYTE(LOWORD(version)) == 10);
    CHECK(HIBYTE(HIWORD(version)) >= 5); // the DOS of the DOS services

    for (long i = 0; i < 70000; ++i) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
        if (block == 0) {
            CHECK(block != 0);
            break;
        }
        char *p = (char *)GlobalLock(block);
        CHECK(p != 0 && p[99] == 0);
        // Wrapping the same Win32 handle again must give the number it already has.
        CHECK(GlobalHandle(p) == block);
        GlobalUnlock(block);
        CHECK(GlobalFree(block) == 0);
    }
    // WinExec reports errors as values up to 31.
    CHECK(WinExec("cmd.exe /c exit", SW_HIDE) > 31);
}

void CheckRegistry() {
    HKEY key = 0;
    CHECK(RegCreateKey(HKEY_CLASSES_ROOT, "VlrkCheck\\sub", &key) == ERROR_SUCCESS);
    CHECK(key != 0 && key != HKEY_CLASSES_ROOT);
    CHECK(RegSetValue(key, 0, REG_SZ, "value", 0) == ERROR_SUCCESS);
    CHECK(RegCloseKey(key) == ERROR_SUCCESS);
    char value[16] = {};
    LONG size = sizeof value;
    CHECK(RegQueryValue(HKEY_CLASSES_ROOT, "VlrkCheck\\sub", value, &size) == ERROR_SUCCESS);
    CHECK(std::strcmp(value, "value") == 0);
    // A value longer than the buffer comes back cut, as Win16 gives it.
    char longer[300];
    std::memset(longer, 'v', sizeof longer - 1);
    longer[sizeof longer - 1] = '\0';
    CHECK(RegSetValue(HKEY_CLASSES_ROOT, "VlrkCheck\\long", REG_SZ, longer, 0) == ERROR_SUCCESS);
    char cut[100];
    size = sizeof cut;
    CHECK(RegQueryValue(HKEY_CLASSES_ROOT, "VlrkCheck\\long", cut, &size) == ERROR_SUCCESS);
    CHECK(size == 100 && std::strlen(cut) == 99 && cut[0] == 'v');
    HKEY missing = 0;
    CHECK(RegOpenKey(HKEY_CLASSES_ROOT, "VlrkCheck\\none", &missing) != ERROR_SUCCESS);
    // The subkeys one by one, a name cut to the buffer, then no more.
    HKEY parent = 0;
    CHECK(RegOpenKey(HKEY_CLASSES_ROOT, "VlrkCheck", &parent) == ERROR_SUCCESS);
    char name[64];
    DWORD count = 0;
    while (RegEnumKey(parent, count, name, sizeof name) == ERROR_SUCCESS)
        ++count;
    CHECK(count >= 2);
    CHECK(RegEnumKey(parent, count, name, sizeof name) == ERROR_NO_MORE_ITEMS);
    char two[3];
    CHECK(RegEnumKey(parent, 0, two, sizeof two) == ERROR_SUCCESS && std::strlen(two) <= 2);
    CHECK(RegCloseKey(parent) == ERROR_SUCCESS);
    // A deletion takes the keys below as well, as on Windows 3.1.
    CHECK(RegDeleteKey(HKEY_CLASSES_ROOT, "VlrkCheck") == ERROR_SUCCESS);
    CHECK(RegOpenKey(HKEY_CLASSES_ROOT, "VlrkCheck", &missing) != ERROR_SUCCESS);
    CHECK(RegDeleteKey(HKEY_CLASSES_ROOT, "VlrkCheck") != ERROR_SUCCESS);
}

// The steps build on each other: the folder has to exist before the file is created in it, and the
// file is closed before it is deleted. Clearing the registers between calls keeps one call's
// results out of the next one's input.
void CheckDos() {
    char fileSystem[32] = {};
    DOSREGS r = {};
    r.ax = 0x71A0;
    r.ds_dx = "C:\\";
    r.es_di = fileSystem;
    r.cx = sizeof fileSystem;
    // Carry is set beforehand so that a service which leaves the registers untouched reads as a
    // failure.
    r.carry = 1;
    DOS3Call(&r);
    CHECK(!r.carry); // long file names on Windows NT
    CHECK(r.cx >= 255);

    r = {};
    r.ax = 0x7139;
    r.ds_dx = "C:\\vlrk check";
    DOS3Call(&r);
    CHECK(!r.carry);

    r = {};
    r.ax = 0x716C;
    r.bx = 2;    // read and write
    r.dx = 0x12; // create, or replace
    r.ds_si = "C:\\vlrk check\\a long file name.text";
    DOS3Call(&r);
    CHECK(!r.carry);
    HFILE file = (HFILE)r.ax;
    // DOS keeps handles 0 to 4 for its standard devices.
    CHECK(file >= 5);
    CHECK(_hwrite(file, "0123456789", 10) == 10);
    CHECK(_llseek(file, 2, 0) == 2);
    char back[4] = {};
    CHECK(_hread(file, back, 3) == 3 && std::memcmp(back, "234", 3) == 0);
    CHECK(_llseek(file, 0, 2) == 10);
    CHECK(_lclose(file) == 0);

    r = {};
    r.ax = 0x7141;
    r.ds_dx = "C:\\vlrk check\\a long file name.text";
    DOS3Call(&r);
    CHECK(!r.carry);
    r = {};
    r.ax = 0x7141;
    r.ds_dx = "C:\\vlrk check\\a long file name.text";
    DOS3Call(&r);
    CHECK(r.carry && r.ax == 2); // file not found
}

} // namespace

// Entered from w32::RunInstaller, which puts a blank before the command line; the first checks
// rely on that.
std::int16_t WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, std::int16_t) {
    CHECK(instance != 0);
    CHECK(commandLine != 0 && commandLine[0] == ' ');
    char module[260] = {};
    CHECK(GetModuleFileName(instance, module, sizeof module) > 0);
    CHECK(std::strstr(module, "win16-check") != 0);

    CheckKernel();
    CheckRegistry();
    CheckDos();

    CHECK(DialogBox(instance, MAKEINTRESOURCE(210), 0, CheckDialogProc) == 42);
    CHECK(seen.kinds[CTLCOLOR_DLG]);
    CHECK(seen.kinds[CTLCOLOR_STATIC]);
    CHECK(seen.kinds[CTLCOLOR_EDIT]);
    CHECK(seen.changed);
    // No dialog has the number 999, so DialogBox must report failure and the procedure is not run
    // again.
    CHECK(DialogBox(instance, MAKEINTRESOURCE(999), 0, CheckDialogProc) == -1);

    std::printf(failures ? "%d failed\n" : "ok\n", failures);
    std::fflush(stdout);
    return failures ? 1 : 0;
}
