// message.cpp -- SendMessage: to a dialog procedure with the dialog
// manager's default processing behind it, or to a control class.
#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"

namespace emu {

// Delivers a message according to the kind of window its handle names. SendMessage and
// SendDlgItemMessage lead to send, which answers 0 for a handle without a window and otherwise
// chooses between dialog and control. A dialog's procedure sees the message first, and a WM_CLOSE
// it leaves unhandled comes back to it as a WM_COMMAND for IDCANCEL.
LRESULT User::send_to_dialog(Window &dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = dialog.handle;
    BOOL handled = dialog.proc ? dialog.proc(handle, message, wParam, lParam) : FALSE;
    if (handled == 0 && message == WM_CLOSE) {
        // Close on the system menu is Cancel to a dialog that does not take it itself.
        HWND cancel = GetDlgItem(handle, IDCANCEL);
        // Looked up again by handle, since the procedure may have destroyed the dialog and left
        // the reference dangling.
        if (Window *d = window(handle))
            send_to_dialog(*d, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, kBnClicked));
    }
    return handled;
}

LRESULT User::send_to_control(Window &control, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the switch, so every kind of control keeps its font; the low word of lParam
    // says whether to repaint now.
    if (message == WM_SETFONT) {
        control.font = wParam;
        if (LOWORD(lParam))
            control.dirty = true;
        return 0;
    }
    switch (control.kind) {
    case ControlKind::Edit:
        return EditMessage(control, message, wParam, lParam);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::PushButton:
        if (message == kBmGetCheck)
            return control.check;
        if (message == kBmSetCheck)
            set_check(control, wParam);
        return 0;
    default:
        return 0;
    }
}

LRESULT User::send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = window(handle);
    if (!w)
        return 0;
    if (w->kind == ControlKind::Dialog)
        return send_to_dialog(*w, message, wParam, lParam);
    return send_to_control(*w, message, wParam, lParam);
}

} // namespace emu

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return emu::TheMachine().user.send(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, std::int16_t id, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
