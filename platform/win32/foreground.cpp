// foreground.cpp -- the installer keeps the keyboard while the shell opens
// the windows the installer asked it for (foreground.h).
#include <windows.h>

#include <initializer_list>

#include "platform/win32/foreground.h"

namespace w32 {

namespace {

// Started on a dialog that lost the foreground: the answer comes once the
// window that took it has come up. Under Wine a window takes the keyboard
// (the X focus) as it is mapped, which comes after its activation: a
// foreground taken back before that leaves the keys going to it.
constexpr UINT_PTR kTakeBackTimer = 0x7F57;
constexpr UINT kTakeBackMs = 300;

struct Hold {
    bool held = false;      // from the first DDE conversation on
    bool suspended = false; // while a program the installer starts comes up
    HHOOK hook = nullptr;
    // Whether the last key or click the installer's thread took from its
    // queue asked for another window: a key with Alt held, or a Windows key
    // (the Start menu opens as it is let go).
    bool switch_asked = false;

    Hold() = default;
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    ~Hold() {
        if (hook)
            UnhookWindowsHookEx(hook);
    }
};

Hold &TheHold() {
    static Hold hold;
    return hold;
}

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// Sees every message the installer's thread takes from its queue, the modal
// loops of its dialogs and message boxes included.
LRESULT CALLBACK SeeInput(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG *m = reinterpret_cast<const MSG *>(lParam);
        if (IsInput(m->message) && m->message != WM_MOUSEMOVE && m->message != WM_NCMOUSEMOVE) {
            Hold &hold = TheHold();
            hold.switch_asked = m->message == WM_SYSKEYDOWN || m->message == WM_SYSKEYUP ||
                                ((m->message == WM_KEYDOWN || m->message == WM_KEYUP) &&
                                 (m->wParam == VK_LWIN || m->wParam == VK_RWIN));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool OursInFront() {
    DWORD process = 0;
    HWND front = GetForegroundWindow();
    return front && GetWindowThreadProcessId(front, &process) && process == GetCurrentProcessId();
}

// Whether the user is taking another window now: a mouse button held (a
// click on it or on the taskbar), Alt (Alt+Tab, Alt+Esc) or a Windows key.
// A window that came up by itself has none of these; the pointer's moves
// do not count, since a window appearing under the pointer makes one.
bool UserIsSwitching() {
    for (int key : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_MENU, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(key) & 0x8000)
            return true;
    return false;
}

} // namespace

void HoldForeground() {
    Hold &hold = TheHold();
    if (hold.held)
        return;
    hold.held = true;
    hold.switch_asked = false;
    hold.hook = SetWindowsHookExA(WH_GETMESSAGE, SeeInput, nullptr, GetCurrentThreadId());
    // Refused where the installer is not in front now (between two dialogs):
    // then its next dialog takes the lock as it comes to the front.
    LockSetForegroundWindow(LSFW_LOCK);
}

void ReleaseForeground() {
    Hold &hold = TheHold();
    if (!hold.held)
        return;
    hold.suspended = true;
    LockSetForegroundWindow(LSFW_UNLOCK);
}

void ResumeForeground() {
    Hold &hold = TheHold();
    if (!hold.held || !hold.suspended)
        return;
    hold.suspended = false;
    if (OursInFront())
        LockSetForegroundWindow(LSFW_LOCK);
}

bool ForegroundMessage(Handle dialog, std::uint32_t message, std::uintptr_t wParam) {
    HWND window = reinterpret_cast<HWND>(dialog);
    Hold &hold = TheHold();
    if (message == WM_ACTIVATEAPP && hold.held && !hold.suspended) {
        // Whether the user asked for the change is seen as it happens: a
        // click is over before the window that took the foreground is up.
        if (wParam)
            LockSetForegroundWindow(LSFW_LOCK);
        else if (!hold.switch_asked && !UserIsSwitching())
            SetTimer(window, kTakeBackTimer, kTakeBackMs, nullptr);
        return false;
    }
    if (message != WM_TIMER || wParam != kTakeBackTimer)
        return false;
    KillTimer(window, kTakeBackTimer);
    if (hold.suspended || OursInFront())
        return true;
    // The window in front has come up when its thread answers: it has
    // handled what was queued for it before.
    DWORD_PTR answer = 0;
    HWND front = GetForegroundWindow();
    if (front && !SendMessageTimeoutA(front, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer))
        return true; // a program that hangs in front is left there: the user sees it
    // The dialog's message box, where one is up, is what waits.
    SetForegroundWindow(GetLastActivePopup(window));
    return true;
}

} // namespace w32
