// commands.h -- Program Manager's DDE command language.
//
// An execute string is one or more bracketed commands, blanks allowed
// between and inside them: "[CreateGroup(Viewlark)][ShowGroup(Viewlark,1)]".
// A command is a name, optionally followed by an argument list in
// parentheses. Arguments are separated by commas; an argument in double
// quotes may hold commas, parentheses and brackets and runs to the next
// double quote; an unquoted one may not hold any of `"(),[]` and loses its
// surrounding blanks. An empty argument, quoted or not, is an argument not
// given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

struct ProgmanCommand {
    std::string name; // as written; commands are matched without regard to case
    std::vector<std::string> args;
};

// The commands of `text` in order, or nothing when it is not well formed:
// then none of it is carried out.
std::optional<std::vector<ProgmanCommand>> ParseProgmanCommands(std::string_view text);

} // namespace emu
