// commands.cpp -- parsing Program Manager's execute strings.
#include "platform/emulated/dde/commands.h"

#include <cctype>

namespace emu {

namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<std::vector<ProgmanCommand>> commands() {
        std::vector<ProgmanCommand> out;
        skip_blanks();
        while (!done()) {
            auto command = bracketed();
            if (!command)
                return std::nullopt;
            out.push_back(std::move(*command));
            skip_blanks();
        }
        if (out.empty())
            return std::nullopt;
        return out;
    }

  private:
    bool done() const { return pos_ >= text_.size(); }
    char peek() const { return done() ? '\0' : text_[pos_]; }
    bool take(char c) {
        if (done() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    void skip_blanks() {
        while (!done() && is_blank(text_[pos_]))
            ++pos_;
    }
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool is_special(char c) {
        return c == '"' || c == '(' || c == ')' || c == ',' || c == '[' || c == ']';
    }

    std::optional<ProgmanCommand> bracketed() {
        if (!take('['))
            return std::nullopt;
        skip_blanks();
        ProgmanCommand command;
        while (!done() && std::isalnum(static_cast<unsigned char>(peek())))
            command.name += text_[pos_++];
        if (command.name.empty())
            return std::nullopt;
        skip_blanks();
        if (take('(')) {
            skip_blanks();
            if (!take(')')) {
                for (;;) {
                    auto arg = argument();
                    if (!arg)
                        return std::nullopt;
                    command.args.push_back(std::move(*arg));
                    if (take(')'))
                        break;
                    if (!take(','))
                        return std::nullopt;
                }
            }
            skip_blanks();
        }
        if (!take(']'))
            return std::nullopt;
        return command;
    }

    // One argument with the blanks around it; stops before its ',' or ')'.
    std::optional<std::string> argument() {
        skip_blanks();
        std::string arg;
        if (take('"')) {
            std::size_t close = text_.find('"', pos_);
            if (close == std::string_view::npos)
                return std::nullopt;
            arg = text_.substr(pos_, close - pos_);
            pos_ = close + 1;
            skip_blanks();
        } else {
            while (!done() && !is_special(peek()))
                arg += text_[pos_++];
            while (!arg.empty() && is_blank(arg.back()))
                arg.pop_back();
        }
        if (peek() != ',' && peek() != ')')
            return std::nullopt;
        return arg;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::vector<ProgmanCommand>> ParseProgmanCommands(std::string_view text) {
    return Parser(text).commands();
}

} // namespace emu
