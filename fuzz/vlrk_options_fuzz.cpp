// vlrk_options_fuzz.cpp -- the sample product's reader of vlrk.opt, the file
// the installer hands its settings in: the input is the whole file.
//
// Invariants: the pairs read are the file's bytes (the count, then key NUL
// value NUL each) and nothing else, however the file ends; the report has a
// line for each pair and one for what is wrong, and every line is printable
// ASCII, so a file planted beside the product cannot write to its terminal;
// with the backslash escaped, each pair's line gives back its key and value.
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "sample/vlrk/options.h"

namespace {

using fuzz::Check;
using fuzz::Show;

std::string Encoded(const vlrk::OptionsFile &file) {
    std::string out;
    out += static_cast<char>(file.count & 0xFF);
    out += static_cast<char>(file.count >> 8);
    for (const vlrk::OptionPair &pair : file.pairs) {
        out += pair.key;
        out += '\0';
        out += pair.value;
        out += '\0';
    }
    return out;
}

bool Printable(std::string_view line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

// The text behind \xNN escapes and plain characters.
std::string Unescaped(std::string_view shown) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(std::string(shown.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    vlrk::OptionsFile file = vlrk::ReadOptionsFile(bytes);

    Check(file.too_short == (size < 2), "too short is not 'fewer than two bytes'");
    if (!file.too_short) {
        std::string encoded = Encoded(file);
        Check(bytes.starts_with(encoded), "the pairs read are not the file's bytes");
        if (file.cut_short) {
            Check(file.pairs.size() < file.count, "a file cut short holds every pair");
            std::string_view rest = bytes.substr(encoded.size());
            Check(rest.find('\0') == std::string_view::npos ||
                      rest.find('\0', rest.find('\0') + 1) == std::string_view::npos,
                  "a file cut short holds another pair");
        } else {
            Check(file.pairs.size() == file.count, "a whole file lacks pairs");
            Check(encoded.size() + file.trailing == size,
                  "bytes of the file are not accounted for");
        }
    }

    for (bool escape : {false, true}) {
        std::vector<std::string> lines = vlrk::ReportOptions(file, escape);
        std::size_t problems = file.too_short || file.cut_short || file.trailing != 0 ? 1 : 0;
        Check(lines.size() == (file.too_short ? 1 : 1 + file.pairs.size() + problems),
              "the report has another number of lines");
        for (const std::string &line : lines)
            Check(Printable(line), "the report prints " + Show(line));
        if (!escape)
            continue;
        for (std::size_t i = 0; i < file.pairs.size(); ++i) {
            const vlrk::OptionPair &pair = file.pairs[i];
            Check(Unescaped(lines[1 + i]) == "  " + pair.key + "=" + pair.value,
                  "the report's line " + Show(lines[1 + i]) + " is not its pair");
        }
    }
    return 0;
}
