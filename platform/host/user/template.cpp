// template.cpp -- reading DLGTEMPLATE bytes, every field bounds-checked.
#include "platform/host/user/template.h"

namespace host {

namespace {

// Turns the bytes of a dialog template into a DialogTemplate, or into nothing if they run out.
// Reader holds a position and a failure flag that is never cleared: once a read finds too few
// bytes, later reads give zero or empty values. ParseDialogTemplate can thus read fields in their
// stored order and test ok() once after the header and once after each item.
class Reader {
  public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }

    std::uint16_t word() {
        // at_ never passes the size, so the subtraction cannot wrap around.
        if (!ok_ || bytes_.size() - at_ < 2) {
            ok_ = false;
            return 0;
        }
        // Low byte first: 0x34, 0x12 gives 0x1234.
        auto v = static_cast<std::uint16_t>(static_cast<unsigned>(bytes_[at_]) |
                                            static_cast<unsigned>(bytes_[at_ + 1]) << 8);
        at_ += 2;
        return v;
    }
    std::uint32_t dword() {
        // Separate statements fix the order of the two reads; within one expression it would be
        // unspecified.
        std::uint32_t lo = word();
        std::uint32_t hi = word();
        return lo | hi << 16;
    }
    std::int16_t short_() { return static_cast<std::int16_t>(word()); }

    std::string string() {
        std::string s;
        for (;;) {
            std::uint16_t c = word();
            // The flag is tested too, so a string without its terminating zero stops at the end of
            // the bytes.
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
        // Looks without moving on, because if this is not the 0xFFFF mark it is the first
        // character of the string.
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
        // Counted from the start of the template: 38 becomes 40, and 40 stays 40.
        std::size_t aligned = (at_ + 3) & ~std::size_t{3};
        // Stopping at the size keeps the bound that the other reads subtract from.
        at_ = aligned <= bytes_.size() ? aligned : bytes_.size();
    }

  private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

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
    t.x = r.short_();
    t.y = r.short_();
    t.cx = r.short_();
    t.cy = r.short_();
    t.menu = r.sz_or_ord();
    t.window_class = r.sz_or_ord();
    t.title = r.string();
    // Without this bit the font fields are absent, and reading them would eat into the first item.
    if (t.style & style::kSetFont) {
        t.has_font = true;
        t.point_size = r.word();
        t.face = r.string();
    }
    if (!r.ok())
        return std::nullopt;
    for (std::uint16_t i = 0; i < count; ++i) {
        r.align4();
        ItemTemplate item;
        item.style = r.dword();
        item.ex_style = r.dword();
        item.x = r.short_();
        item.y = r.short_();
        item.cx = r.short_();
        item.cy = r.short_();
        item.id = r.short_();
        item.window_class = r.sz_or_ord();
        item.title = r.sz_or_ord();
        std::uint16_t extra = r.word();
        item.creation_data = r.take(extra);
        // Also ends the loop early when the count promises more items than there are bytes.
        if (!r.ok())
            return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

} // namespace host
