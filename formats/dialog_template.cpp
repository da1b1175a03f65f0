// dialog_template.cpp -- reading DLGTEMPLATE bytes, every field
// bounds-checked, and writing them as windres lays them out.
#include "formats/dialog_template.h"

namespace formats {

namespace {

// Turns DLGTEMPLATE bytes into a DialogTemplate and back. Reader walks the span with one cursor
// and a failure flag that stays set: once a read runs short, later reads give zeros or empty
// values, so the parser can read a group of fields and test ok() once. Writer appends to a vector
// that it hands over at the end. Parsing and writing visit the fields in the same order and align
// items relative to the start of the buffer, so the two must change together.
class Reader {
  public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    std::uint16_t word() {
        // at_ stays at or below bytes_.size(), which take() and align4() also keep true, so this
        // subtraction cannot wrap.
        if (!ok_ || bytes_.size() - at_ < 2) {
            ok_ = false;
            return 0;
        }
        auto v = static_cast<std::uint16_t>(static_cast<unsigned>(bytes_[at_]) |
                                            static_cast<unsigned>(bytes_[at_ + 1]) << 8);
        at_ += 2;
        return v;
    }
    std::uint32_t dword() {
        // Two statements fix the reading order, which operands of one expression would not. The
        // words 0x00C0, 0x10C8 give 0x10C800C0.
        std::uint32_t lo = word();
        std::uint32_t hi = word();
        return lo | hi << 16;
    }
    std::int16_t short_() { return static_cast<std::int16_t>(word()); }

    std::string string() {
        std::string s;
        for (;;) {
            std::uint16_t c = word();
            // A failed word() returns 0 as well, so a text without its terminator ends the loop;
            // ok_ tells the two cases apart.
            if (!ok_ || c == 0)
                return s;
            s += c <= 0xFF ? static_cast<char>(c) : '?';
        }
    }
    SzOrOrd sz_or_ord() {
        SzOrOrd field;
        if (!ok_ || bytes_.size() - at_ < 2) {
            ok_ = false;
            return field;
        }
        // Peeks without consuming, because a first word other than 0xFFFF already belongs to the
        // text. The bytes FF FF 82 00 give ordinal 0x0082; a first word of 0 gives an empty text
        // and no ordinal.
        if (bytes_[at_] == std::byte{0xFF} && bytes_[at_ + 1] == std::byte{0xFF}) {
            word();
            field.ordinal = word();
            return field;
        }
        field.text = string();
        return field;
    }
    std::vector<std::byte> take(std::size_t n) {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return {};
        }
        std::vector<std::byte> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return out;
    }
    // Items start on a DWORD boundary; the padding may be missing at the very end.
    void align4() {
        // Rounds up to a multiple of 4: 61 becomes 64, and 64 stays. The result is capped at the
        // buffer's size, so a read after missing padding fails through ok_.
        std::size_t aligned = (at_ + 3) & ~std::size_t{3};
        at_ = aligned <= bytes_.size() ? aligned : bytes_.size();
    }

  private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

class Writer {
  public:
    void word(std::uint16_t v) {
        out_.push_back(static_cast<std::byte>(v));
        out_.push_back(static_cast<std::byte>(v >> 8));
    }
    void dword(std::uint32_t v) {
        word(static_cast<std::uint16_t>(v));
        word(static_cast<std::uint16_t>(v >> 16));
    }
    void short_(std::int16_t v) { word(static_cast<std::uint16_t>(v)); }
    void string(const std::string &s) {
        // The unsigned type prevents sign extension: byte 0xE9 is written as 0x00E9, not 0xFFE9.
        for (unsigned char c : s)
            word(c);
        word(0);
    }
    void sz_or_ord(const SzOrOrd &field) {
        if (field.ordinal) {
            word(0xFFFF);
            word(*field.ordinal);
        } else {
            string(field.text);
        }
    }
    void bytes(std::span<const std::byte> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void align4() {
        while (out_.size() % 4)
            out_.push_back(std::byte{0});
    }
    // Moves the buffer out, so take the result last.
    std::vector<std::byte> take() { return std::move(out_); }

  private:
    std::vector<std::byte> out_;
};

// Where a dialog or a control is, in dialog units: x, y, cx, cy.
template <class T> void ReadBox(Reader &r, T &t) {
    // Each call advances the reader, so these statements must stay in the order of the bytes.
    t.x = r.short_();
    t.y = r.short_();
    t.cx = r.short_();
    t.cy = r.short_();
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes) {
    Reader r(bytes);
    DialogTemplate t;
    t.style = r.dword();
    // DLGTEMPLATEEX starts with version 1 and signature 0xFFFF.
    if (r.ok() && (t.style & 0xFFFF) == 1 && (t.style >> 16) == 0xFFFF)
        return std::nullopt;
    t.ex_style = r.dword();
    std::uint16_t count = r.word();
    ReadBox(r, t);
    t.menu = r.sz_or_ord();
    t.window_class = r.sz_or_ord();
    t.title = r.string();
    // The style decides whether these two fields exist at all; reading them when absent would
    // consume bytes of the first item.
    if (t.has_font()) {
        t.point_size = r.word();
        t.face = r.string();
    }
    // With a count of 0 the loop below tests nothing, so a header cut short has to be caught here.
    if (!r.ok())
        return std::nullopt;
    for (std::uint16_t i = 0; i < count; ++i) {
        r.align4();
        ItemTemplate item;
        item.style = r.dword();
        item.ex_style = r.dword();
        ReadBox(r, item);
        item.id = r.short_();
        item.window_class = r.sz_or_ord();
        item.title = r.sz_or_ord();
        std::uint16_t size = r.word();
        // A size word of 4 leaves two bytes to take; 0 and 2 both leave none.
        item.creation_data = r.take(size > 2 ? size - 2u : 0u);
        // Tested per item, so a large count over short input stops at the first incomplete item.
        if (!r.ok())
            return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

std::vector<std::byte> WriteDialogTemplate(const DialogTemplate &t) {
    Writer w;
    w.dword(t.style);
    w.dword(t.ex_style);
    w.word(static_cast<std::uint16_t>(t.items.size()));
    for (std::int16_t v : {t.x, t.y, t.cx, t.cy})
        w.short_(v);
    w.sz_or_ord(t.menu);
    w.sz_or_ord(t.window_class);
    w.string(t.title);
    if (t.has_font()) {
        w.word(t.point_size);
        w.string(t.face);
    }
    for (const ItemTemplate &item : t.items) {
        // Padding goes before an item, not after it, so the template does not end in padding of
        // its own.
        w.align4();
        w.dword(item.style);
        w.dword(item.ex_style);
        // The id is a 16-bit field right behind cy, so it can share the loop with the box.
        for (std::int16_t v : {item.x, item.y, item.cx, item.cy, item.id})
            w.short_(v);
        w.sz_or_ord(item.window_class);
        w.sz_or_ord(item.title);
        if (item.creation_data.empty()) {
            w.word(0);
        } else {
            w.word(static_cast<std::uint16_t>(item.creation_data.size() + 2));
            w.bytes(item.creation_data);
        }
    }
    return w.take();
}

} // namespace formats
