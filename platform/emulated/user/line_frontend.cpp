// line_frontend.cpp -- the plain line front end: prints the window on top
// (caption, texts, controls with their numbers and states) and reads the
// user's next action, in the script language, at a prompt.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"
#include "platform/emulated/user/draw.h"

namespace emu {

namespace {

// Shows the top window as text and turns typed or piped lines into actions. DescribeWindow builds
// the whole view as one string from the window's state; next prints it when it differs from the
// last one printed, then prompts and waits. Bytes read from the descriptor gather in buffer_,
// leave it a line at a time through take_line, and end as a help text, a diagnostic or an action
// for the caller. The User is held by reference, so it must outlive the front end.
constexpr const char *kHelp =
    "actions: click ID | type ID TEXT | select ID START END | check ID | uncheck ID\n"
    "         key Enter|Escape|Tab|Space|Up|Down | close | ok\n"
    "         expect dialog N | expect message TEXT | expect text ID TEXT\n"
    "         expect checked|unchecked|hidden|focus ID\n";

// Each control byte becomes one blank, so the length stays the same and a window's text cannot
// break the layout. The loop variable is unsigned because bytes from 0x80 up would be negative in
// a signed char and be blanked too.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text)
        out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    return out;
}

// There is at least one line even for an empty text, so an empty static still prints its number.
// "a\r\nb" gives "a" and "b"; "a\n" gives "a" and an empty line.
std::vector<std::string> HardLines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(Printable(line));
        if (nl == std::string_view::npos)
            return lines;
        text.remove_prefix(nl + 1);
    }
}

// Tab stops count from the start of the layout line: "ab\tc" becomes "ab", six blanks and "c". The
// do loop runs at least once, so a tab already at column 8 still moves on to 16.
std::string Visible(const Window &edit, const EditLine &line) {
    std::string out;
    for (std::size_t i = line.start; i < line.end; ++i) {
        if (edit.text[i] == '\t') {
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += Printable(std::string_view(&edit.text[i], 1));
        }
    }
    return out;
}

} // namespace

std::string DescribeWindow(const User &user, HWND handle) {
    const Window *w = user.window(handle);
    if (!w)
        return "(no window)\n";
    std::string out = "\n== " + user.describe(handle) + " ==\n";
    for (HWND h : w->controls) {
        const Window *c = user.window(h);
        if (!c || !c->visible)
            continue;
        std::string lead = w->focus == h ? "> " : "  ";
        std::string number = c->id == -1 ? "" : std::to_string(c->id);
        // Numbers are padded to six columns, so the controls line up behind the two-column focus
        // mark: "12" gets four blanks, and a lead is eight wide. Six characters or more still get
        // one blank.
        lead += number + std::string(number.size() < 6 ? 6 - number.size() : 1, ' ');
        std::string pad(lead.size(), ' ');
        switch (c->kind) {
        case ControlKind::Static: {
            auto lines = HardLines(c->text);
            for (std::size_t i = 0; i < lines.size(); ++i)
                out += (i ? pad : lead) + lines[i] + "\n";
            break;
        }
        case ControlKind::Icon:
            out += lead + "[icon " + std::to_string(c->icon) + "]\n";
            break;
        case ControlKind::Edit: {
            std::string notes = c->read_only ? " read-only" : "";
            if (c->sel_start != c->sel_end)
                notes +=
                    " selected " + std::to_string(c->sel_start) + "-" + std::to_string(c->sel_end);
            if (!IsMultiLine(*c)) {
                out += lead + "[" + Printable(c->text) + "]" + notes + "\n";
                break;
            }
            auto lines = LayoutEdit(*c);
            auto first = static_cast<std::size_t>(std::max(0, c->first_line));
            std::size_t last = std::min(
                lines.size(), first + static_cast<std::size_t>(std::max(1, c->canvas.rows)));
            out += lead + "edit, lines " + std::to_string(first + 1) + "-" + std::to_string(last) +
                   " of " + std::to_string(lines.size()) + notes + "\n";
            for (std::size_t i = first; i < last; ++i)
                out += pad + "| " + Visible(*c, lines[i]) + "\n";
            break;
        }
        case ControlKind::PushButton: {
            const Window *focus = user.window(w->focus);
            // A push button with the focus is the default in place of the dialog's own; with the
            // focus anywhere else default_id decides. Render in paint.cpp uses the same rule, so
            // both views must change together.
            bool is_default = focus && focus->kind == ControlKind::PushButton
                                  ? focus == c
                                  : w->default_id == c->id;
            std::string label = WithoutPrefix(c->text);
            out += lead + (is_default ? "<" + label + ">" : "[" + label + "]") + "\n";
            break;
        }
        case ControlKind::CheckBox:
            out += lead +
                   (c->check == 2 ? "[?] "
                    : c->check    ? "[x] "
                                  : "[ ] ") +
                   WithoutPrefix(c->text) + "\n";
            break;
        case ControlKind::RadioButton:
            out += lead + (c->check ? "(*) " : "( ) ") + WithoutPrefix(c->text) + "\n";
            break;
        case ControlKind::GroupBox:
            out += lead + "-- " + WithoutPrefix(c->text) + " --\n";
            break;
        default:
            out += lead + "(" + c->class_name + ")\n";
            break;
        }
    }
    return out;
}

namespace {

class LineFrontEnd : public FrontEnd {
  public:
    LineFrontEnd(User &user, int fd, bool terminal) : user_(user), fd_(fd), terminal_(terminal) {}

    // Each pass tries a buffered line first, then the end of input, and only then waits. One read
    // can bring several lines, and those left over serve later calls without polling.
    UserInput next(HWND top, std::optional<std::uint32_t> wait_ms) override {
        std::string view = DescribeWindow(user_, top);
        // After a timeout with nothing changed, neither the view nor the prompt is printed again.
        // A new view clears prompted_, so a prompt follows it.
        if (view != shown_) {
            std::fputs(view.c_str(), stdout);
            shown_ = view;
            prompted_ = false;
        }
        for (;;) {
            if (!prompted_) {
                std::fputs("action (help lists them)> ", stdout);
                std::fflush(stdout);
                prompted_ = true;
            }
            if (auto line = take_line()) {
                prompted_ = false;
                // Help, empty and faulty lines count too, so the number in a diagnostic matches
                // the line's place in the input.
                ++lines_;
                std::string where = "input line " + std::to_string(lines_);
                if (*line == "help" || *line == "?") {
                    std::fputs(kHelp, stdout);
                    continue;
                }
                formats::ParsedLine parsed = formats::ParseAction(*line);
                if (!parsed.error.empty()) {
                    std::string diagnostic = where + " (" + *line + "): " + parsed.error;
                    if (!terminal_)
                        User::Fail(diagnostic);
                    report(diagnostic);
                    continue;
                }
                if (!parsed.action)
                    continue;
                return UserInput{UserInput::Kind::Act, Action{std::move(*parsed.action), where}};
            }
            if (eof_) {
                // take_line has just failed, so what is left holds no line end. Adding one lets
                // the next pass take it as a normal line; the pass after that finds the buffer
                // empty and reports Ended.
                if (!buffer_.empty()) {
                    buffer_ += '\n'; // the last line without its line end
                    continue;
                }
                std::fputc('\n', stdout);
                return UserInput{UserInput::Kind::Ended, {}};
            }
            // poll takes an int and waits without limit on a negative one, so a larger wait is
            // capped at INT_MAX and no wait_ms becomes -1.
            int timeout =
                wait_ms ? static_cast<int>(std::min<std::uint32_t>(*wait_ms, INT_MAX)) : -1;
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, timeout);
            if (ready == 0)
                return UserInput{UserInput::Kind::Timeout, {}};
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                eof_ = true;
                continue;
            }
            char chunk[4096];
            // poll also wakes for a hang-up or an error, and read tells them from data by
            // returning 0 or less.
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                eof_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // A person retries; piped input has nobody to retry and ends the run like a script.
    bool failures_are_fatal() const override { return !terminal_; }
    void report(std::string_view diagnostic) override {
        // A string_view need not end in a zero byte, so the length goes along as the precision.
        std::printf("%.*s\n", static_cast<int>(diagnostic.size()), diagnostic.data());
    }
    std::string_view input_name() const override { return "input"; }

  private:
    // An empty line comes back as an empty string, while nullopt means no complete line yet; the
    // partial one stays in buffer_ for the next read.
    std::optional<std::string> take_line() {
        std::size_t nl = buffer_.find('\n');
        if (nl == std::string::npos)
            return std::nullopt;
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
    }

    User &user_;
    int fd_;
    bool terminal_;
    std::string buffer_;
    std::string shown_;
    // Never cleared once set, so later calls return Ended as soon as the buffer is used up.
    bool eof_ = false;
    bool prompted_ = false;
    int lines_ = 0;
};

} // namespace

std::unique_ptr<FrontEnd> MakeLineFrontEnd(User &user, int fd, bool terminal) {
    return std::make_unique<LineFrontEnd>(user, fd, terminal);
}

} // namespace emu
