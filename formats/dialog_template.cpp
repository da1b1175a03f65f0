// dialog_template.cpp -- reading DLGTEMPLATE bytes, every field
// bounds-checked, and writing them as windres lays them out.
#include "formats/dialog_template.h"

#include "formats/little_endian.h"

namespace formats {

namespace {

using Reader = LittleEndianReader;
using Writer = LittleEndianWriter<std::vector<std::byte>>;

// A NUL-terminated string of 16-bit characters, kept as code-page bytes.
std::string ReadString(Reader &r) {
    std::string s;
    for (;;) {
        std::uint16_t c = r.u16();
        // A failed read gives 0 as well, so the loop ends at the end of the bytes even without a
        // NUL; the caller learns of the failure from ok().
        if (!r.ok() || c == 0)
            return s;
        s += c <= 0xFF ? static_cast<char>(c) : '?';
    }
}
// 0xFFFF and an ordinal, or a string.
SzOrOrd ReadSzOrOrd(Reader &r) {
    SzOrOrd field;
    // peek16 gives 0 at a cut-short end without failing the reader, so the shortage is marked
    // here.
    if (r.left() < 2) {
        r.fail();
        return field;
    }
    if (r.peek16() == 0xFFFF) {
        r.skip(2);
        field.ordinal = r.u16();
        return field;
    }
    field.text = ReadString(r);
    return field;
}

void WriteString(Writer &w, const std::string &s) {
    // Unsigned, so that byte 0xE9 is written as 0x00E9 and not sign-extended to 0xFFE9.
    for (unsigned char c : s)
        w.u16(c);
    w.u16(0);
}
void WriteSzOrOrd(Writer &w, const SzOrOrd &field) {
    // Tests whether an ordinal is there, not its value: ordinal 0 is still written as one, and an
    // ordinal wins over any text.
    if (field.ordinal)
        w.u16(0xFFFF).u16(*field.ordinal);
    else
        WriteString(w, field.text);
}

// Where a dialog or a control is, in dialog units: x, y, cx, cy.
template <class T> void ReadBox(Reader &r, T &t) {
    t.x = r.s16();
    t.y = r.s16();
    t.cx = r.s16();
    t.cy = r.s16();
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::byte> bytes) {
    Reader r(bytes);
    DialogTemplate t;
    t.style = r.u32();
    // DLGTEMPLATEEX starts with version 1 and signature 0xFFFF.
    if (r.ok() && (t.style & 0xFFFF) == 1 && (t.style >> 16) == 0xFFFF)
        return std::nullopt;
    t.ex_style = r.u32();
    std::uint16_t count = r.u16();
    ReadBox(r, t);
    t.menu = ReadSzOrOrd(r);
    t.window_class = ReadSzOrOrd(r);
    t.title = ReadString(r);
    // Without the style bit these fields are absent, and the next bytes already belong to the
    // first item.
    if (t.has_font()) {
        t.point_size = r.u16();
        t.face = ReadString(r);
    }
    if (!r.ok())
        return std::nullopt;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Padding is counted from the start of `bytes`, so the span must begin at the template
        // itself. Padding cut short doesn't fail here; the item's first read does.
        r.align(4);
        ItemTemplate item;
        item.style = r.u32();
        item.ex_style = r.u32();
        ReadBox(r, item);
        item.id = r.s16();
        item.window_class = ReadSzOrOrd(r);
        item.title = ReadSzOrOrd(r);
        std::uint16_t size = r.u16();
        // A size word of 4 means two bytes follow; 0, 1 and 2 all mean none.
        auto data = r.take(size > 2 ? size - 2u : 0u);
        item.creation_data.assign(data.begin(), data.end());
        // Checked for each item, so a large count over too few bytes stops at the first incomplete
        // item.
        if (!r.ok())
            return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

std::vector<std::byte> WriteDialogTemplate(const DialogTemplate &t) {
    std::vector<std::byte> out;
    Writer w(out);
    w.u32(t.style);
    w.u32(t.ex_style);
    w.u16(static_cast<std::uint16_t>(t.items.size()));
    for (std::int16_t v : {t.x, t.y, t.cx, t.cy})
        w.s16(v);
    WriteSzOrOrd(w, t.menu);
    WriteSzOrOrd(w, t.window_class);
    WriteString(w, t.title);
    // The same test as in the parser: a face set without the style bit is not written, as it would
    // be read back as item data.
    if (t.has_font()) {
        w.u16(t.point_size);
        WriteString(w, t.face);
    }
    for (const ItemTemplate &item : t.items) {
        w.align(4);
        w.u32(item.style);
        w.u32(item.ex_style);
        for (std::int16_t v : {item.x, item.y, item.cx, item.cy, item.id})
            w.s16(v);
        WriteSzOrOrd(w, item.window_class);
        WriteSzOrOrd(w, item.title);
        // No data is written as 0, not as 2, though the parser takes both as empty.
        if (item.creation_data.empty()) {
            w.u16(0);
        } else {
            w.u16(static_cast<std::uint16_t>(item.creation_data.size() + 2));
            w.bytes(item.creation_data);
        }
    }
    return out;
}

} // namespace formats
