// templates.h -- what the driver needs of a Win32 dialog template (DLGTEMPLATE
// or DLGTEMPLATEEX bytes): the caption and each control's id, class and text.
// The driver tells which dialog resource a live window was made from by
// comparing it with these. Plain C++, no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace driver {

struct TemplateControl {
    std::uint16_t id = 0;   // in 16 bits: -1 is 0xFFFF
    std::string class_name; // "Button", "Edit", "Static", ... or the name given
    std::string text;       // empty when the text is an ordinal (an icon)
    std::uint32_t style = 0;
};

struct DialogTemplate {
    std::uint16_t number = 0; // the resource number
    std::uint32_t style = 0;
    std::string caption;
    std::vector<TemplateControl> controls;
};

namespace detail {

class TemplateReader {
  public:
    explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::uint16_t word() {
        if (at_ + 2 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        std::uint16_t w = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return w;
    }
    std::uint32_t dword() {
        std::uint32_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }
    void skip(std::size_t n) {
        if (at_ + n > bytes_.size())
            ok_ = false;
        else
            at_ += n;
    }
    void align4() { skip((4 - at_ % 4) % 4); }
    // A NUL-terminated UTF-16 text, as ANSI (characters beyond Latin-1 become '?').
    std::string text() {
        std::string out;
        for (std::uint16_t c = word(); ok_ && c != 0; c = word())
            out += c < 0x100 ? static_cast<char>(c) : '?';
        return out;
    }
    // A name or an ordinal (0xFFFF, then the number); nullopt for an ordinal.
    std::optional<std::string> name_or_ordinal(std::uint16_t *ordinal = nullptr) {
        std::size_t save = at_;
        std::uint16_t first = word();
        if (first == 0xFFFF) {
            std::uint16_t n = word();
            if (ordinal)
                *ordinal = n;
            return std::nullopt;
        }
        at_ = save;
        return text();
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

inline std::string ControlClass(TemplateReader &in) {
    std::uint16_t atom = 0;
    if (auto name = in.name_or_ordinal(&atom))
        return *name;
    switch (atom) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return "Static";
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    default: {
        std::string name = "#";
        name += std::to_string(atom);
        return name;
    }
    }
}

} // namespace detail

// nullopt when the bytes are not a whole template.
inline std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes,
                                                         std::uint16_t number) {
    constexpr std::uint32_t kSetFont = 0x40, kShellFont = 0x48;
    detail::TemplateReader in(bytes);
    DialogTemplate dialog;
    dialog.number = number;
    bool extended =
        bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    std::uint16_t count = 0;
    if (extended) {
        in.skip(4 + 4 + 4); // version and signature, help id, extended style
        dialog.style = in.dword();
    } else {
        dialog.style = in.dword();
        in.skip(4); // extended style
    }
    count = in.word();
    in.skip(8);           // x, y, cx, cy
    in.name_or_ordinal(); // menu
    in.name_or_ordinal(); // class
    dialog.caption = in.text();
    if ((dialog.style & kSetFont) || (extended && (dialog.style & kShellFont) == kShellFont)) {
        in.skip(2); // point size
        if (extended)
            in.skip(4); // weight, italic, character set
        in.text();      // face name
    }
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        TemplateControl c;
        in.align4();
        if (extended) {
            in.skip(4 + 4); // help id, extended style
            c.style = in.dword();
            in.skip(8);
            c.id = static_cast<std::uint16_t>(in.dword());
        } else {
            c.style = in.dword();
            in.skip(4 + 8);
            c.id = in.word();
        }
        c.class_name = detail::ControlClass(in);
        c.text = in.name_or_ordinal().value_or("");
        // Creation data: its size word counts itself in DLGTEMPLATE, not in the EX form.
        std::uint16_t extra = in.word();
        in.skip(extended ? extra : extra >= 2 ? extra - 2u : 0u);
        dialog.controls.push_back(std::move(c));
    }
    if (!in.ok())
        return std::nullopt;
    return dialog;
}

} // namespace driver
