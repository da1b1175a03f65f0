// options.h -- vlrk.opt as the sample viewer reads and reports it, on both
// platforms: a 16-bit little-endian pair count, then each pair as key NUL
// value NUL. The file comes from whoever wrote it into the product's folder,
// so the report shows what it holds without trusting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlrk {

struct OptionPair {
    std::string key, value;
};

struct OptionsFile {
    bool too_short = false;        // not even the pair count is there
    unsigned count = 0;            // the pair count the file gives
    std::vector<OptionPair> pairs; // the whole pairs, in the file's order
    bool cut_short = false;        // the file ends inside the pair behind `pairs`
    std::size_t trailing = 0;      // bytes after the last pair
};

// A text as the report shows it: printable ASCII as it is, other bytes as
// \xNN, and the backslash too when `escape_backslash` (so that the text can
// be read back unambiguously where paths are not expected).
inline std::string Shown(std::string_view text, bool escape_backslash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && (c != '\\' || !escape_backslash)) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

inline OptionsFile ReadOptionsFile(std::string_view bytes) {
    OptionsFile file;
    if (bytes.size() < 2) {
        file.too_short = true;
        return file;
    }
    file.count = static_cast<unsigned char>(bytes[0]) |
                 static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8;
    std::size_t at = 2;
    auto next = [&bytes, &at](std::string &text) {
        std::size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos)
            return false;
        text.assign(bytes.substr(at, nul - at));
        at = nul + 1;
        return true;
    };
    for (unsigned i = 0; i < file.count; ++i) {
        OptionPair pair;
        if (!next(pair.key) || !next(pair.value)) {
            file.cut_short = true;
            return file;
        }
        file.pairs.push_back(std::move(pair));
    }
    file.trailing = bytes.size() - at;
    return file;
}

// The report's lines, without their line ends.
inline std::vector<std::string> ReportOptions(const OptionsFile &file, bool escape_backslash) {
    auto shown = [escape_backslash](std::string_view text) {
        return Shown(text, escape_backslash);
    };
    std::vector<std::string> lines;
    if (file.too_short) {
        lines.emplace_back("vlrk.opt: too short for its pair count");
        return lines;
    }
    const std::string count = std::to_string(file.count);
    lines.push_back("vlrk.opt: " + count + " pairs");
    for (const OptionPair &pair : file.pairs)
        lines.push_back("  " + shown(pair.key) + "=" + shown(pair.value));
    if (file.cut_short)
        lines.push_back("vlrk.opt: ends inside pair " + std::to_string(file.pairs.size() + 1) +
                        " of " + count);
    else if (file.trailing != 0)
        lines.push_back("vlrk.opt: " + std::to_string(file.trailing) +
                        " bytes after the last pair");
    return lines;
}

} // namespace vlrk
