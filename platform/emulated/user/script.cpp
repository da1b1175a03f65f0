// script.cpp -- the script front end (WIN16_SCRIPT, or lines a test hands
// in) and the choice of front end.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/emulated/machine.h"

namespace emu {

namespace {

class ScriptFrontEnd : public FrontEnd {
  public:
    explicit ScriptFrontEnd(User &user) : user_(user) {}
    UserInput next(HWND, std::optional<std::uint32_t>) override {
        auto action = user_.take_script_action();
        if (!action)
            return UserInput{UserInput::Kind::Ended, {}};
        return UserInput{UserInput::Kind::Act, std::move(*action)};
    }
    bool failures_are_fatal() const override { return true; }
    std::string_view input_name() const override { return "script"; }

  private:
    User &user_;
};

} // namespace

void User::script(std::string_view lines) {
    script_mode_ = true;
    formats::Script parsed = formats::ParseScript(lines, script_lines_ + 1);
    script_lines_ += parsed.lines;
    if (!parsed.error.empty())
        Fail("script line " + std::to_string(parsed.error_number) + " (" + parsed.error_line +
             "): " + parsed.problem);
    for (formats::Action &scripted : parsed.actions) {
        std::string where = "script line " + std::to_string(scripted.number);
        script_queue_.push_back(Action{std::move(scripted), std::move(where)});
    }
}

std::optional<Action> User::take_script_action() {
    if (script_queue_.empty())
        return std::nullopt;
    Action a = std::move(script_queue_.front());
    script_queue_.pop_front();
    return a;
}

void User::load_script_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read the script " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    script(text.str());
}

void User::load_environment() {
    interactive_ = true;
    if (const char *path = std::getenv("WIN16_SCRIPT"); path && *path)
        load_script_file(path);
}

FrontEnd &User::front_end() {
    if (!front_end_) {
        // Without the environment (tests) nobody sits at the terminal: a
        // dialog that waits with no script left ends the run.
        bool terminal = isatty(STDIN_FILENO) != 0;
        if (script_mode_ || !interactive_)
            front_end_ = std::make_unique<ScriptFrontEnd>(*this);
        else if (terminal && isatty(STDOUT_FILENO))
            front_end_ = MakeTerminalFrontEnd(*this);
        // Piped input or output, or a terminal that cannot be driven full-screen.
        if (!front_end_)
            front_end_ = MakeLineFrontEnd(*this, STDIN_FILENO, terminal);
    }
    return *front_end_;
}

void User::drawn() {
    if (front_end_)
        front_end_->show_busy();
}

void User::release_terminal() {
    if (front_end_)
        front_end_->release();
}

} // namespace emu
