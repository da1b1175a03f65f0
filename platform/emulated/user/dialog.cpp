// dialog.cpp -- DialogBox, EndDialog and MessageBox: building windows from
// templates, WM_INITDIALOG and its focus rule, and the modal loop.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"
#include "platform/emulated/user/draw.h"

namespace emu {

namespace {

// Turns dialog templates and message-box arguments into windows and runs them modally. Both paths
// create a dialog window, put its handle on the modal list, add the controls and send
// WM_INITDIALOG through init_dialog; if the procedure has not ended the dialog by then, show_modal
// marks it for painting and enters run_modal. EndDialog merely records the result and sets a flag
// that the loop checks on its next turn, so the window outlives that call. destroy then removes
// the window with its controls, timers and font.
ControlKind KindOf(const ItemTemplate &item) {
    // A class given by name has no ordinal; 0 then matches none of the atoms below and the
    // lower-cased name decides.
    std::uint16_t atom = item.window_class.ordinal.value_or(0);
    std::string name = item.window_class.text;
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (atom == formats::kButtonAtom || name == "button") {
        switch (item.style & style::kButtonTypeMask) {
        case style::kPushButton:
        case style::kDefPushButton:
            return ControlKind::PushButton;
        case style::kCheckBox:
        case style::kAutoCheckBox:
        case style::k3State:
        case style::kAuto3State:
            return ControlKind::CheckBox;
        case style::kRadioButton:
        case style::kAutoRadioButton:
            return ControlKind::RadioButton;
        case style::kGroupBox:
            return ControlKind::GroupBox;
        default:
            return ControlKind::Other;
        }
    }
    if (atom == formats::kEditAtom || name == "edit")
        return ControlKind::Edit;
    if (atom == formats::kStaticAtom || name == "static")
        return (item.style & style::kStaticTypeMask) == style::kIcon ? ControlKind::Icon
                                                                     : ControlKind::Static;
    return ControlKind::Other;
}

// The procedure of the windows message_box makes. TRUE for WM_INITDIALOG lets init_dialog focus
// the first tab stop; message_box moves the focus to the default button afterwards.
BOOL CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_CTLCOLOR) {
        // The grey of the installer's dialogs, so that a box over one of
        // them is of a piece with it: its body, its text, its button.
        SetBkColor(static_cast<HDC>(wParam), RGB(192, 192, 192));
        // WM_CTLCOLOR is answered with a brush handle in place of a truth value, hence the cast.
        return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        // An OK-only box answers OK however it is closed; a Yes/No box has
        // no Cancel, so Escape and the close box do nothing there.
        if (GetDlgItem(box, IDOK) != 0)
            EndDialog(box, IDOK);
        return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDYES || wParam == IDNO)) {
        // The button's id becomes the box's result, which message_box hands back to the program.
        EndDialog(box, static_cast<std::int16_t>(wParam));
        return TRUE;
    }
    return FALSE;
}

// Walks the controls in template order and takes the first that has the tab-stop style and is
// visible and enabled; 0 when none qualifies.
HWND FirstTabStop(const User &user, const Window &dialog) {
    for (HWND h : dialog.controls) {
        const Window *c = user.window(h);
        if (c && (c->style & style::kTabStop) && c->visible && c->enabled)
            return h;
    }
    return 0;
}

} // namespace

// DialogBox, step by step: the template, the dialog window, its font, its
// controls, WM_INITDIALOG, the modal loop, and the end.
std::int16_t User::dialog_box(LPCSTR template_name, DLGPROC proc) {
    // The exits with -1 come before any window is stored or any message is sent, so they have
    // nothing to take down.
    if (!template_name)
        return -1;
    ResId name = ResourceName(template_name);
    std::optional<DialogTemplate> parsed = load_dialog_template(name);
    if (!parsed)
        return -1;
    HWND handle = create_dialog_window(*parsed, name, proc);
    if (handle == 0)
        return -1;
    // The reference stays in use while controls are inserted into windows and while the modal loop
    // runs, so windows has to be a container whose insertions leave references valid.
    Window &dialog = windows[handle];
    create_dialog_font(dialog, *parsed);
    create_dialog_controls(dialog, *parsed);
    // The candidate is found before WM_INITDIALOG is sent, because the message carries it. The
    // transcript line is built after the message, so it shows a title the procedure has just set.
    if (init_dialog(dialog, FirstTabStop(*this, dialog)))
        show_modal(dialog, "dialog " + dialog.resource + " " + Quote(dialog.text));
    return end_dialog_box(dialog);
}

std::optional<DialogTemplate> User::load_dialog_template(const ResId &name) const {
    const ResEntry *entry =
        TheMachine().resources.find(formats::IntResource(formats::kRtDialog), name);
    if (!entry)
        return std::nullopt;
    return ParseDialogTemplate(entry->data);
}

// Returns 0, with nothing stored, when there is no handle left.
HWND User::create_dialog_window(const DialogTemplate &t, const ResId &name, DLGPROC proc) {
    HWND handle = new_handle();
    if (handle == 0)
        return 0;
    Window &dialog = windows[handle];
    dialog.handle = handle;
    dialog.kind = ControlKind::Dialog;
    dialog.style = t.style;
    dialog.ex_style = t.ex_style;
    dialog.x = t.x;
    dialog.y = t.y;
    dialog.cx = t.cx;
    dialog.cy = t.cy;
    dialog.text = t.title;
    dialog.proc = proc;
    dialog.visible = false; // until WM_INITDIALOG is done
    if (name.is_int)
        dialog.resource_number = name.id;
    // Text form of the name for the transcript: resource number 900 becomes "900", a named
    // template keeps its name.
    dialog.resource = name.is_int ? std::to_string(name.id) : name.name;
    dialog.canvas.resize(t.cx, t.cy);
    // end_dialog ignores handles that are not in this list, so the handle must be here before
    // WM_INITDIALOG for a procedure to end its dialog from inside that message.
    modal.push_back(handle);
    return handle;
}

// A template without a font gets neither a font object nor WM_SETFONT. The object belongs to the
// dialog, and destroy erases it from gdi.
void User::create_dialog_font(Window &dialog, const DialogTemplate &t) {
    if (!t.has_font())
        return;
    if (HANDLE font = new_handle()) {
        GdiObject o;
        o.kind = GdiKind::Font;
        // A negative height asks for a character height rather than a cell height; 11 points are
        // stored as -11.
        o.font.lfHeight = static_cast<std::int16_t>(-t.point_size);
        o.font.lfWeight = FW_NORMAL;
        std::snprintf(o.font.lfFaceName, sizeof o.font.lfFaceName, "%s", t.face.c_str());
        gdi.emplace(font, o);
        dialog.dialog_font = font;
    }
    // The dialog hears of its font before its controls exist.
    send_to_dialog(dialog, WM_SETFONT, dialog.dialog_font, 0);
}

// Controls are made in template order, and that order is the one FirstTabStop searches. When
// handles run out the loop stops and the dialog goes on with the controls made so far.
void User::create_dialog_controls(Window &dialog, const DialogTemplate &t) {
    bool default_seen = false;
    for (const ItemTemplate &item : t.items) {
        HWND h = new_handle();
        if (h == 0)
            break;
        Window &c = windows[h];
        c.handle = h;
        c.parent = dialog.handle;
        c.id = item.id;
        c.kind = KindOf(item);
        c.class_name = item.window_class.text;
        c.style = item.style;
        c.ex_style = item.ex_style;
        c.x = item.x;
        c.y = item.y;
        c.cx = item.cx;
        c.cy = item.cy;
        // A title given as an ordinal names an icon resource, so the text stays empty; a text
        // title is cut to the limit that keeps edit offsets within 16 bits.
        if (item.title.ordinal)
            c.icon = *item.title.ordinal;
        else
            c.text.assign(item.title.text.substr(0, std::min(item.title.text.size(), kTextLimit)));
        c.visible = (item.style & style::kVisible) != 0;
        c.enabled = (item.style & style::kDisabled) == 0;
        // The low style bits mean something different for each window class, so the read-only bit
        // is looked at for edits alone.
        c.read_only = c.kind == ControlKind::Edit && (item.style & style::kReadOnly) != 0;
        c.font = dialog.dialog_font;
        c.canvas.resize(item.cx, item.cy);
        // The first default push button sets the dialog's default id; later ones with the same
        // style do not replace it.
        if (!default_seen && c.kind == ControlKind::PushButton &&
            ButtonType(c) == style::kDefPushButton) {
            dialog.default_id = c.id;
            default_seen = true;
        }
        dialog.controls.push_back(h);
    }
}

// Sends WM_INITDIALOG with the candidate as its word parameter. TRUE from the procedure moves the
// focus to the first tab stop, even over a focus the procedure set; FALSE leaves the focus alone.
// The result says whether the dialog is still to be shown.
bool User::init_dialog(Window &dialog, HWND focus_candidate) {
    BOOL focus_first = static_cast<BOOL>(send_to_dialog(dialog, WM_INITDIALOG, focus_candidate, 0));
    // The procedure may have changed the controls: the first tab stop is looked for again.
    if (focus_first && !dialog.ended)
        if (HWND first = FirstTabStop(*this, dialog))
            set_focus(first, true);
    return !dialog.ended;
}

// Marks the dialog and its controls dirty so that the loop's first paint_all draws them. The
// transcript line goes in before the loop, ahead of lines written by boxes opened inside it.
void User::show_modal(Window &dialog, const std::string &transcript_line) {
    dialog.visible = true;
    dialog.dirty = true;
    for (HWND h : dialog.controls)
        window(h)->dirty = true;
    TheMachine().transcript.event(transcript_line);
    run_modal(dialog.handle);
}

std::int16_t User::end_dialog_box(const Window &dialog) {
    // Result and name are copied first: dialog refers to an entry of windows that destroy erases.
    std::int16_t result = dialog.result;
    std::string resource = dialog.resource;
    destroy(dialog.handle);
    TheMachine().transcript.event("end " + resource + " " + std::to_string(result));
    return result;
}

// MessageBox, step by step: the box sized to its text, its text and
// buttons, WM_INITDIALOG, the modal loop, and the end.
std::int16_t User::message_box(LPCSTR text, LPCSTR caption, HWND owner, UINT type) {
    // The low four bits of type choose the set of buttons; a set other than Yes/No gets the single
    // OK button.
    bool yes_no = (type & 0x000F) == MB_YESNO;
    HWND handle = new_handle();
    HWND text_handle = new_handle();
    HWND first_handle = new_handle();
    HWND second_handle = yes_no ? new_handle() : 0;
    // The handles are all taken before a window is made, so running out of them returns 0 with
    // nothing to undo.
    if (!handle || !text_handle || !first_handle || (yes_no && !second_handle))
        return 0;
    std::string message = text ? text : "";
    MessageLayout layout = lay_out_message(message);
    Window &box = create_message_window(handle, caption, owner, layout);
    create_message_text(box, text_handle, message, layout);
    // MB_DEFBUTTON2 counts together with MB_YESNO alone, since an OK box has no second button.
    bool second_default = yes_no && (type & MB_DEFBUTTON2) != 0;
    if (yes_no) {
        create_message_button(box, first_handle, IDYES, layout, 0, 2, !second_default);
        create_message_button(box, second_handle, IDNO, layout, 1, 2, second_default);
        box.default_id = second_default ? IDNO : IDYES;
    } else {
        create_message_button(box, first_handle, IDOK, layout, 0, 1, true);
    }
    HWND focus = second_default ? second_handle : first_handle;
    if (init_dialog(box, focus)) {
        set_focus(focus, true); // the default button, as Windows focuses it
        show_modal(box, "message " + Quote(box.text) + " " + Quote(message));
    }
    // An OK box answers IDOK whatever its result holds, a Yes/No box the id that ended it. The box
    // must be read before destroy erases it.
    std::int16_t result = yes_no && box.ended ? box.result : IDOK;
    destroy(handle);
    return result;
}

User::MessageLayout User::lay_out_message(std::string_view message) {
    // Sized to the text as the static wraps it, at most 60 columns and 200
    // rows: a margin, the text, a blank row, OK (one row), a margin.
    RECT wrapped{0, 0, 4 * 60, 0};
    Canvas scratch;
    int height =
        DrawTextOn(scratch, message, wrapped, kDtWordBreak | kDtExpandTabs | kDtCalcRect, 0, 0);
    // A column is 4 units wide and a row 8 high: a measured 100 by 16 gives 25 columns and 2 rows.
    // Short texts still get 20 columns, and an empty one a row.
    return {.columns = std::clamp((wrapped.right - wrapped.left) / 4, 20, 60),
            .text_rows = std::clamp(height / 8, 1, 200)};
}

// The caller's handle becomes a dialog without a template. A null caption reads "Error".
Window &User::create_message_window(HWND handle, LPCSTR caption, HWND owner,
                                    const MessageLayout &layout) {
    Window &box = windows[handle];
    box.handle = handle;
    box.kind = ControlKind::Dialog;
    box.message_box = true;
    box.owner = owner;
    box.style = style::kVisible | style::kCaption | style::kSysMenu | style::kModalFrame;
    box.text = caption ? caption : "Error";
    box.proc = MessageBoxProc;
    box.visible = false;
    // Two columns of margin on either side, and four rows beyond the text. The smallest layout, 20
    // columns and 1 row, gives 96 by 40 units; the largest, 60 by 200, gives 256 by 1632, well
    // within 16 bits.
    box.cx = static_cast<std::int16_t>(4 * (layout.columns + 4));
    box.cy = static_cast<std::int16_t>(8 * (layout.text_rows + 4));
    box.resource = "message";
    box.canvas.resize(box.cx, box.cy);
    box.default_id = IDOK;
    modal.push_back(handle);
    return box;
}

void User::create_message_text(Window &box, HWND handle, std::string_view message,
                               const MessageLayout &layout) {
    Window &label = windows[handle];
    label.handle = handle;
    label.parent = box.handle;
    // The id -1 keeps the text apart from the button ids, by which MessageBoxProc tells what was
    // pressed.
    label.id = -1;
    label.kind = ControlKind::Static;
    label.style = style::kVisible | style::kLeft;
    label.x = 8;
    label.y = 8;
    label.cx = static_cast<std::int16_t>(4 * layout.columns);
    label.cy = static_cast<std::int16_t>(8 * layout.text_rows);
    label.text = message.substr(0, std::min(message.size(), kTextLimit));
    label.canvas.resize(label.cx, label.cy);
    box.controls.push_back(handle);
}

// Buttons side by side, centred under the text: OK alone, or Yes and No.
void User::create_message_button(Window &box, HWND handle, std::int16_t id,
                                 const MessageLayout &layout, int index, int count,
                                 bool is_default) {
    Window &button = windows[handle];
    button.handle = handle;
    button.parent = box.handle;
    button.id = id;
    button.kind = ControlKind::PushButton;
    button.style = style::kVisible | style::kTabStop |
                   (is_default ? style::kDefPushButton : style::kPushButton);
    button.text = id == IDYES ? "Yes" : id == IDNO ? "No" : "OK";
    button.cx = 40;
    button.cy = 12; // one row of cells, whose centres lie 8 units apart
    // Two buttons take 2 * 40 + 8 = 88 units; in a box 96 wide they start at 4 and 52. OK alone
    // starts at (96 - 40) / 2 = 28.
    int row = count * button.cx + (count - 1) * 8;
    button.x = static_cast<std::int16_t>((box.cx - row) / 2 + index * (button.cx + 8));
    button.y = static_cast<std::int16_t>(8 * (layout.text_rows + 2));
    button.canvas.resize(button.cx, button.cy);
    box.controls.push_back(handle);
}

// Takes nothing down: run_modal sees the flag and leaves, and its caller destroys the window.
// Calls for a control, an unknown handle or a dialog not in the modal list are ignored. A second
// call before the loop looks replaces the result.
void User::end_dialog(HWND handle, std::int16_t result) {
    Window *w = window(handle);
    if (!w || w->kind != ControlKind::Dialog ||
        std::find(modal.begin(), modal.end(), handle) == modal.end())
        return;
    w->ended = true;
    w->result = result;
}

void User::destroy(HWND handle) {
    Window *dialog = window(handle);
    if (!dialog)
        return;
    // A copy, because the list itself goes away with the dialog's entry below.
    std::vector<HWND> gone = dialog->controls;
    gone.push_back(handle);
    // Windows kill the timers of a window that goes away.
    std::erase_if(timers, [&](const Timer &t) {
        return std::find(gone.begin(), gone.end(), t.window) != gone.end();
    });
    // The font goes before the windows are erased; after that the dialog pointer is no longer
    // valid.
    if (dialog->dialog_font)
        gdi.erase(dialog->dialog_font);
    for (HWND h : gone)
        windows.erase(h);
    std::erase(modal, handle);
}

// Runs until the dialog is ended or gone. A turn paints, then gives the timers their chance, and
// asks the user when no timer has anything to do or the tick allowance is spent. A handler that
// opens a message box runs a second such loop inside this one.
std::int16_t User::run_modal(HWND handle) {
    // Input comes before timers on Windows: timers that tick without end
    // still let the user act after this many ticks.
    constexpr int kTicksBeforeInput = 64;
    bool idle_hook_ran = false;
    int ticks = 0; // since the user was last asked
    // Each turn of the loop is the program waiting for its next message:
    // the registry's lease, kept while a message was handled, ends there.
    Registry &registry = TheMachine().registry;
    const bool handling_before = registry.lease_allowed();
    registry.allow_lease(true);
    for (;;) {
        registry.end_lease();
        // Looked up afresh on each turn, since what ran in the last one may have destroyed the
        // window.
        Window *dialog = window(handle);
        if (!dialog || dialog->ended)
            break;
        paint_all();
        // Painting sends WM_CTLCOLOR to the procedure, which may end the dialog there.
        if (dialog->ended)
            break;
        front_end().show();
        // The continues go back to the top, so that a tick's changes are painted and an ended
        // dialog is noticed first. At 64 ticks this block is skipped until the user has been asked
        // and the count is back at 0.
        if (ticks < kTicksBeforeInput) {
            if (fire_due_timer()) {
                ++ticks;
                continue;
            }
            FreshWait wait = wait_for_fresh_timers ? wait_for_fresh_timer() : FreshWait::None;
            ticks += wait == FreshWait::Ticked ? 1 : 0;
            if (wait != FreshWait::None)
                continue;
        }
        // Idle: the window waits for the user.
        if (on_idle && !idle_hook_ran) {
            idle_hook_ran = true;
            auto hook = on_idle;         // the hook may replace itself
            registry.allow_lease(false); // the hook is no message of the program's
            hook();
            registry.allow_lease(true);
            continue;
        }
        idle_hook_ran = false;
        ticks = 0;
        FrontEnd &user = front_end();
        // The time to the next timer limits the wait; a Timeout goes round again so that the timer
        // can fire.
        UserInput input = user.next(handle, ms_until_timer());
        if (input.kind == UserInput::Kind::Timeout)
            continue;
        if (input.kind == UserInput::Kind::Ended)
            Fail(std::string(user.input_name()) + " ended while " + describe(handle) +
                 " waits for the user");
        // An empty string means the action worked. A failed action either stops the run or is
        // reported, and the loop then asks for another.
        std::string error = perform(input.action);
        if (error.empty())
            continue;
        std::string diagnostic = input.action.where + " (" + input.action.line + "): " + error;
        if (user.failures_are_fatal())
            Fail(diagnostic);
        user.report(diagnostic);
    }
    // Restored for an enclosing loop or handler, which may have had the lease allowed or not.
    registry.allow_lease(handling_before);
    Window *dialog = window(handle);
    return dialog ? dialog->result : 0;
}

} // namespace emu

using emu::TheMachine;

std::int16_t DialogBox(HINSTANCE, LPCSTR templateName, HWND, DLGPROC dialogProc) {
    // A call chosen to fail answers as a missing template does, and the procedure hears nothing.
    if (emu::FailCall("DialogBox"))
        return -1;
    return TheMachine().user.dialog_box(templateName, dialogProc);
}

void EndDialog(HWND dialog, std::int16_t result) {
    TheMachine().user.end_dialog(dialog, result);
}

std::int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // 0 is also what message_box answers when it has no handles left.
    if (emu::FailCall("MessageBox"))
        return 0;
    return TheMachine().user.message_box(text, caption, owner, type);
}
