// text.h -- the small pieces of reading the machine's text files
// (win16.ini, registry.reg, the group files) share: blanks at a line's ends
// and hexadecimal digits.
#pragma once

#include <string_view>

namespace emu {

// A space, a tab, or the carriage return of a line that ended in CR LF.
inline bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

inline std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    return s;
}

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace emu
