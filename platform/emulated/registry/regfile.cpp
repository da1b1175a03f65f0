// regfile.cpp -- the REGEDIT4 text of the registration database.
#include "platform/emulated/registry/regfile.h"

#include "platform/emulated/text.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace emu {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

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

// Whether a quoted string is still open at the end of `segment`. A line
// continues when it ends in a backslash outside quotes, so every joined
// segment starts outside them and is scanned once.
bool QuoteOpenAtEnd(std::string_view segment) {
    bool quoted = false;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (!quoted)
            quoted = segment[i] == '"';
        else if (segment[i] == '\\')
            ++i;
        else if (segment[i] == '"')
            quoted = false;
    }
    return quoted;
}

// A line continues when it ends in a backslash outside quotes; an empty
// line ends what it continued.
bool EndsContinued(std::string_view segment) {
    return !segment.empty() && segment.back() == '\\' && !QuoteOpenAtEnd(segment);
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
void FormatDefault(std::string_view value, std::string &out) {
    bool plain = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            plain = false;
    if (plain) {
        out += "@=\"";
        // Added in runs between the characters that take an escape.
        std::size_t run = 0;
        for (std::size_t i = 0; i < value.size(); ++i)
            if (value[i] == '\\' || value[i] == '"') {
                out += value.substr(run, i - run);
                out += '\\';
                run = i;
            }
        out += value.substr(run);
        out += '"';
        return;
    }
    static constexpr char digits[] = "0123456789abcdef";
    out += "@=hex(1):";
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
        out += ',';
    }
    out += "00";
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

bool Within(const RegKey *key, const RegKey *ancestor) {
    for (; key; key = key->parent)
        if (key == ancestor)
            return true;
    return false;
}

// The named raw entries of each key, so that a key with many values loads
// in time linear in them; an entry deleted while loading is left as a
// tombstone and swept out at the end.
class RawIndex {
  public:
    void add(RegKey &key, const std::string &name, std::string_view text) {
        if (name.empty()) {
            key.raw.push_back({name, std::string(text)});
            return;
        }
        auto &names = of(key);
        if (auto it = names.find(name); it != names.end()) {
            key.raw[it->second].text = std::string(text);
            return;
        }
        names.emplace(name, key.raw.size());
        key.raw.push_back({name, std::string(text)});
    }
    void erase(RegKey &key, const std::string &name) {
        if (key.raw.empty())
            return;
        auto &names = of(key);
        auto it = names.find(name);
        if (it == names.end())
            return;
        key.raw[it->second].name = kTombstone;
        key.raw[it->second].text.clear();
        names.erase(it);
        swept_.push_back(&key);
    }
    // Before a subtree goes, and at the end: no pointer outlives its key.
    void sweep() {
        for (RegKey *key : swept_)
            key->erase_raw(kTombstone);
        swept_.clear();
        index_.clear();
    }

  private:
    static constexpr std::string_view kTombstone{"\0", 1};
    std::unordered_map<std::string, std::size_t> &of(RegKey &key) {
        auto [it, fresh] = index_.try_emplace(&key);
        if (fresh)
            for (std::size_t i = 0; i < key.raw.size(); ++i)
                if (!key.raw[i].name.empty())
                    it->second.emplace(key.raw[i].name, i);
        return it->second;
    }
    std::unordered_map<const RegKey *, std::unordered_map<std::string, std::size_t>> index_;
    std::vector<RegKey *> swept_;
};

// One value line (continuations joined into `logical`), as regedit would
// import it: a later line for the same name replaces the earlier one.
void ApplyValue(RegKey &key, std::string_view logical, std::string_view physical, RawIndex &raws) {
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
        raws.add(key, "", physical);
        return;
    }
    s = Trim(s.substr(1));
    if (s == "-") {
        if (name == "@")
            key.value.reset();
        raws.erase(key, name);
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
            raws.erase(key, name);
            return;
        }
        key.value.reset(); // a default value of another type replaces the string
    }
    raws.add(key, name, physical);
}

// Sections and their lines, in file order. Lines that cannot be applied go
// verbatim to the holder: the key of the section they stand in, or the
// last good one before a broken header, or the top before any section.
class Reader {
  public:
    explicit Reader(RegKey &top) : top_(top), holder_(&top) {}

    void mark() {
        commit();
        mark_seen_ = true;
        ours_last_ = true;
    }
    void blank() {
        commit();
        mark_seen_ = false;
    }
    void comment(std::string_view line) {
        commit();
        mark_seen_ = false;
        ours_last_ = false;
        raws_.add(*holder_, "", line);
    }
    void header(std::string_view line) {
        commit();
        bool marked = mark_seen_;
        mark_seen_ = false;
        ours_last_ = marked;
        std::size_t close = line.rfind(']');
        std::string_view path = close == npos ? std::string_view() : line.substr(1, close - 1);
        bool remove = !path.empty() && path[0] == '-';
        if (remove)
            path.remove_prefix(1);
        auto parts = SplitKeyPath(path);
        // A root whose name starts with "-" would be written as a deletion.
        if (parts.empty() || parts.size() > kMaxKeyDepth || (!remove && parts[0][0] == '-')) {
            state_ = State::broken;
            raws_.add(*holder_, "", line);
            return;
        }
        if (remove) {
            state_ = State::removed;
            // Roots are never deleted, as regedit refuses to.
            RegKey *key = Find(top_, parts);
            if (!key || parts.size() < 2)
                return;
            raws_.sweep();
            if (Within(holder_, key))
                holder_ = key->parent;
            key->parent->remove(key);
            return;
        }
        state_ = State::good;
        if (marked) {
            parts_ = std::move(parts);
            pending_ = true;
            return;
        }
        holder_ = Make(top_, parts);
    }
    void value(std::string_view logical, std::string_view physical) {
        mark_seen_ = false;
        ours_last_ = ours_last_ && pending_;
        switch (state_) {
        case State::none:
        case State::broken:
            raws_.add(*holder_, "", physical);
            return;
        case State::removed:
            return; // the lines of a deletion belong to no key
        case State::good:
            if (pending_)
                deferred_.push_back({std::string(logical), std::string(physical)});
            else
                ApplyValue(*holder_, logical, physical, raws_);
        }
    }
    // A journal section is applied once it shows it is whole.
    void commit() {
        if (!pending_)
            return;
        pending_ = false;
        holder_ = Make(top_, parts_);
        for (const auto &[logical, physical] : deferred_)
            ApplyValue(*holder_, logical, physical, raws_);
        deferred_.clear();
    }
    // A journal section that is not whole, or its mark alone: a torn append.
    bool in_journal() const { return pending_ || mark_seen_; }
    // What was read last belongs to a journal section.
    bool ours_last() const { return ours_last_; }
    // At the end: a journal section still pending is dropped.
    void finish() { raws_.sweep(); }

  private:
    enum class State { none, good, broken, removed };
    RegKey &top_;
    RegKey *holder_;
    State state_ = State::none;
    bool mark_seen_ = false;
    bool pending_ = false;
    bool ours_last_ = false;
    std::vector<std::string_view> parts_;
    std::vector<std::pair<std::string, std::string>> deferred_;
    RawIndex raws_;
};

// The lines of `text` in turn; `whole` tells whether the line had its line feed.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view &line, bool &whole) {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', pos_);
        whole = end != npos;
        if (!whole)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = whole ? end + 1 : end;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsMark(std::string_view line) {
    return line == kJournalMark;
}

bool IsMarkStart(std::string_view line) {
    return !line.empty() && kJournalMark.starts_with(line);
}

// Feeds every line of `text` to `reader`. A last line without its line
// feed is a torn append inside a journal section, or the start of a mark;
// anywhere else it is the last line a person wrote. True when it stopped at
// a torn append.
bool Feed(std::string_view text, Reader &reader) {
    Lines lines(text);
    std::string_view raw_line;
    bool whole = true;
    auto torn = [&](std::string_view line) {
        return !whole && (reader.in_journal() || IsMarkStart(line));
    };
    while (lines.next(raw_line, whole)) {
        std::string_view line = Trim(raw_line);
        if (torn(line)) {
            reader.finish();
            return true;
        }
        if (line.empty()) {
            reader.blank();
            continue;
        }
        if (IsMark(line)) {
            reader.mark();
            continue;
        }
        if (line[0] == ';') {
            reader.comment(line);
            continue;
        }
        if (line[0] == '[') {
            reader.header(line);
            continue;
        }
        std::string logical(line), physical(line);
        bool more = EndsContinued(logical);
        while (more) {
            logical.pop_back();
            physical += kEol;
            // A backslash at the very end continues into an empty line.
            if (!lines.next(raw_line, whole))
                break;
            std::string_view next = Trim(raw_line);
            if (torn(next)) {
                reader.finish();
                return true;
            }
            physical += TrimRight(raw_line);
            logical += next;
            more = EndsContinued(next);
        }
        reader.value(logical, physical);
    }
    reader.finish();
    return false;
}
} // namespace

bool ApplyRegFile(std::string_view text, RegKey &top, bool *journal_tail) {
    if (journal_tail)
        *journal_tail = false;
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
    Reader reader(top);
    bool torn = Feed(text.substr(first_end + 1), reader);
    if (journal_tail)
        *journal_tail = torn || reader.ours_last();
    return true;
}

std::string WhyNotRegFile(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return "it is UTF-16 text, as regedit's \"Version 5\" files are; only REGEDIT4 files are "
               "read";
    if (text.starts_with(kUtf8Mark))
        text.remove_prefix(kUtf8Mark.size());
    std::string_view first = TrimRight(text.substr(0, text.find('\n')));
    if (first.find('\r') != npos)
        return "its lines end in a carriage return alone";
    if (FoldName(Trim(first)) == FoldName(kHeader))
        return "its first line is \"" + std::string(Trim(first)) + "\", not \"REGEDIT4\"";
    for (std::size_t at = 0; (at = text.find(kHeader, at)) != npos; ++at)
        if (at > 0 && text[at - 1] == '\n')
            return "its \"REGEDIT4\" line is not its first line";
    return "its first line is not \"REGEDIT4\"";
}

std::size_t ApplyRegRecords(std::string_view text, RegKey &top) {
    std::size_t whole = 0;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != npos; start = end + 1)
        if (Trim(text.substr(start, end - start)).empty())
            whole = end + 1;
    Reader reader(top);
    Feed(text.substr(0, whole), reader);
    return whole;
}

bool StartsLikeRecord(std::string_view text) {
    std::string_view line = Trim(text.substr(0, text.find('\n')));
    return IsMarkStart(line) || IsMark(line);
}

namespace {

// Gathers the image in pieces of about kPiece bytes for the sink.
class Writer {
  public:
    explicit Writer(const TextSink &sink) : sink_(sink) { out_.reserve(kPiece + 4096); }
    std::string &out() { return out_; }
    void maybe_flush() {
        if (out_.size() >= kPiece)
            flush();
    }
    bool flush() {
        if (ok_ && !out_.empty())
            ok_ = sink_(out_);
        out_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }

  private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const TextSink &sink_;
    std::string out_;
    bool ok_ = true;
};

void WriteLines(const RegKey &key, std::string &out) {
    if (key.value) {
        FormatDefault(*key.value, out);
        out += kEol;
    }
    for (const RawEntry &entry : key.raw) {
        out += entry.text;
        out += kEol;
    }
}

void WriteKey(const RegKey &key, std::string &path, bool root, Writer &writer) {
    std::size_t mark = path.size();
    if (!root)
        path += '\\';
    path += key.name;
    // A root needs no section of its own unless it holds values.
    if (!root || key.value || !key.raw.empty()) {
        std::string &out = writer.out();
        out += '[';
        out += path;
        out += ']';
        out += kEol;
        WriteLines(key, out);
        out += kEol;
        writer.maybe_flush();
    }
    for (const auto &child : key.children)
        if (child && writer.ok())
            WriteKey(*child, path, false, writer);
    path.resize(mark);
}

} // namespace

bool WriteRegFile(const RegKey &top, const TextSink &sink) {
    Writer writer(sink);
    std::string &out = writer.out();
    out += kHeader;
    out += kEol;
    out += kEol;
    // What stood before the first section.
    if (!top.raw.empty()) {
        WriteLines(top, out);
        out += kEol;
    }
    std::string path;
    for (const auto &root : top.children)
        if (root && writer.ok())
            WriteKey(*root, path, true, writer);
    return writer.flush();
}

std::string FormatRegFile(const RegKey &top) {
    std::string image;
    WriteRegFile(top, [&image](std::string_view piece) {
        image += piece;
        return true;
    });
    return image;
}

std::string FormatSection(std::string_view path, const std::string *value) {
    std::string out;
    std::string_view text = value ? std::string_view(*value) : std::string_view();
    AppendSection(out, path, nullptr, {}, value ? &text : nullptr);
    return out;
}

void AppendSection(std::string &out, std::string_view head, const RegKey *key,
                   std::string_view below, const std::string_view *value) {
    // The fixed pieces added whole: a record is made for every change.
    static const std::string start = std::string(kJournalMark) + std::string(kEol) + "[";
    out += start;
    out += head;
    if (key)
        AppendKeyPath(out, *key);
    for (std::string_view part; !(part = NextKeyPart(below)).empty();) {
        out += '\\';
        out += part;
    }
    if (!value) {
        out += "]\r\n\r\n";
        return;
    }
    out += "]\r\n";
    FormatDefault(*value, out);
    out += "\r\n\r\n";
}

} // namespace emu
