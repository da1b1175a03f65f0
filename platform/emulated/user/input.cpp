// input.cpp -- what the dialog manager does with the user's mouse and keys,
// as Windows does it: buttons take the focus and notify, auto buttons change
// state themselves, Enter presses the default push button, Escape is Cancel,
// Tab and Shift+Tab walk the tab stops, the arrows walk a group, and an edit
// with the focus takes the editing keys and what is typed.
#include <algorithm>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"

namespace emu {

namespace {

// Sends WM_COMMAND with the control's id in wParam, its handle in the low word of lParam and the
// code in the high word. Callers make it their last step, so no Window reference is used after the
// dialog has handled the message.
void Notify(User &user, Window &dialog, const Window &control, WORD code) {
    user.send_to_dialog(dialog, WM_COMMAND, static_cast<WPARAM>(control.id),
                        MAKELPARAM(control.handle, code));
}

// A handle that is not in the list gives controls.size(), the same value the Tab walk uses for "no
// focus".
std::size_t IndexOf(const Window &dialog, HWND control) {
    auto it = std::find(dialog.controls.begin(), dialog.controls.end(), control);
    return static_cast<std::size_t>(it - dialog.controls.begin());
}

// The controls of the group that control `index` belongs to: from a
// WS_GROUP control up to the next one.
std::pair<std::size_t, std::size_t> GroupOf(const User &user, const Window &dialog,
                                            std::size_t index) {
    auto grouped = [&](std::size_t i) {
        const Window *c = user.window(dialog.controls[i]);
        return c && (c->style & style::kGroup);
    };
    // The walk back stops at control 0 even without kGroup, so controls ahead of the first flagged
    // one form a group too. `index` must be a position in the list.
    std::size_t first = index;
    while (first > 0 && !grouped(first))
        --first;
    // Starts one past `index`, so a control that opens a group does not also end it. With kGroup
    // on controls 0 and 3, index 2 gives {0, 3}, the end being exclusive.
    std::size_t end = index + 1;
    while (end < dialog.controls.size() && !grouped(end))
        ++end;
    return {first, end};
}

bool CanTakeFocus(const Window *c) {
    return c && c->visible && c->enabled && (IsButtonKind(c->kind) || c->kind == ControlKind::Edit);
}

// The control a mouse at (x, y) is over: the last one painted there that
// takes clicks.
Window *ControlAt(User &user, const Window &dialog, std::int16_t x, std::int16_t y) {
    for (auto it = dialog.controls.rbegin(); it != dialog.controls.rend(); ++it) {
        Window *c = user.window(*it);
        // Right and bottom edges are exclusive: a control at x 10, 100 wide, takes 10 to 109. A
        // hidden or disabled control is passed over, so one beneath it can be hit.
        if (CanTakeFocus(c) && x >= c->x && x < c->x + c->cx && y >= c->y && y < c->y + c->cy)
            return c;
    }
    return nullptr;
}

} // namespace

// Moves the focus, then changes the check state, then notifies, so a dialog that reads the button
// while handling the click finds the new state.
void User::click(Window &dialog, Window &control) {
    if (!IsButtonKind(control.kind))
        return;
    // The handles outlive the focus change where the references might not: both windows are looked
    // up again, and the click ends there if either is gone.
    HWND dialog_handle = dialog.handle;
    HWND handle = control.handle;
    set_focus(handle, false);
    Window *d = window(dialog_handle);
    Window *c = window(handle);
    if (!d || !c)
        return;
    if (IsAutoButton(*c)) {
        if (c->kind == ControlKind::CheckBox) {
            // Three states run 0, 1, 2, 0; a two-state box goes to 0 from anything checked,
            // otherwise to 1.
            set_check(*c, MaxCheck(*c) == 2 ? (c->check + 1) % 3 : (c->check ? 0 : 1));
        } else {
            // An auto radio button clears the others of its group.
            auto [first, end] = GroupOf(*this, *d, IndexOf(*d, handle));
            for (std::size_t i = first; i < end; ++i)
                if (Window *other = window(d->controls[i]);
                    other && other != c && other->kind == ControlKind::RadioButton)
                    set_check(*other, BST_UNCHECKED);
            // Clicking a radio button that is already checked leaves it checked and still
            // notifies.
            set_check(*c, BST_CHECKED);
        }
    }
    Notify(*this, *d, *c, kBnClicked);
}

void User::press_key(Window &dialog, Key key) {
    Window *focus = window(dialog.focus);
    switch (key) {
    case Key::Enter: {
        if (focus && focus->kind == ControlKind::PushButton) {
            Notify(*this, dialog, *focus, kBnClicked);
            return;
        }
        // Without kWantReturn, Enter in a multi-line edit falls through to the default button.
        // With it, a read-only edit still swallows the key.
        if (focus && focus->kind == ControlKind::Edit && IsMultiLine(*focus) &&
            (focus->style & style::kWantReturn)) {
            if (!focus->read_only) {
                EditReplaceSelection(*focus, "\r\n", kEditLimit);
                Notify(*this, dialog, *focus, kEnChange);
            }
            return;
        }
        // A disabled default button blocks Enter, but an id with no control behind it is still
        // sent, with handle 0.
        Window *chosen = control(dialog.handle, dialog.default_id);
        if (chosen && !chosen->enabled)
            return;
        send_to_dialog(dialog, WM_COMMAND, static_cast<WPARAM>(dialog.default_id),
                       MAKELPARAM(chosen ? chosen->handle : 0, kBnClicked));
        return;
    }
    case Key::Escape: {
        Window *cancel = control(dialog.handle, IDCANCEL);
        if (cancel && !cancel->enabled)
            return;
        send_to_dialog(dialog, WM_COMMAND, IDCANCEL,
                       MAKELPARAM(cancel ? cancel->handle : 0, kBnClicked));
        return;
    }
    case Key::Tab:
    case Key::ShiftTab: {
        std::size_t n = dialog.controls.size();
        std::size_t from = focus ? IndexOf(dialog, focus->handle) : n;
        bool back = key == Key::ShiftTab;
        // The last step comes back to the starting control, so a lone tab stop gets the focus
        // again. With no controls the loop never runs, and nothing is divided by n = 0.
        for (std::size_t step = 1; step <= n; ++step) {
            std::size_t i = back ? (from + n - step) % n : (from + step) % n;
            // With no focus, Tab must begin at control 0 and Shift+Tab at n - 1; the forward
            // formula above would begin at 1 when there are several controls.
            if (from == n)
                i = back ? n - step : step - 1;
            Window *c = window(dialog.controls[i]);
            if (c && (c->style & style::kTabStop) && c->visible && c->enabled) {
                set_focus(c->handle, true);
                return;
            }
        }
        return;
    }
    case Key::Space:
        if (focus && IsButtonKind(focus->kind)) {
            click(dialog, *focus);
        } else if (focus && focus->kind == ControlKind::Edit && !focus->read_only) {
            EditReplaceSelection(*focus, " ", kEditLimit);
            Notify(*this, dialog, *focus, kEnChange);
        }
        return;
    case Key::Home:
    case Key::End:
    case Key::Backspace:
    case Key::Delete:
    case Key::PageUp:
    case Key::PageDown:
        // EditKey's result tells whether the text changed: Home, or Backspace with nothing before
        // the caret, sends no kEnChange.
        if (focus && focus->kind == ControlKind::Edit && EditKey(*focus, key))
            Notify(*this, dialog, *focus, kEnChange);
        return;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right: {
        int delta = key == Key::Up || key == Key::Left ? -1 : 1;
        if (!focus)
            return;
        if (focus->kind == ControlKind::Edit) {
            EditKey(*focus, key);
            return;
        }
        // The arrows move within the group, round and round.
        std::size_t at = IndexOf(dialog, focus->handle);
        auto [first, end] = GroupOf(*this, dialog, at);
        std::size_t size = end - first;
        for (std::size_t step = 1; step < size; ++step) {
            // Adding size - step goes backwards without taking the unsigned offset below zero: in
            // a group of 3, Left from offset 0 gives (0 + 2) % 3 = 2, the last control.
            std::size_t offset = (at - first + (delta > 0 ? step : size - step)) % size;
            Window *c = window(dialog.controls[first + offset]);
            if (!CanTakeFocus(c))
                continue;
            // An auto radio button is checked and notifies as the arrow reaches it; other controls
            // only take the focus.
            if (c->kind == ControlKind::RadioButton && IsAutoButton(*c))
                click(dialog, *c);
            else
                set_focus(c->handle, true);
            return;
        }
        return;
    }
    }
}

void User::type_chars(Window &dialog, std::string_view text) {
    Window *focus = window(dialog.focus);
    if (!focus || focus->kind != ControlKind::Edit || focus->read_only)
        return;
    std::string typed;
    // The cast keeps characters from 0x80 up, which a signed char would make negative and drop as
    // control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            typed += c;
    // Text of control characters alone must leave the selection as it is and send no kEnChange.
    if (typed.empty())
        return;
    EditReplaceSelection(*focus, typed, kEditLimit);
    Notify(*this, dialog, *focus, kEnChange);
}

void User::click_at(Window &dialog, std::int16_t x, std::int16_t y) {
    Window *c = ControlAt(*this, dialog, x, y);
    if (!c)
        return;
    if (IsButtonKind(c->kind)) {
        click(dialog, *c);
        return;
    }
    // Cells are 4 by 8 units from the control's corner: a click at (24, 22) on an edit at (10, 10)
    // is column 3, row 1.
    int column = (x - c->x) / 4, row = (y - c->y) / 8;
    // Clicks on the scroll bar return before the focus or the caret is touched.
    if ((c->style & style::kVScroll) && IsMultiLine(*c) && column >= c->canvas.columns - 1) {
        // The scroll bar: its arrows a line, the track beside the thumb a page.
        int rows = c->canvas.rows;
        if (row == 0 || row == rows - 1) {
            EditScrollLines(*c, row == 0 ? -1 : 1);
        } else {
            // A click on the thumb itself does nothing. A page is one line less than the view, so
            // 5 rows scroll by 4.
            int thumb = ScrollThumbRow(*c, static_cast<int>(LayoutEdit(*c).size()));
            if (row != thumb)
                EditScrollLines(*c, (row < thumb ? -1 : 1) * std::max(1, rows - 1));
        }
        return;
    }
    HWND handle = c->handle;
    set_focus(handle, false);
    if (Window *e = window(handle))
        EditPlaceCaret(*e, column, row);
}

// An edit under the mouse scrolls even without the focus; anywhere else the wheel goes to the
// focused edit, if there is one.
void User::wheel_at(Window &dialog, std::int16_t x, std::int16_t y, std::int32_t lines) {
    Window *c = ControlAt(*this, dialog, x, y);
    if (!c || c->kind != ControlKind::Edit)
        c = window(dialog.focus);
    if (c && c->kind == ControlKind::Edit)
        EditScrollLines(*c, lines);
}

void User::type_text(Window &dialog, Window &edit, std::string_view text) {
    HWND handle = edit.handle;
    HWND dialog_handle = dialog.handle;
    set_focus(handle, false);
    Window *e = window(handle);
    Window *d = window(dialog_handle);
    if (!e || !d || e->read_only)
        return; // a read-only field takes the focus and nothing else
    // Selecting up to the largest 16-bit position makes the new text replace the whole field.
    // Unlike type_chars, nothing is filtered out, and empty text still notifies.
    EditSetSelection(*e, 0, 0xFFFF, false);
    EditReplaceSelection(*e, text, kEditLimit);
    Notify(*this, *d, *e, kEnChange);
}

// Sends no kEnChange, as only the selection changes; this works on read-only fields too.
void User::select_text(Window &, Window &edit, std::uint16_t start, std::uint16_t end) {
    HWND handle = edit.handle;
    set_focus(handle, false);
    if (Window *e = window(handle))
        EditSetSelection(*e, start, end, true);
}

} // namespace emu
