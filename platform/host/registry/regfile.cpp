// regfile.cpp -- the REGEDIT4 text of the registration database.
#include "platform/host/registry/regfile.h"

#include <optional>
#include <vector>

namespace host {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    return s;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && FoldName(s.substr(0, prefix.size())) == prefix;
}

// A quoted string at the start of `s`: its text in `out` and the bytes it
// took, quotes included; npos when it has no closing quote. Only \\ and \"
// are escapes; any other backslash stands for itself.
std::size_t ReadQuoted(std::string_view s, std::string &out) {
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            return i + 1;
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            c = s[++i];
        out += c;
    }
    return npos;
}

// A backslash that ends a line outside a quoted string continues it.
bool Continues(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!quoted)
            quoted = line[i] == '"';
        else if (line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            quoted = false;
    }
    return !quoted && !line.empty() && line.back() == '\\';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "41,42,00" -> "AB": a string value written as bytes, which must be whole
// two-digit bytes ending in the one NUL; nothing for anything else.
std::optional<std::string> DecodeHexString(std::string_view hex) {
    std::string bytes;
    while (true) {
        std::size_t comma = hex.find(',');
        std::string_view piece = Trim(hex.substr(0, comma));
        int hi = piece.size() == 2 ? HexDigit(piece[0]) : -1;
        int lo = piece.size() == 2 ? HexDigit(piece[1]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        if (comma == npos)
            break;
        hex.remove_prefix(comma + 1);
    }
    if (bytes.back() != '\0')
        return std::nullopt;
    bytes.pop_back();
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    return bytes;
}

// `@="text"`, or the bytes form when the text holds a control character
// that a line of the file cannot carry.
std::string FormatDefault(std::string_view value) {
    bool plain = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            plain = false;
    std::string out;
    if (plain) {
        out = "@=\"";
        for (char c : value) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        out += '"';
        return out;
    }
    static constexpr char digits[] = "0123456789abcdef";
    out = "@=hex(1):";
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
        out += ',';
    }
    out += "00";
    return out;
}

RegKey *Find(RegKey &top, const std::vector<std::string_view> &parts) {
    RegKey *key = &top;
    for (auto part : parts)
        if (!(key = key->find(part)))
            return nullptr;
    return key;
}

RegKey *Make(RegKey &top, const std::vector<std::string_view> &parts) {
    RegKey *key = &top;
    for (auto part : parts) {
        RegKey *child = key->find(part);
        key = child ? child : key->add(part);
    }
    return key;
}

void AddRaw(RegKey &key, const std::string &name, const std::string &text) {
    if (!name.empty())
        for (RawEntry &entry : key.raw)
            if (entry.name == name) {
                entry.text = text;
                return;
            }
    key.raw.push_back({name, text});
}

// One value line (continuations joined into `logical`), as regedit would
// import it: a later line for the same name replaces the earlier one.
void ApplyValue(RegKey &key, std::string_view logical, const std::string &physical) {
    std::string name;
    std::string_view s = logical;
    if (s[0] == '@') {
        name = "@";
        s.remove_prefix(1);
    } else if (s[0] == '"') {
        std::string quoted;
        if (std::size_t used = ReadQuoted(s, quoted); used != npos) {
            s.remove_prefix(used);
            name = '"' + FoldName(quoted);
        }
    }
    s = Trim(s);
    if (name.empty() || s.empty() || s[0] != '=') {
        AddRaw(key, "", physical);
        return;
    }
    s = Trim(s.substr(1));
    if (s == "-") {
        if (name == "@")
            key.value.reset();
        key.erase_raw(name);
        return;
    }
    if (name == "@") {
        std::optional<std::string> text;
        if (std::string v; !s.empty() && s[0] == '"' && ReadQuoted(s, v) == s.size())
            text = v;
        else if (StartsNoCase(s, "hex(1):"))
            text = DecodeHexString(s.substr(7));
        if (text) {
            key.value = std::move(*text);
            key.erase_raw("@");
            return;
        }
        key.value.reset(); // a default value of another type replaces the string
    }
    AddRaw(key, name, physical);
}

class Reader {
  public:
    explicit Reader(RegKey &top) : top_(top) {}

    void header(std::string_view line) {
        in_section_ = false;
        pending_ = false;
        std::size_t close = line.rfind(']');
        if (close == npos || close < 1)
            return; // a broken header: its lines belong to no key
        std::string_view path = line.substr(1, close - 1);
        bool remove = !path.empty() && path[0] == '-';
        if (remove)
            path.remove_prefix(1);
        auto parts = SplitKeyPath(path);
        if (parts.empty() || parts.size() > kMaxKeyDepth)
            return;
        if (remove) {
            // Roots are never deleted, as regedit refuses to.
            if (RegKey *key = Find(top_, parts); key && parts.size() > 1)
                key->parent->remove(key);
            return;
        }
        parts_ = std::move(parts);
        pending_ = true;
        in_section_ = true;
    }
    // The section's key is made once the section shows it is whole: a value
    // line, a blank line or the next header.
    RegKey *section() {
        if (pending_) {
            key_ = Make(top_, parts_);
            pending_ = false;
        }
        return key_;
    }
    void settle() { section(); }
    bool in_section() const { return in_section_; }

  private:
    RegKey &top_;
    std::vector<std::string_view> parts_;
    RegKey *key_ = nullptr;
    bool pending_ = false;
    bool in_section_ = false;
};

} // namespace

bool ApplyRegFile(std::string_view text, RegKey &top) {
    if (text.starts_with(kUtf8Mark))
        text.remove_prefix(kUtf8Mark.size());
    // The first line, even a torn one, decides whether this is a registry
    // file at all: we never overwrite a file that is not ours.
    if (Trim(text).empty())
        return true;
    std::size_t first_end = text.find('\n');
    if (Trim(text.substr(0, first_end)) != kHeader)
        return false;
    if (first_end == npos)
        return true;

    // Whole lines only: what follows the last line feed is a torn append.
    std::vector<std::string_view> lines;
    for (std::size_t start = first_end + 1, end; (end = text.find('\n', start)) != npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));

    Reader reader(top);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = Trim(lines[n]);
        if (line.empty()) {
            reader.settle();
            continue;
        }
        if (line[0] == ';')
            continue;
        if (line[0] == '[') {
            reader.settle();
            reader.header(line);
            continue;
        }
        if (!reader.in_section())
            continue;
        std::string logical(line), physical(line);
        bool torn = false;
        while (Continues(logical)) {
            if (n + 1 >= lines.size()) {
                torn = true;
                break;
            }
            ++n;
            logical.pop_back();
            logical += Trim(lines[n]);
            physical += kEol;
            physical += TrimRight(lines[n]);
        }
        if (torn)
            break;
        ApplyValue(*reader.section(), logical, physical);
    }
    // A section still pending here has neither a value nor its closing
    // blank line: the head of a torn append, dropped.
    return true;
}

namespace {

void WriteKey(const RegKey &key, std::string &path, bool root, std::string &out) {
    std::size_t mark = path.size();
    if (!root)
        path += '\\';
    path += key.name;
    // A root needs no section of its own unless it holds values.
    if (!root || key.value || !key.raw.empty()) {
        out += '[';
        out += path;
        out += ']';
        out += kEol;
        if (key.value) {
            out += FormatDefault(*key.value);
            out += kEol;
        }
        for (const RawEntry &entry : key.raw) {
            out += entry.text;
            out += kEol;
        }
        out += kEol;
    }
    for (const auto &child : key.children)
        WriteKey(*child, path, false, out);
    path.resize(mark);
}

} // namespace

std::string FormatRegFile(const RegKey &top) {
    std::string out(kHeader);
    out += kEol;
    out += kEol;
    std::string path;
    for (const auto &root : top.children)
        WriteKey(*root, path, true, out);
    return out;
}

std::string FormatSection(std::string_view path, const std::string *value) {
    std::string out = "[";
    out += path;
    out += ']';
    out += kEol;
    if (value) {
        out += FormatDefault(*value);
        out += kEol;
    }
    out += kEol;
    return out;
}

} // namespace host
