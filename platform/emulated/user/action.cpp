// action.cpp -- what the user does, performed on the window on top.
#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"

namespace emu {

// Carries out one scripted action on the topmost window, answering with an empty string on success
// or a sentence saying why it failed. The first switch takes the verbs that need only the window,
// and each of its named cases returns. Other verbs fall through to a control lookup by id, and the
// second switch checks or works that control.
std::string User::perform(const Action &a) {
    using V = Action::Verb;
    HWND top_handle = top();
    Window *dialog = window(top_handle);
    if (!dialog)
        return "no window waits for the user";
    std::string on_top = "the window on top is " + describe(top_handle);

    switch (a.verb) {
    case V::ExpectDialog:
        if (dialog->message_box || dialog->resource_number != a.id)
            return on_top;
        return {};
    case V::ExpectMessage: {
        if (!dialog->message_box)
            return on_top;
        // The message's text is looked up as control -1. Without such a control the text counts as
        // empty, so only an empty expectation matches.
        const Window *label = control(top_handle, -1);
        std::string text = label ? label->text : "";
        if (text.find(a.text) == std::string::npos)
            return "the message box says " + Quote(text);
        return {};
    }
    case V::Ok: {
        if (!dialog->message_box)
            return on_top;
        if (Window *ok = control(top_handle, IDOK))
            click(*dialog, *ok);
        return {};
    }
    case V::Close:
        // Success here means that the message was sent, not that the window closed.
        send_to_dialog(*dialog, WM_CLOSE, 0, 0);
        return {};
    case V::Key:
        press_key(*dialog, a.key);
        return {};
    case V::Char:
        type_chars(*dialog, a.text);
        return {};
    case V::Point:
        click_at(*dialog, a.x, a.y);
        return {};
    case V::Wheel:
        wheel_at(*dialog, a.x, a.y, a.id);
        return {};
    default:
        break;
    }

    // Narrowing to 16 bits lets an id written as 65535 find control -1.
    auto id = static_cast<std::int16_t>(a.id);
    Window *c = control(top_handle, id);
    std::string name = "control " + std::to_string(id);
    if (!c)
        return "no " + name + " in " + describe(top_handle);
    // Asked by the verbs that act on a control, after the null check above. The Expect verbs skip
    // it, so they can examine hidden and disabled controls too.
    auto usable = [&]() -> std::string {
        if (!c->visible)
            return name + " is hidden";
        if (!c->enabled)
            return name + " is disabled";
        return {};
    };

    switch (a.verb) {
    case V::Click:
        if (!IsButtonKind(c->kind))
            return name + " is not a button";
        if (auto why = usable(); !why.empty())
            return why;
        click(*dialog, *c);
        return {};
    case V::Check:
    case V::Uncheck:
        if (c->kind != ControlKind::CheckBox && c->kind != ControlKind::RadioButton)
            return name + " is not a check box";
        if (auto why = usable(); !why.empty())
            return why;
        // A click is sent only when the state differs from the wanted one: Check on a box already
        // checked does nothing, since a click could clear it.
        if ((c->check != 0) != (a.verb == V::Check))
            click(*dialog, *c);
        return {};
    case V::Type:
    case V::Select:
        if (c->kind != ControlKind::Edit)
            return name + " is not an edit field";
        if (auto why = usable(); !why.empty())
            return why;
        if (a.verb == V::Type)
            type_text(*dialog, *c, a.text);
        else
            select_text(*dialog, *c, a.start, a.end);
        return {};
    case V::ExpectText:
        if (c->text.find(a.text) == std::string::npos)
            return name + " holds " + Quote(c->text);
        return {};
    case V::ExpectChecked:
        return c->check ? std::string() : name + " is not checked";
    case V::ExpectUnchecked:
        return c->check ? name + " is checked" : std::string();
    // A control that does not exist has already failed above, so it never passes as hidden.
    case V::ExpectHidden:
        return c->visible ? name + " is visible" : std::string();
    case V::ExpectFocus: {
        if (dialog->focus == c->handle)
            return {};
        const Window *focus = window(dialog->focus);
        return focus ? "the focus is on control " + std::to_string(focus->id)
                     : std::string("no control has the focus");
    }
    default:
        return {};
    }
}

} // namespace emu
