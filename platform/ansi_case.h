// ansi_case.h -- the one case rule of the emulated machine: names compare as
// Windows compares long file names and registry keys in the Windows ANSI code
// page (1252). Letters are a-z, the accented letters 0xE0-0xFE but 0xF7 (with
// their capitals 0xC0-0xDE but 0xD7), and the pairs 0x9A/0x8A, 0x9C/0x8C,
// 0x9E/0x8E and 0xFF/0x9F; every other byte is itself in either case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace ansi {

// The lower-case form of `c`.
constexpr char FoldCase(char c) {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    switch (u) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<char>(u + 0x10);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

inline std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
    return folded;
}

inline bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

// Hash and equality of texts under the rule, for containers of names.
struct FoldedHash {
    std::size_t operator()(std::string_view text) const {
        std::size_t h = 14695981039346656037ull;
        for (char c : text)
            h = (h ^ static_cast<unsigned char>(FoldCase(c))) * 1099511628211ull;
        return h;
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

} // namespace ansi
