// script_fuzz.cpp -- the script language (WIN16_SCRIPT) and the transcript
// quoting: the input is a script. Its actions are then played, one by one,
// against a dialog of every kind of control, by a user whose mistakes are
// reported rather than fatal.
//
// Invariants: a script either parses whole or names its first bad line,
// which alone fails to parse; every action, written back in the language,
// parses into the same action; the transcript quoting is printable ASCII and
// unquotes to the text; playing the actions never breaks the dialog
// manager's state (selections and carets inside their texts, one focus in
// the dialog, check states of their buttons) and the dialog always ends.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/script.h"
#include "fuzz/support.h"
#include "platform/emulated/machine.h"
#include "startup/setup.h"
#include "tests/unit/dialogs.h"

namespace {

using formats::Action;
using formats::Verb;
using fuzz::Check;
using fuzz::Show;

// The inverse of ParseAction, for one line without its line end. A Select on control 101 from 2 to
// 5 gives "select 101 2 5". Text always comes last, so spaces inside it need no quoting. A verb
// outside the language gives an empty string, which then fails the comparison in the caller.
std::string Format(const Action &a) {
    // Indexed by the numeric value of the action's key, so the order here must follow that
    // enumeration.
    static const char *const keys[] = {"Enter", "Escape", "Tab", "Space", "Up", "Down"};
    const std::string id = std::to_string(a.id);
    switch (a.verb) {
    case Verb::Click:
        return "click " + id;
    case Verb::Type:
        return "type " + id + " " + a.text;
    case Verb::Select:
        return "select " + id + " " + std::to_string(a.start) + " " + std::to_string(a.end);
    case Verb::Check:
        return "check " + id;
    case Verb::Uncheck:
        return "uncheck " + id;
    case Verb::Key:
        return std::string("key ") + keys[static_cast<int>(a.key)];
    case Verb::Close:
        return "close";
    case Verb::Ok:
        return "ok";
    case Verb::ExpectDialog:
        return "expect dialog " + id;
    case Verb::ExpectMessage:
        return "expect message " + a.text;
    case Verb::ExpectText:
        return "expect text " + id + " " + a.text;
    case Verb::ExpectChecked:
        return "expect checked " + id;
    case Verb::ExpectUnchecked:
        return "expect unchecked " + id;
    case Verb::ExpectHidden:
        return "expect hidden " + id;
    case Verb::ExpectFocus:
        return "expect focus " + id;
    default: // a terminal's characters and mouse: no words of the language
        return {};
    }
}

// The line number is left out, because an action written back is parsed alone and not at its place
// in the script. The key counts only for Verb::Key.
bool Same(const Action &a, const Action &b) {
    return a.verb == b.verb && a.id == b.id && a.text == b.text && a.start == b.start &&
           a.end == b.end && (a.verb != Verb::Key || a.key == b.key);
}

// The transcript's C escapes undone; nothing when `quoted` is not one.
std::optional<std::string> Unquote(const std::string &quoted) {
    // The length test comes first because a single quote character is both front and back of its
    // string.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    std::string out;
    const std::size_t end = quoted.size() - 1; // the closing quote
    for (std::size_t i = 1; i < end; ++i) {
        char c = quoted[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash right before the closing quote has nothing to escape. In the four characters
        // "a\" the end is 3, the backslash sits at 2, and the step to 3 gives nullopt.
        if (++i >= end)
            return std::nullopt;
        switch (quoted[i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            // Both digits must lie before the closing quote. For "\x41" the end is 5 and the x is
            // at 2, so 3 and 4 are the digits and the result is A.
            if (i + 2 >= end || !std::isxdigit(static_cast<unsigned char>(quoted[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(quoted[i + 2])))
                return std::nullopt;
            // Two digits reach at most 255, so the value fits one byte; the cast also brings back
            // bytes above 0x7F.
            out += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        }
        // Any other escape is an error rather than a plain character, so a new escape in the
        // quoting has to be added here as well.
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Plays the fuzzed actions, then closes whatever waits; mistakes are reported.
class FuzzUser : public emu::FrontEnd {
  public:
    explicit FuzzUser(std::vector<emu::Action> actions) : actions_(std::move(actions)) {}
    // Called each time the dialog manager waits for the user. The check comes before the next
    // action, so it sees the state that the previous action left. The wait time is ignored: this
    // user always acts and never reports a timeout.
    emu::UserInput next(HWND top, std::optional<std::uint32_t>) override {
        CheckDialog(top);
        emu::UserInput input;
        input.kind = emu::UserInput::Kind::Act;
        if (next_ < actions_.size()) {
            input.action = actions_[next_++];
            return input;
        }
        // Out of actions: the window on top is closed, a box answered.
        const emu::Window *w = emu::TheMachine().user.window(top);
        // Counts over the whole run, not for each window: 99 closings are allowed and the
        // hundredth fails. Without the limit, a window that ignores its closing would hang the
        // fuzzer.
        Check(++closing_ < 100, "a window does not end when closed");
        input.action = emu::Action{
            *formats::ParseAction(w && w->message_box ? "ok" : "close").action, "fuzz script"};
        return input;
    }
    // Scripts often name controls that do not exist or cannot take the action. Such mistakes must
    // not stop the run, so they go to report, which drops them.
    bool failures_are_fatal() const override { return false; }
    void report(std::string_view) override {}
    std::string_view input_name() const override { return "fuzz script"; }

  private:
    static void CheckDialog(HWND top) {
        auto &user = emu::TheMachine().user;
        const emu::Window *dialog = user.window(top);
        if (!dialog)
            return;
        // No focus at all, or focus on the dialog itself, is accepted; otherwise the loop below
        // must meet the focused window among the controls.
        bool focus_inside = dialog->focus == 0 || dialog->focus == top;
        for (HWND h : dialog->controls) {
            const emu::Window *c = user.window(h);
            Check(c != nullptr, "a control of the dialog is gone");
            focus_inside = focus_inside || dialog->focus == h;
            // Positions lie between characters, so the end of the text is a valid one: a text of 7
            // characters allows 0 to 7.
            if (c->kind == emu::ControlKind::Edit)
                Check(c->sel_start <= c->sel_end && c->sel_end <= c->text.size() &&
                          c->caret <= c->text.size(),
                      "an edit's selection or caret lies outside its text " + Show(c->text));
            // 0 is unchecked, 1 checked and 2 the grayed state.
            if (c->kind == emu::ControlKind::CheckBox || c->kind == emu::ControlKind::RadioButton)
                Check(c->check <= 2, "a button in state " + std::to_string(c->check));
        }
        Check(focus_inside, "the focus is on no control of the dialog");
    }

    std::vector<emu::Action> actions_;
    std::size_t next_ = 0;
    int closing_ = 0;
};

// ---- a dialog of every control kind ----

using Bytes = std::vector<std::byte>;

// The ids tie this template to DialogProc: 1 and 2 end the dialog, 106 is a check box that the
// procedure toggles itself, and 107 opens a message box. The rest are left to the dialog manager:
// a static, an edit line, a read-only edit of several lines, an automatic check box and a pair of
// automatic radio buttons.
Bytes TestDialog() {
    using namespace formats::style;
    using test_dialogs::Control;
    constexpr std::uint32_t kShown = kChild | kVisible;
    return test_dialogs::DialogBytes(
        "Fuzz", 10, 10, 220, 126,
        {
            Control(formats::kStaticAtom, kShown | kGroup, 100, "A static text", 10, 5, 200, 10),
            Control(formats::kEditAtom, kShown | kTabStop | kBorder | kAutoHScroll, 101, "C:\\VLRK",
                    10, 20, 120, 12),
            Control(formats::kEditAtom,
                    kShown | kTabStop | kBorder | kVScroll | kMultiLine | kReadOnly | kWantReturn,
                    102, "line one\r\nline two\r\nline three\r\nline four\r\nline five", 10, 36,
                    200, 40),
            Control(formats::kButtonAtom, kShown | kTabStop | kAutoCheckBox, 103, "Check", 10, 80,
                    60, 10),
            Control(formats::kButtonAtom, kShown | kTabStop | kGroup | kAutoRadioButton, 104, "One",
                    80, 80, 50, 10),
            Control(formats::kButtonAtom, kShown | kAutoRadioButton, 105, "Two", 140, 80, 50, 10),
            Control(formats::kButtonAtom, kShown | kTabStop | kCheckBox, 106, "Manual", 10, 92, 60,
                    10),
            Control(formats::kButtonAtom, kShown | kTabStop | kGroup | kDefPushButton, 1, "OK", 10,
                    106, 60, 14),
            Control(formats::kButtonAtom, kShown | kTabStop, 2, "Cancel", 80, 106, 60, 14),
            Control(formats::kButtonAtom, kShown | kTabStop, 107, "Box", 150, 106, 60, 14),
        });
}

// For WM_COMMAND, wParam is the control's id, as in 16-bit Windows. The notification in the last
// parameter is not looked at.
BOOL CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    // FuzzUser closes the dialog when its actions run out, so this branch is what lets every run
    // end. It gives 2, the same result as Cancel.
    if (message == WM_CLOSE) {
        EndDialog(dialog, 2);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == 1 || wParam == 2) {
        EndDialog(dialog, static_cast<std::int16_t>(wParam));
        return TRUE;
    }
    // This box has the style kCheckBox, not the automatic one, so its mark changes only if the
    // procedure changes it.
    if (wParam == 106) {
        CheckDlgButton(dialog, 106, IsDlgButtonChecked(dialog, 106) ? 0 : 1);
        return TRUE;
    }
    // The box opens while the dialog still waits, so the next actions of the script meet the box
    // on top until it is answered.
    if (wParam == 107) {
        MessageBox(0, "A box over the dialog", "Fuzz", MB_OK);
        return TRUE;
    }
    return FALSE;
}

// Built once in LLVMFuzzerInitialize and loaded again by each run.
Bytes dialog_image;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::Boot("");
    emu::ResEntry entry;
    entry.type = formats::IntResource(formats::kRtDialog);
    // The same number that DialogBox is given below; the two must change together.
    entry.name = formats::IntResource(200);
    static const Bytes dialog = TestDialog();
    entry.data = dialog;
    dialog_image = formats::WriteResImage(std::span(&entry, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);

    // The language: a script parses whole, or up to its first bad line.
    formats::Script script = formats::ParseScript(text);
    std::vector<std::string_view> lines;
    // Splits at line feeds and leaves any carriage return in the line. A final line feed adds no
    // empty line: "ok" with one is a single line, while an empty line in the middle is kept and
    // counted.
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // The index of the first line that fails alone, or the number of lines when none does. The
    // loop stops once it is set.
    std::size_t bad = lines.size();
    for (std::size_t i = 0; i < lines.size() && bad == lines.size(); ++i)
        if (!formats::ParseAction(lines[i]).error.empty())
            bad = i;
    Check(script.error.empty() == (bad == lines.size()),
          "the script's error and its lines disagree: " + Show(script.error));
    if (!script.error.empty()) {
        Check(script.actions.empty(), "a script with an error kept actions");
        Check(script.error.starts_with("script line " + std::to_string(bad + 1) + ": "),
              "the error names another line: " + Show(script.error));
    }
    std::vector<emu::Action> played;
    int last = 0;
    for (const Action &a : script.actions) {
        // Numbers must rise but may skip, so 1 and then 3 passes for a line that yields no action.
        Check(a.number > last && a.number <= static_cast<int>(lines.size()),
              "an action's line number is out of order");
        last = a.number;
        std::string again = Format(a);
        // A text "a" followed by one CR must be written back with two, so that one is left after
        // parsing.
        if (!a.text.empty() && a.text.back() == '\r')
            again += '\r'; // a CR LF line end takes one CR
        formats::ParsedLine parsed = formats::ParseAction(again);
        Check(parsed.action.has_value() && Same(*parsed.action, a),
              "written back as " + Show(again) + " the action reads otherwise");
        std::string quoted = formats::Quote(a.text);
        for (char c : quoted)
            Check(c >= 0x20 && c <= 0x7E, "the quoting of " + Show(a.text) + " is not printable");
        // An Unquote that gives nothing compares unequal to any text, even an empty one, so a
        // malformed quoting fails here too.
        Check(Unquote(quoted) == a.text, "the quoting of " + Show(a.text) + " unquotes otherwise");
        // Only the playing is limited, to keep a run short; actions past the 200th still go
        // through the checks above.
        if (played.size() < 200)
            played.push_back(emu::Action{a, "fuzz script"});
    }

    // The dialog manager, played by the script.
    emu::Machine &m = emu::TheMachine();
    m.resources.load_image(dialog_image);
    // Must come before DialogBox, which asks this user for input until the dialog ends. A new user
    // for each run starts with its counters at zero.
    m.user.use_front_end(std::make_unique<FuzzUser>(std::move(played)));
    // Counted after the image is loaded, so that only blocks left by the dialog itself show as a
    // difference below.
    std::size_t blocks = m.kernel.blocks.size();
    std::int16_t result = DialogBox(1, MAKEINTRESOURCE(200), 0, DialogProc);
    Check(result == 1 || result == 2, "the dialog ended with " + std::to_string(result));
    Check(m.user.modal.empty() && m.user.windows.empty(), "a window is left behind");
    Check(m.user.count_gdi(emu::GdiKind::Font) == 0, "a font is left behind");
    Check(m.kernel.blocks.size() == blocks, "a memory block is left behind");
    fuzz::EndRun();
    return 0;
}
