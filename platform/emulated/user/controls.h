// controls.h -- the behaviour of the control classes, inside the dialog manager.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/dialog_template.h"
#include "platform/emulated/user/user.h"

namespace emu {

// Templates and styles are read as formats/ defines them.
namespace style = formats::style;
using formats::DialogTemplate;
using formats::ItemTemplate;
using formats::ParseDialogTemplate;

// Notification codes in the high word of WM_COMMAND's lParam.
inline constexpr WORD kBnClicked = 0;
inline constexpr WORD kEnSetFocus = 0x0100;
inline constexpr WORD kEnKillFocus = 0x0200;
inline constexpr WORD kEnChange = 0x0300;
// Button messages share numbers with the edit messages, as on Windows 3.1.
inline constexpr UINT kBmGetCheck = WM_USER + 0;
inline constexpr UINT kBmSetCheck = WM_USER + 1;

// The most text an edit takes from the user or EM_REPLACESEL (the Windows
// default limit); any text stays below 0xFFFF so that offsets fit 16 bits.
inline constexpr std::size_t kEditLimit = 30000;
inline constexpr std::size_t kTextLimit = 0xFFFE;

inline std::uint32_t ButtonType(const Window &w) {
    return w.style & style::kButtonTypeMask;
}
inline bool IsAutoButton(const Window &w) {
    std::uint32_t t = ButtonType(w);
    return t == style::kAutoCheckBox || t == style::kAuto3State || t == style::kAutoRadioButton;
}
inline bool IsMultiLine(const Window &w) {
    return (w.style & style::kMultiLine) != 0;
}
inline bool IsButtonKind(ControlKind k) {
    return k == ControlKind::PushButton || k == ControlKind::CheckBox ||
           k == ControlKind::RadioButton;
}
// The control's kind for WM_CTLCOLOR.
std::int16_t CtlColorKind(const Window &w);
// The highest check state a button holds: 1, or 2 for three-state boxes.
UINT MaxCheck(const Window &w);

LRESULT EditMessage(Window &edit, UINT message, WPARAM wParam, LPARAM lParam);
void EditReplaceSelection(Window &edit, std::string_view text, std::size_t limit);
void EditSetSelection(Window &edit, std::uint16_t start, std::uint16_t end, bool scroll);
void EditScrollToCaret(Window &edit);
void EditMoveCaretLines(Window &edit, int delta);
std::size_t EditCaretLine(const Window &edit, const std::vector<EditLine> &lines);
// The keys an edit takes itself; true when the text changed (EN_CHANGE).
bool EditKey(Window &edit, Key key);
// The caret to the character shown at cell (column, row) of the edit's canvas.
void EditPlaceCaret(Window &edit, int column, int row);
// The row of a multi-line edit's scroll bar that holds its thumb: the
// track runs from below the up arrow to above the down arrow, and the thumb
// is at its end when the view shows the last of `line_count` lines.
int ScrollThumbRow(const Window &edit, int line_count);
// Scrolls a multi-line edit's view by `lines`, the caret staying where it is.
void EditScrollLines(Window &edit, std::int32_t lines);

} // namespace emu
