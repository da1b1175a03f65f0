// groups.cpp -- group files: names and text form.
#include "platform/emulated/dde/groups.h"

#include "formats/folded_text.h"
#include "platform/emulated/text.h"

namespace emu {

namespace {

// Turns a Program Manager group into the text of its file and back, and derives the file name and
// name comparison that go with it. Writing escapes each text field before joining fields with tabs
// and lines with newlines; reading splits on those separators first and unescapes afterwards, so a
// tab or newline inside a value cannot be taken for a separator. Parsing is all or nothing: one
// bad field rejects the whole text. The functions share no state and touch no disk.
constexpr char kHex[] = "0123456789ABCDEF";

unsigned char FoldAnsi(unsigned char c) {
    return static_cast<unsigned char>(ansi::FoldCase(static_cast<char>(c)));
}

// Takes an unsigned char so that the shift gives an index from 0 to 15 for bytes above 0x7F too; a
// tab (0x09) becomes "%09".
void AppendEscaped(std::string &out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// '%' must be escaped as well, since it marks an escape: "50%" is stored as "50%25". Bytes from
// 0x80 up pass unchanged.
std::string EscapeField(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%')
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::optional<std::string> UnescapeField(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the '%': "%41" passes with i = 0 and size 3, while "%4" is
        // refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string FormatNumber(const std::optional<std::int32_t> &n) {
    return n ? std::to_string(*n) : std::string();
}

// Empty text is a success that leaves no number; false means that text was given but is not a
// number in range.
bool ParseOptionalNumber(std::string_view text, std::int32_t low, std::int32_t high,
                         std::optional<std::int32_t> &out) {
    if (text.empty()) {
        out.reset();
        return true;
    }
    out = ParseProgmanNumber(text, low, high);
    return out.has_value();
}

// N separators give N + 1 parts, so even empty text yields one empty part and the result is never
// empty. The parts are views into the caller's text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<ProgmanItem> ParseItem(std::string_view line) {
    auto fields = Split(line, '\t');
    // Fields not given still keep their tabs, so a valid line has exactly eight of them.
    if (fields.size() != 9)
        return std::nullopt;
    std::string text[9];
    for (std::size_t i = 0; i < 9; ++i) {
        auto field = UnescapeField(fields[i]);
        if (!field)
            return std::nullopt;
        text[i] = std::move(*field);
    }
    ProgmanItem item;
    item.command_line = text[0];
    item.name = text[1];
    item.icon_path = text[2];
    item.default_dir = text[6];
    if (item.command_line.empty() || item.name.empty() ||
        !ParseOptionalNumber(text[3], 0, kIconIndexMax, item.icon_index) ||
        !ParseOptionalNumber(text[4], kPositionMin, kPositionMax, item.x) ||
        !ParseOptionalNumber(text[5], kPositionMin, kPositionMax, item.y) ||
        item.x.has_value() != item.y.has_value() ||
        !ParseOptionalNumber(text[7], 0, kHotkeyMax, item.hotkey) ||
        !ParseOptionalNumber(text[8], kPositionMin, kPositionMax, item.minimize))
        return std::nullopt;
    return item;
}

} // namespace

bool SameProgmanName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAnsi(static_cast<unsigned char>(a[i])) !=
            FoldAnsi(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::int32_t> ParseProgmanNumber(std::string_view text, std::int32_t low,
                                               std::int32_t high) {
    bool negative = false;
    if (low < 0 && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // At most nine digits, leading zeros included, keeps the value below 1,000,000,000, so neither
    // the sum nor the final cast can overflow. A lone "-" is empty by now and fails here.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string GroupFileName(std::string_view group) {
    std::string name;
    for (unsigned char c : group) {
        // Folding comes first so that names equal under SameProgmanName share one file name: "My
        // Apps" and "MY APPS" both give "my%20apps.grp".
        c = FoldAnsi(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name += static_cast<char>(c);
        else
            AppendEscaped(name, c);
    }
    // ProgramManager::new_file cuts these last four characters off to build "~2" names, so the
    // extension's length must stay in step with it.
    return name + ".grp";
}

std::string FormatGroupFile(const ProgmanGroup &group) {
    std::string text = EscapeField(group.name) + "\n";
    for (const ProgmanItem &item : group.items) {
        // The order must match the indexes ParseItem reads.
        const std::string fields[9] = {
            EscapeField(item.command_line), EscapeField(item.name),    EscapeField(item.icon_path),
            FormatNumber(item.icon_index),  FormatNumber(item.x),      FormatNumber(item.y),
            EscapeField(item.default_dir),  FormatNumber(item.hotkey), FormatNumber(item.minimize),
        };
        for (std::size_t i = 0; i < 9; ++i) {
            text += fields[i];
            text += i + 1 < 9 ? '\t' : '\n';
        }
    }
    return text;
}

std::optional<ProgmanGroup> ParseGroupFile(std::string_view text) {
    auto lines = Split(text, '\n');
    // Empty text leaves no lines after this, which the check below refuses.
    if (lines.back().empty()) // the newline that ends the last line
        lines.pop_back();
    for (auto &line : lines)
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    if (lines.empty())
        return std::nullopt;
    ProgmanGroup group;
    auto name = UnescapeField(lines[0]);
    if (!name || name->empty())
        return std::nullopt;
    group.name = std::move(*name);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        auto item = ParseItem(lines[i]);
        if (!item)
            return std::nullopt;
        group.items.push_back(std::move(*item));
    }
    return group;
}

} // namespace emu
