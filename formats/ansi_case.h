// ansi_case.h -- the one case rule of the machine, the installer and
// vlrkpack: names compare as Windows compares long file names and registry
// keys in the Windows ANSI code page (1252). Letters are a-z, the accented
// letters 0xE0-0xFE but 0xF7 (with their capitals 0xC0-0xDE but 0xD7), and
// the pairs 0x9A/0x8A, 0x9C/0x8C, 0x9E/0x8E and 0xFF/0x9F; every other byte
// is itself in either case. The installer includes it too, so it holds to
// the C library (formats/folded_text.h has the C++ conveniences).
#pragma once

#include <cstddef>

namespace ansi {

namespace detail {

constexpr char FoldByRule(char c) {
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

// The rule for every byte, worked out once: names are folded by the
// thousand when they are hashed and compared.
struct FoldTable {
    char lower[256];
};

constexpr FoldTable MakeFoldTable() {
    FoldTable table{};
    for (int i = 0; i < 256; ++i)
        table.lower[i] = FoldByRule(static_cast<char>(i));
    return table;
}

inline constexpr FoldTable kFoldTable = MakeFoldTable();

} // namespace detail

// The lower-case form of `c`.
constexpr char FoldCase(char c) {
    return detail::kFoldTable.lower[static_cast<unsigned char>(c)];
}

// The `length` bytes at `a` and at `b` are the same text under the rule.
constexpr bool SameFolded(const char *a, const char *b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

} // namespace ansi
