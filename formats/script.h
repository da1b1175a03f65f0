// script.h -- the action scripts (WIN16_SCRIPT) and the transcript quoting:
// one definition for the emulated Windows' script front end and for the
// driver that plays the same scripts against real windows under Wine.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formats {

// The exit status of a run whose script failed: an expectation not met, an
// action on a control that is not there, or a script that ran out while a
// window waits for the user.
inline constexpr int kScriptFailedStatus = 3;

// What a user does. A script writes the verbs up to ExpectFocus; a person at
// a terminal also types characters and uses the mouse.
enum class Verb : std::uint8_t {
    Click,
    Type,
    Select,
    Check,
    Uncheck,
    Key,
    Close,
    Ok,
    ExpectDialog,
    ExpectMessage,
    ExpectText,
    ExpectChecked,
    ExpectUnchecked,
    ExpectHidden,
    ExpectFocus,
    Char,  // `text` typed at the focused control
    Point, // a mouse click at (x, y), dialog units of the window on top
    Wheel, // the mouse wheel over (x, y): `id` lines, negative towards the top
};

// The keys a user presses. A script names the first six (`key NAME`); a
// terminal presses them all.
enum class Key : std::uint8_t {
    Enter,
    Escape,
    Tab,
    Space,
    Up,
    Down,
    ShiftTab,
    Left,
    Right,
    Home,
    End,
    Backspace,
    Delete,
    PageUp,
    PageDown,
};

struct Action {
    Verb verb = Verb::Close;
    std::int32_t id = 0; // a control id (in 16 bits), or the number of `expect dialog`
    std::string text;
    std::int16_t x = 0, y = 0;
    std::uint16_t start = 0, end = 0;
    Key key = Key::Enter;
    std::string line; // as written, for diagnostics
    int number = 0;   // its line in the script
};

// One line: an action, nothing (a blank line or a comment), or an error.
struct ParsedLine {
    std::optional<Action> action;
    std::string error;
};

namespace detail {

inline bool Blank(char c) {
    return c == ' ' || c == '\t';
}

inline void SkipBlanks(std::string_view &rest) {
    while (!rest.empty() && Blank(rest.front()))
        rest.remove_prefix(1);
}

// The next word; `rest` keeps what follows its one separating blank.
inline std::string_view Word(std::string_view &rest) {
    std::size_t end = 0;
    while (end < rest.size() && !Blank(rest[end]))
        ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    return word;
}

inline std::optional<std::int32_t> Number(std::string_view word, std::int32_t low,
                                          std::int32_t high) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A control id: -32768 to 65535, kept in 16 bits as Windows keeps it.
inline std::optional<std::int32_t> ControlId(std::string_view &rest) {
    SkipBlanks(rest);
    auto id = Number(Word(rest), -32768, 65535);
    if (!id)
        return std::nullopt;
    return static_cast<std::int16_t>(*id);
}

inline bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

inline ParsedLine Error(std::string message) {
    return ParsedLine{std::nullopt, std::move(message)};
}

} // namespace detail

inline ParsedLine ParseAction(std::string_view line) {
    using namespace detail;
    if (!line.empty() && line.back() == '\r') // a script saved with CR LF line ends
        line.remove_suffix(1);
    std::string_view rest = line;
    SkipBlanks(rest);
    if (rest.empty() || rest.front() == '#')
        return {};
    Action a;
    a.line = std::string(rest);
    std::string_view verb = Word(rest);
    auto need_end = [&](ParsedLine ok) {
        SkipBlanks(rest);
        return rest.empty() ? ok : Error("unexpected \"" + std::string(rest) + "\"");
    };
    auto with_id = [&](Verb v) -> ParsedLine {
        a.verb = v;
        auto id = ControlId(rest);
        if (!id)
            return Error("expected a control number");
        a.id = *id;
        return need_end(ParsedLine{a, {}});
    };

    if (verb == "click")
        return with_id(Verb::Click);
    if (verb == "check")
        return with_id(Verb::Check);
    if (verb == "uncheck")
        return with_id(Verb::Uncheck);
    if (verb == "close" || verb == "ok") {
        a.verb = verb == "close" ? Verb::Close : Verb::Ok;
        return need_end(ParsedLine{a, {}});
    }
    if (verb == "type") {
        a.verb = Verb::Type;
        auto id = ControlId(rest);
        if (!id)
            return Error("expected a control number");
        a.id = *id;
        a.text = std::string(rest); // verbatim: blanks and tabs are the user's
        return ParsedLine{a, {}};
    }
    if (verb == "select") {
        a.verb = Verb::Select;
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
        a.verb = Verb::Key;
        SkipBlanks(rest);
        std::string_view name = Word(rest);
        static constexpr std::pair<std::string_view, Key> kKeys[] = {
            {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Tab", Key::Tab},
            {"Space", Key::Space}, {"Up", Key::Up},         {"Down", Key::Down}};
        for (const auto &[key_name, key] : kKeys)
            if (IEquals(name, key_name)) {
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
            a.verb = Verb::ExpectDialog;
            SkipBlanks(rest);
            auto n = Number(Word(rest), 0, 65535);
            if (!n)
                return Error("expected a dialog number");
            a.id = *n;
            return need_end(ParsedLine{a, {}});
        }
        if (what == "message") {
            a.verb = Verb::ExpectMessage;
            a.text = std::string(rest);
            return ParsedLine{a, {}};
        }
        if (what == "text") {
            a.verb = Verb::ExpectText;
            auto id = ControlId(rest);
            if (!id)
                return Error("expected a control number");
            a.id = *id;
            a.text = std::string(rest);
            return ParsedLine{a, {}};
        }
        static constexpr std::pair<std::string_view, Verb> kStates[] = {
            {"checked", Verb::ExpectChecked},
            {"unchecked", Verb::ExpectUnchecked},
            {"hidden", Verb::ExpectHidden},
            {"focus", Verb::ExpectFocus}};
        for (const auto &[state, v] : kStates)
            if (what == state)
                return with_id(v);
        return Error("unknown expectation \"" + std::string(what) + "\"");
    }
    return Error("unknown action \"" + std::string(verb) + "\"");
}

struct Script {
    std::vector<Action> actions;
    std::string error;      // "script line N: ..." for the first bad line
    int error_number = 0;   // that line's number
    std::string error_line; // as written
    std::string problem;    // what is wrong with it
    int lines = 0;          // the lines read
};

// Every line of a script's text, numbered from `first_number`; the first
// malformed line is the error, and no action is kept.
inline Script ParseScript(std::string_view text, int first_number = 1) {
    Script script;
    int number = first_number - 1;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        ++script.lines;
        ParsedLine parsed = ParseAction(line);
        if (!parsed.error.empty()) {
            script.error = "script line " + std::to_string(number) + ": " + parsed.error;
            script.error_number = number;
            script.error_line = std::string(line);
            script.problem = std::move(parsed.error);
            script.actions.clear();
            return script;
        }
        if (parsed.action) {
            parsed.action->number = number;
            script.actions.push_back(std::move(*parsed.action));
        }
    }
    return script;
}

// A text in the transcript: in double quotes, with C escapes.
inline std::string Quote(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            if (c < 0x20 || c > 0x7E) {
                quoted += "\\x";
                quoted += hex[c >> 4];
                quoted += hex[c & 15];
            } else {
                quoted += static_cast<char>(c);
            }
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace formats
