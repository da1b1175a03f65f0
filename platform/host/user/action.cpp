// action.cpp -- the script language: one action a line, parsed here and
// performed on the window on top.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/host/machine.h"
#include "platform/host/user/controls.h"

namespace host {

namespace {

// Parses a script line into an Action and carries it out on the window on top. ParseAction takes
// the line apart word by word, each helper cutting what it reads off the front of the same view,
// and returns an action, an error, or neither for a blank line or comment. User::perform then acts
// or checks an expectation and returns an empty string on success, otherwise the reason it failed.
bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits off the next word; `rest` keeps what follows its one separating blank.
std::string_view Word(std::string_view &rest) {
    std::size_t end = 0;
    while (end < rest.size() && !Blank(rest[end]))
        ++end;
    std::string_view word = rest.substr(0, end);
    // Only one blank is taken, so that text after a control number keeps its further blanks.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    return word;
}

void SkipBlanks(std::string_view &rest) {
    while (!rest.empty() && Blank(rest.front()))
        rest.remove_prefix(1);
}

std::optional<std::int32_t> Number(std::string_view word, std::int32_t low, std::int32_t high) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be the number: "12x" fails, and so does an empty word, which is how a
    // missing argument is noticed.
    if (ec != std::errc{} || end != word.data() + word.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A control id: -32768 to 65535, kept in the low 16 bits as Windows does.
std::optional<std::int32_t> ControlId(std::string_view &rest) {
    SkipBlanks(rest);
    auto id = Number(Word(rest), -32768, 65535);
    if (!id)
        return std::nullopt;
    // Both spellings of an id meet here: 65535 and -1 each give -1.
    return static_cast<std::int16_t>(*id);
}

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

ParsedLine Error(std::string message) {
    return ParsedLine{std::nullopt, std::move(message)};
}

} // namespace

ParsedLine ParseAction(std::string_view line) {
    // Has to go before anything else, or the CR would end up in the text of type and expect.
    if (!line.empty() && line.back() == '\r') // a script written with CR LF line ends
        line.remove_suffix(1);
    std::string_view rest = line;
    SkipBlanks(rest);
    if (rest.empty() || rest.front() == '#')
        return {};
    Action a;
    a.line = std::string(rest);
    std::string_view verb = Word(rest);
    using V = Action::Verb;
    // Lets a finished action through only if nothing but blanks is left. The action is copied into
    // the argument by the caller, so its fields must be set before the call.
    auto need_end = [&](ParsedLine ok) {
        SkipBlanks(rest);
        return rest.empty() ? ok : Error("unexpected \"" + std::string(rest) + "\"");
    };
    // Shared by the verbs that take a control number and nothing more.
    auto with_id = [&](V v) -> ParsedLine {
        a.verb = v;
        auto id = ControlId(rest);
        if (!id)
            return Error("expected a control number");
        a.id = *id;
        return need_end(ParsedLine{a, {}});
    };

    if (verb == "click")
        return with_id(V::Click);
    if (verb == "check")
        return with_id(V::Check);
    if (verb == "uncheck")
        return with_id(V::Uncheck);
    if (verb == "close" || verb == "ok") {
        a.verb = verb == "close" ? V::Close : V::Ok;
        return need_end(ParsedLine{a, {}});
    }
    if (verb == "type") {
        a.verb = V::Type;
        auto id = ControlId(rest);
        if (!id)
            return Error("expected a control number");
        a.id = *id;
        // For "type 5  hi" the first blank after the 5 was taken as separator, and the text is "
        // hi" with the second one.
        a.text = std::string(rest); // verbatim, tabs and blanks included
        return ParsedLine{a, {}};
    }
    if (verb == "select") {
        a.verb = V::Select;
        // All three are read before any is checked; a short line leaves empty words, which Number
        // refuses, so one message covers every case.
        auto id = ControlId(rest);
        SkipBlanks(rest);
        auto start = Number(Word(rest), 0, 65535);
        SkipBlanks(rest);
        auto end = Number(Word(rest), 0, 65535);
        if (!id || !start || !end)
            return Error("expected a control number, a start and an end");
        a.id = *id;
        a.start = static_cast<std::uint16_t>(*start);
        a.end = static_cast<std::uint16_t>(*end);
        return need_end(ParsedLine{a, {}});
    }
    if (verb == "key") {
        a.verb = V::Key;
        SkipBlanks(rest);
        std::string_view name = Word(rest);
        static constexpr std::pair<std::string_view, Key> kKeys[] = {
            {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Tab", Key::Tab},
            {"Space", Key::Space}, {"Up", Key::Up},         {"Down", Key::Down}};
        for (const auto &[key_name, key] : kKeys)
            if (IEquals(name, key_name)) {
                // Key names match in any case, unlike the verbs, which must be in lower case.
                a.key = key;
                return need_end(ParsedLine{a, {}});
            }
        return Error("unknown key \"" + std::string(name) +
                     "\" (Enter, Escape, Tab, Space, Up, Down)");
    }
    if (verb == "expect") {
        SkipBlanks(rest);
        std::string_view what = Word(rest);
        if (what == "dialog") {
            a.verb = V::ExpectDialog;
            SkipBlanks(rest);
            auto n = Number(Word(rest), 0, 65535);
            if (!n)
                return Error("expected a dialog number");
            a.id = *n;
            return need_end(ParsedLine{a, {}});
        }
        if (what == "message") {
            a.verb = V::ExpectMessage;
            // Kept verbatim like the text of type. It may be empty, and then perform accepts any
            // message box.
            a.text = std::string(rest);
            return ParsedLine{a, {}};
        }
        if (what == "text") {
            a.verb = V::ExpectText;
            auto id = ControlId(rest);
            if (!id)
                return Error("expected a control number");
            a.id = *id;
            a.text = std::string(rest);
            return ParsedLine{a, {}};
        }
        static constexpr std::pair<std::string_view, V> kStates[] = {
            {"checked", V::ExpectChecked},
            {"unchecked", V::ExpectUnchecked},
            {"hidden", V::ExpectHidden},
            {"focus", V::ExpectFocus}};
        for (const auto &[state, v] : kStates)
            if (what == state)
                return with_id(v);
        return Error("unknown expectation \"" + std::string(what) + "\"");
    }
    return Error("unknown action \"" + std::string(verb) + "\"");
}

// Works in two steps: the first switch handles verbs aimed at the window itself, and the second
// those that need a control. Wrong targets are reported before any input is sent.
std::string User::perform(const Action &a) {
    using V = Action::Verb;
    HWND top_handle = top();
    Window *dialog = window(top_handle);
    if (!dialog)
        return "no window waits for the user";
    std::string on_top = "the window on top is " + describe(top_handle);

    switch (a.verb) {
    case V::ExpectDialog:
        // A message box never counts as a dialog here, whatever its number.
        if (dialog->message_box || dialog->resource_number != a.id)
            return on_top;
        return {};
    case V::ExpectMessage: {
        if (!dialog->message_box)
            return on_top;
        // The message text is looked up as the control with the id -1.
        const Window *label = control(top_handle, -1);
        std::string text = label ? label->text : "";
        // Part of the message is enough, and the comparison respects case.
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
    // The remaining verbs name a control, which is looked up below.
    default:
        break;
    }

    auto id = static_cast<std::int16_t>(a.id);
    Window *c = control(top_handle, id);
    std::string name = "control " + std::to_string(id);
    if (!c)
        return "no " + name + " in " + describe(top_handle);
    // Asked only before input is sent. The expectations skip it, so they can also look at hidden
    // or disabled controls.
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
        // Clicks only if the state differs from the one wanted, so "check" on a box already
        // checked does nothing. Any value of check other than 0 counts as checked.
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
        // Again a part is enough: "expect text 5 Pro" passes if the control holds "Program".
        if (c->text.find(a.text) == std::string::npos)
            return name + " holds " + Quote(c->text);
        return {};
    case V::ExpectChecked:
        return c->check ? std::string() : name + " is not checked";
    case V::ExpectUnchecked:
        return c->check ? name + " is checked" : std::string();
    case V::ExpectHidden:
        return c->visible ? name + " is visible" : std::string();
    case V::ExpectFocus: {
        // Compares handles, not ids; the id is used only to say where the focus is instead.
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

} // namespace host
