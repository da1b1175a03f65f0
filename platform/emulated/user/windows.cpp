// windows.cpp -- window state: texts, check states, focus, visibility, and
// the USER calls that read and change it.
#include <algorithm>
#include <cstring>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"

namespace emu {

// Keeps the state of the emulated windows and answers the USER calls on it. The calls at the end
// find a window by handle, or a control by dialog and id, in TheMachine().user, then read its
// fields or go through set_text, set_check and set_focus. What is not found is left alone or reads
// as zero. Nothing is drawn here: a change sets the window's dirty flag, and set_focus also tells
// the dialog about edits that lose or gain the focus.
std::int16_t CtlColorKind(const Window &w) {
    switch (w.kind) {
    case ControlKind::Dialog:
        return w.message_box ? CTLCOLOR_MSGBOX : CTLCOLOR_DLG;
    case ControlKind::Edit:
        return CTLCOLOR_EDIT;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
        return CTLCOLOR_BTN;
    default:
        return CTLCOLOR_STATIC;
    }
}

// Three-state buttons go up to 2, others up to 1, so set_check turns a 2 meant for a two-state box
// into 1.
UINT MaxCheck(const Window &w) {
    std::uint32_t t = ButtonType(w);
    return t == style::k3State || t == style::kAuto3State ? 2 : 1;
}

// Cuts the text at kTextLimit. In an edit the caret, selection and scroll position go back to the
// start, as the old offsets could lie beyond a shorter text.
void User::set_text(Window &w, std::string_view text) {
    w.text.assign(text.substr(0, std::min(text.size(), kTextLimit)));
    if (w.kind == ControlKind::Edit) {
        w.sel_start = w.sel_end = w.caret = 0;
        w.first_line = w.first_column = 0;
    }
    w.dirty = true;
}

// Touches this button only: checking a radio button does not clear the others. The button is
// marked dirty only if its state really changes.
void User::set_check(Window &button, UINT check) {
    if (button.kind != ControlKind::CheckBox && button.kind != ControlKind::RadioButton)
        return;
    // A state beyond what the button holds is taken as its highest state.
    UINT state = std::min(check, MaxCheck(button));
    if (button.check != state) {
        button.check = state;
        button.dirty = true;
    }
}

// Returns the control that had the focus before, or 0 if there was none or the handle is unknown.
// Handle 0 takes the focus away from the top dialog's control.
HWND User::set_focus(HWND handle, bool by_dialog_manager) {
    Window *target = window(handle);
    Window *dialog = handle ? dialog_of(handle) : window(top());
    if (!dialog || (handle && !target))
        return 0;
    HWND previous = dialog->focus;
    // Only a window with a parent can hold the focus; for any other the dialog is left with none.
    HWND focus = (target && target->parent) ? handle : 0;
    Window *old_control = window(previous);
    Window *new_control = window(focus);
    // The dialog manager selects the whole text of an edit it moves the focus to.
    if (by_dialog_manager && new_control && new_control->kind == ControlKind::Edit)
        EditSetSelection(*new_control, 0, 0xFFFF, false);
    // Focusing the same control again sends no notifications, though the selection above has been
    // made by then.
    if (previous == focus)
        return previous;
    // Stored before the messages below are sent, so a dialog procedure that runs during them finds
    // the new focus in place.
    dialog->focus = focus;
    // The default push button's mark follows a focused push button.
    for (HWND h : dialog->controls)
        if (Window *c = window(h); c && c->kind == ControlKind::PushButton)
            c->dirty = true;
    // The edit losing the focus is reported before the one gaining it. Both messages carry the
    // control's handle in the low word of lParam and the notification code in the high word.
    if (old_control) {
        old_control->dirty = true;
        if (old_control->kind == ControlKind::Edit)
            send_to_dialog(*dialog, WM_COMMAND, static_cast<WPARAM>(old_control->id),
                           MAKELPARAM(previous, kEnKillFocus));
    }
    if (new_control) {
        new_control->dirty = true;
        if (new_control->kind == ControlKind::Edit)
            send_to_dialog(*dialog, WM_COMMAND, static_cast<WPARAM>(new_control->id),
                           MAKELPARAM(focus, kEnSetFocus));
    }
    return previous;
}

} // namespace emu

using emu::TheMachine;

HWND GetDlgItem(HWND dialog, std::int16_t id) {
    emu::Window *c = TheMachine().user.control(dialog, id);
    return c ? c->handle : 0;
}

void SetWindowText(HWND window, LPCSTR text) {
    if (emu::Window *w = TheMachine().user.window(window))
        TheMachine().user.set_text(*w, text ? text : "");
}

void SetDlgItemText(HWND dialog, std::int16_t id, LPCSTR text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

// The size includes the terminating zero: with size 5, "Viewlark" is copied as "View" and 4 is
// returned. A missing control gives an empty string and 0. Sizes of 0 or less are turned away
// first, as size - 1 would become a huge unsigned number.
std::int16_t GetDlgItemText(HWND dialog, std::int16_t id, LPSTR text, std::int16_t size) {
    if (!text || size <= 0)
        return 0;
    emu::Window *c = TheMachine().user.control(dialog, id);
    std::size_t n = c ? std::min(c->text.size(), static_cast<std::size_t>(size - 1)) : 0;
    if (n)
        std::memcpy(text, c->text.data(), n);
    text[n] = '\0';
    return static_cast<std::int16_t>(n);
}

void CheckDlgButton(HWND dialog, std::int16_t id, UINT check) {
    if (emu::Window *c = TheMachine().user.control(dialog, id))
        TheMachine().user.set_check(*c, check);
}

UINT IsDlgButtonChecked(HWND dialog, std::int16_t id) {
    emu::Window *c = TheMachine().user.control(dialog, id);
    return c ? c->check : 0;
}

HWND SetFocus(HWND window) {
    return TheMachine().user.set_focus(window, false);
}

// Returns whether the window was visible before, not whether the call worked. Every command except
// SW_HIDE shows it.
BOOL ShowWindow(HWND window, std::int16_t showCommand) {
    auto &user = TheMachine().user;
    emu::Window *w = user.window(window);
    if (!w)
        return FALSE;
    BOOL was_visible = w->visible ? TRUE : FALSE;
    w->visible = showCommand != SW_HIDE;
    w->dirty = true;
    if (emu::Window *parent = user.window(w->parent))
        parent->dirty = true; // the dialog's background shows where the control was
    return was_visible;
}

// The rectangle starts at 0, 0, so its right and bottom are the width and height. An unknown
// window gives an empty one.
void GetClientRect(HWND window, LPRECT rect) {
    if (!rect)
        return;
    emu::Window *w = TheMachine().user.window(window);
    *rect = RECT{0, 0, w ? w->cx : std::int16_t{0}, w ? w->cy : std::int16_t{0}};
}
