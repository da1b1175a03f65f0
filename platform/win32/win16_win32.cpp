// win16_win32.cpp -- the Win16 subset on real Windows: 16-bit handles over
// Win32 ones, and the messages whose packing changed between the two.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/strings/copied_pages.h"
#include "platform/win16.h"
#include "platform/win32/bridge.h"
#include "platform/win32/handle_table.h"

namespace {

// Win32 numbers of what the thunk translates.
constexpr UINT kWin32CtlColorFirst = 0x0132; // WM_CTLCOLORMSGBOX; + CTLCOLOR_* kind
constexpr UINT kWin32CtlColorLast = 0x0138;  // WM_CTLCOLORSTATIC
constexpr UINT kWin32GetSel = 0x00B0, kWin32SetSel = 0x00B1, kWin32LineScroll = 0x00B6,
               kWin32ScrollCaret = 0x00B7, kWin32ReplaceSel = 0x00C2, kWin32SetReadOnly = 0x00CF;

// One table maps 16-bit handles to Win32 handles, whatever their kind.
HandleTable<WORD> &Handles() {
    static HandleTable<WORD> table;
    return table;
}
WORD Wrap(w32::Handle real) {
    return Handles().wrap(real);
}
w32::Handle Real(WORD handle) {
    return Handles().unwrap(handle);
}

// A device context handed to a dialog procedure for one message; its number
// is given back afterwards unless the installer already held it (GetDC).
class ScopedDc {
  public:
    explicit ScopedDc(w32::Handle real) : held_(Handles().holds(real)), handle_(Wrap(real)) {}
    ScopedDc(const ScopedDc &) = delete;
    ScopedDc &operator=(const ScopedDc &) = delete;
    ~ScopedDc() {
        if (!held_)
            Handles().forget(handle_);
    }
    WORD get() const { return handle_; }

  private:
    bool held_;
    WORD handle_;
};

// Timers as Win16 numbers them: a window's timer asked for with id 0, or a
// timer without a window, gets an id of its own from 0x8000 up (0 would read
// as failure), and a timer procedure gets the 16-bit window and id.
class TimerTable {
  public:
    UINT start(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) {
        for (Timer &t : timers_)
            if (window != 0 && t.window == window && t.requested == id) {
                // The same timer again: it starts over.
                t.proc = proc;
                std::uintptr_t restarted =
                    w32::StartTimer(Real(window), t.real, milliseconds, proc ? Tick : nullptr);
                return restarted != 0 ? t.given : 0;
            }
        UINT given = id;
        if (window == 0 || id == 0) {
            given = 0;
            for (UINT candidate = kGeneratedIds; candidate != 0 && given == 0; ++candidate)
                if (!find_given(window, candidate))
                    given = candidate;
            if (given == 0)
                return 0;
        }
        std::uintptr_t real =
            w32::StartTimer(Real(window), window ? given : 0, milliseconds, proc ? Tick : nullptr);
        if (real == 0)
            return 0;
        timers_.push_back(Timer{window, id, given, window ? given : real, proc});
        return given;
    }
    BOOL stop(HWND window, UINT id) {
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->window == window && (it->given == id || (id == 0 && it->requested == 0))) {
                BOOL stopped = w32::StopTimer(Real(window), it->real);
                timers_.erase(it);
                return stopped;
            }
        return w32::StopTimer(Real(window), id);
    }

  private:
    static constexpr UINT kGeneratedIds = 0x8000;
    struct Timer {
        HWND window;
        UINT requested, given;
        std::uintptr_t real; // the Win32 id
        TIMERPROC proc;
    };

    const Timer *find_given(HWND window, UINT given) const {
        for (const Timer &t : timers_)
            if (t.window == window && t.given == given)
                return &t;
        return nullptr;
    }
    static void Tick(w32::Handle window, std::uintptr_t real, std::uint32_t time);

    std::vector<Timer> timers_;
};

TimerTable &Timers() {
    static TimerTable table;
    return table;
}

void TimerTable::Tick(w32::Handle window, std::uintptr_t real, std::uint32_t time) {
    HWND handle = Wrap(window);
    for (const Timer &t : Timers().timers_)
        if (t.window == handle && t.real == real && t.proc) {
            TIMERPROC proc = t.proc; // the procedure may stop its own timer
            proc(handle, WM_TIMER, t.given, time);
            return;
        }
}

w32::Rect ToWin32(const RECT *r) {
    return w32::Rect{r->left, r->top, r->right, r->bottom};
}

std::intptr_t DialogThunk(w32::Handle dialog, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam, void *context) {
    auto proc = reinterpret_cast<DLGPROC>(context);
    HWND hwnd = Wrap(dialog);
    if (message >= kWin32CtlColorFirst && message <= kWin32CtlColorLast) {
        WORD kind = static_cast<WORD>(message - kWin32CtlColorFirst);
        // Win32 colours a read-only edit as a static; Windows 3.1 asked for
        // it as the edit it is, and the dialogs keep edits white.
        if (kind == CTLCOLOR_STATIC && w32::IsEdit(static_cast<w32::Handle>(lParam)))
            kind = CTLCOLOR_EDIT;
        ScopedDc dc(wParam);
        BOOL brush = proc(hwnd, WM_CTLCOLOR, dc.get(),
                          MAKELPARAM(Wrap(static_cast<w32::Handle>(lParam)), kind));
        return static_cast<std::intptr_t>(Real(static_cast<WORD>(brush)));
    }
    switch (message) {
    case WM_INITDIALOG:
        return proc(hwnd, WM_INITDIALOG, Wrap(wParam), 0);
    case WM_COMMAND:
        return proc(hwnd, WM_COMMAND, LOWORD(wParam),
                    MAKELPARAM(Wrap(static_cast<w32::Handle>(lParam)), HIWORD(wParam)));
    case WM_TIMER:
        return proc(hwnd, WM_TIMER, static_cast<WPARAM>(wParam), 0);
    case WM_CLOSE:
        return proc(hwnd, WM_CLOSE, 0, 0);
    default:
        return proc(hwnd, static_cast<UINT>(message), static_cast<WPARAM>(wParam), lParam);
    }
}

} // namespace

// The process starts here, not in a WinMain: on mingw WinMain has C linkage
// whatever its arguments, and the name belongs to the installer's own entry
// point (platform/win16.h). The start-up code calls main when a program has one.
int main() {
    w32::Startup start = w32::StartupInfo();
    // The switches look for a blank before their hyphen, as Windows 3.1 gave them.
    std::string line = " ";
    line += start.arguments ? start.arguments : "";
    return ::WinMain(Wrap(start.instance), 0, line.data(), static_cast<std::int16_t>(start.show));
}

BOOL RunFromTemporaryCopy(HINSTANCE instance, LPSTR modulePath, std::int16_t size) {
    if (GetModuleFileName(instance, modulePath, size) == 0)
        return FALSE;
    return w32::HandToTemporaryCopy(modulePath, static_cast<std::uint32_t>(size)) ? TRUE : FALSE;
}

// Win32 cuts a path that does not fit and returns the size; Win16 callers
// would take the cut path for a folder. Such a path is a failure here.
std::int16_t GetModuleFileName(HINSTANCE instance, LPSTR fileName, std::int16_t size) {
    if (size <= 0)
        return 0;
    std::uint32_t n =
        w32::ModuleFileName(Real(instance), fileName, static_cast<std::uint32_t>(size));
    if (n == 0 || n >= static_cast<std::uint32_t>(size)) {
        fileName[0] = '\0';
        return 0;
    }
    return static_cast<std::int16_t>(n);
}
// What Windows NT tells a 16-bit program: Windows 3.10 in the low word (major
// in the low byte), the DOS version of the DOS services in the high word
// (major in the high byte), as the emulated Windows packs it.
DWORD GetVersion(void) {
    const dos::Personality &d = dos::TheDos().personality;
    WORD windows = w32::IsNt() ? 0x0A03 : 0x5F03; // 3.10 on NT, 3.95 on Windows 95
    return windows | (static_cast<DWORD>(d.minor) << 16) | (static_cast<DWORD>(d.major) << 24);
}
DWORD GetWinFlags(void) {
    return 0x0001 | 0x0004 | 0x0020 | (w32::IsNt() ? WF_WINNT : 0);
}
DWORD GetTickCount(void) {
    return w32::TickCount();
}
UINT WinExec(LPCSTR commandLine, UINT showCommand) {
    return static_cast<UINT>(w32::Exec(commandLine, showCommand));
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return Wrap(w32::GlobalAllocate(flags, bytes));
}
LPVOID GlobalLock(HGLOBAL block) {
    return w32::GlobalLockBlock(Real(block));
}
BOOL GlobalUnlock(HGLOBAL block) {
    return w32::GlobalUnlockBlock(Real(block));
}
HGLOBAL GlobalFree(HGLOBAL block) {
    if (w32::GlobalFreeBlock(Real(block)) != 0)
        return block;
    Handles().forget(block);
    return 0;
}
HGLOBAL GlobalHandle(LPCVOID p) {
    return Wrap(w32::GlobalHandleOf(p));
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    return Wrap(w32::FindResourceEntry(Real(instance), name, type));
}
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
    return Wrap(w32::LoadResourceData(Real(instance), Real(resource)));
}
LPVOID LockResource(HGLOBAL resource) {
    return w32::LockResourceData(Real(resource));
}
BOOL FreeResource(HGLOBAL) {
    return FALSE;
} // Win32 frees resources with the module
DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    return w32::ResourceSize(Real(instance), Real(resource));
}

// The payload's pages, copied out of the installer's own image (64 KB a
// refill), leave the working set (see platform/strings/copied_pages.h).
void strings::ReleaseCopiedPages(const void *src, std::size_t count) {
    w32::GiveBackImagePages(src, count);
}

void DiscardResourceBytes(LPCVOID bytes, DWORD count) {
    w32::GiveBackImagePages(bytes, count);
}

std::int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc) {
    return static_cast<std::int16_t>(w32::RunDialog(Real(instance), templateName, Real(owner),
                                                    DialogThunk,
                                                    reinterpret_cast<void *>(dialogProc)));
}
void EndDialog(HWND dialog, std::int16_t result) {
    w32::EndDialogWith(Real(dialog), result);
}
HWND GetDlgItem(HWND dialog, std::int16_t id) {
    return Wrap(w32::DialogItem(Real(dialog), id));
}
void SetDlgItemText(HWND dialog, std::int16_t id, LPCSTR text) {
    w32::SetItemText(Real(dialog), id, text);
}
std::int16_t GetDlgItemText(HWND dialog, std::int16_t id, LPSTR text, std::int16_t size) {
    return static_cast<std::int16_t>(w32::GetItemText(Real(dialog), id, text, size));
}
void SetWindowText(HWND window, LPCSTR text) {
    w32::SetText(Real(window), text);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    w32::Handle real = Real(window);
    switch (message) {
    case EM_GETSEL:
        return static_cast<LRESULT>(w32::Send(real, kWin32GetSel, 0, 0));
    case EM_SETSEL: {
        WORD end = HIWORD(lParam);
        w32::Send(real, kWin32SetSel, LOWORD(lParam), end == 0xFFFF ? -1 : end);
        if (wParam == 0)
            w32::Send(real, kWin32ScrollCaret, 0, 0);
        return 0;
    }
    case EM_LINESCROLL:
        return static_cast<LRESULT>(w32::Send(real, kWin32LineScroll,
                                              static_cast<std::int16_t>(HIWORD(lParam)),
                                              static_cast<std::int16_t>(LOWORD(lParam))));
    case EM_REPLACESEL:
        return static_cast<LRESULT>(w32::Send(real, kWin32ReplaceSel, 0, lParam));
    case EM_SETREADONLY:
        return static_cast<LRESULT>(w32::Send(real, kWin32SetReadOnly, wParam, 0));
    case WM_SETFONT:
        return static_cast<LRESULT>(w32::Send(real, WM_SETFONT, Real(wParam), lParam));
    default:
        return static_cast<LRESULT>(w32::Send(real, message, wParam, lParam));
    }
}
LRESULT SendDlgItemMessage(HWND dialog, std::int16_t id, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
void CheckDlgButton(HWND dialog, std::int16_t id, UINT check) {
    w32::CheckButton(Real(dialog), id, check);
}
UINT IsDlgButtonChecked(HWND dialog, std::int16_t id) {
    return static_cast<UINT>(w32::ButtonChecked(Real(dialog), id));
}
HWND SetFocus(HWND window) {
    return Wrap(w32::Focus(Real(window)));
}
BOOL ShowWindow(HWND window, std::int16_t showCommand) {
    return w32::Show(Real(window), showCommand);
}
std::int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return static_cast<std::int16_t>(w32::MessageBoxText(Real(owner), text, caption, type));
}
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC timerProc) {
    return Timers().start(window, id, milliseconds, timerProc);
}
BOOL KillTimer(HWND window, UINT id) {
    return Timers().stop(window, id);
}
void GetClientRect(HWND window, LPRECT rect) {
    w32::Rect r = w32::ClientRect(Real(window));
    *rect = RECT{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                 static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom)};
}

HDC GetDC(HWND window) {
    return Wrap(w32::WindowDc(Real(window)));
}
std::int16_t ReleaseDC(HWND window, HDC dc) {
    std::int16_t released = static_cast<std::int16_t>(w32::ReleaseWindowDc(Real(window), Real(dc)));
    Handles().forget(dc);
    return released;
}
std::int16_t FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
    return static_cast<std::int16_t>(w32::Fill(Real(dc), ToWin32(rect), Real(brush)));
}
void InvertRect(HDC dc, const RECT *rect) {
    w32::Invert(Real(dc), ToWin32(rect));
}
std::int16_t DrawText(HDC dc, LPCSTR text, std::int16_t count, LPRECT rect, UINT format) {
    w32::Rect r = ToWin32(rect);
    return static_cast<std::int16_t>(w32::Draw(Real(dc), text, count, r, format));
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    return w32::BackgroundColor(Real(dc), color);
}
HGDIOBJ GetStockObject(std::int16_t object) {
    return Wrap(w32::StockObject(object));
}
HFONT CreateFontIndirect(const LOGFONT *font) {
    w32::Font f{};
    f.height = font->lfHeight;
    f.width = font->lfWidth;
    f.escapement = font->lfEscapement;
    f.orientation = font->lfOrientation;
    f.weight = font->lfWeight;
    f.italic = font->lfItalic;
    f.underline = font->lfUnderline;
    f.strikeOut = font->lfStrikeOut;
    f.charSet = font->lfCharSet;
    f.outPrecision = font->lfOutPrecision;
    f.clipPrecision = font->lfClipPrecision;
    f.quality = font->lfQuality;
    f.pitchAndFamily = font->lfPitchAndFamily;
    std::memcpy(f.faceName, font->lfFaceName, sizeof f.faceName);
    return Wrap(w32::NewFont(f));
}
BOOL DeleteObject(HGDIOBJ object) {
    if (!w32::DeleteGdiObject(Real(object)))
        return FALSE;
    Handles().forget(object);
    return TRUE;
}

// Registry keys are 32-bit in Win16 and the classes root is 1 in both worlds;
// opened keys are numbered above 0xFFFF so that none can read as the root.
constexpr HKEY kKeyBase = 0x10000;
static HKEY WrapKey(w32::Handle real) {
    if (real == 1)
        return 1;
    WORD handle = Wrap(real);
    return handle == 0 ? 0 : kKeyBase + handle;
}
static w32::Handle RealKey(HKEY key) {
    if (key == 1)
        return 1;
    return key > kKeyBase && key <= kKeyBase + 0xFFFF ? Real(static_cast<WORD>(key - kKeyBase)) : 0;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY *result) {
    w32::Handle opened = 0;
    LONG status = w32::CreateKey(RealKey(key), subKey, &opened);
    *result = status == ERROR_SUCCESS ? WrapKey(opened) : 0;
    return status;
}
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY *result) {
    w32::Handle opened = 0;
    LONG status = w32::OpenKey(RealKey(key), subKey, &opened);
    *result = status == ERROR_SUCCESS ? WrapKey(opened) : 0;
    return status;
}
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size) {
    return w32::SetKey(RealKey(key), subKey, type, data, size);
}
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG *size) {
    return w32::QueryKey(RealKey(key), subKey, value, size);
}
LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    return w32::DeleteKey(RealKey(key), subKey);
}
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
    return w32::EnumKey(RealKey(key), index, name, size);
}
LONG RegSetUninstallEntry(const UNINSTALLENTRY *entry) {
    if (!entry)
        return ERROR_BADKEY;
    return w32::SetUninstallEntry({entry->keyName, entry->displayName, entry->installLocation,
                                   entry->uninstallString, entry->quietUninstallString,
                                   entry->displayIcon, entry->estimatedKilobytes});
}
LONG RegDeleteUninstallEntry(LPCSTR keyName) {
    return w32::DeleteUninstallEntry(keyName);
}
LONG RegCloseKey(HKEY key) {
    LONG status = w32::CloseKey(RealKey(key));
    if (status == ERROR_SUCCESS && key != 1)
        Handles().forget(static_cast<WORD>(key - kKeyBase));
    return status;
}
