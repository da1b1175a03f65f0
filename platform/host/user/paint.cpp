// paint.cpp -- painting: WM_CTLCOLOR decides a window's colours, then the
// window's state is drawn on its canvas. A window is painted when its state
// changed; what GDI drew on it directly stays until then.
#include <algorithm>

#include "platform/host/machine.h"
#include "platform/host/user/controls.h"
#include "platform/host/user/draw.h"

namespace host {

namespace {

// Repaints dirty windows of the open dialogs onto their character-cell canvases. User::paint_all
// goes through the modal stack, and User::paint asks the dialog procedure for colours with
// WM_CTLCOLOR, stores them in the window and hands it to Render, which draws by control kind. The
// dirty flag drives all of this and is cleared before the procedure is asked. The drawing
// functions therefore count on the window's colours being already set.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kButtonFace = RGB(192, 192, 192);

// In pixels from the window's own corner, as FillOn expects; PutText counts in cells instead.
RECT Whole(const Window &w) {
    return RECT{0, 0, w.cx, w.cy};
}

void RenderStatic(Window &w) {
    FillOn(w.canvas, Whole(w), w.background);
    // The type is a number in the low bits, not a set of flags, so it is masked and compared
    // whole: kIcon, 3, would otherwise look like kCenter plus kRight.
    std::uint32_t type = w.style & style::kStaticTypeMask;
    UINT format = 0;
    if (type == style::kCenter)
        format |= DT_CENTER;
    else if (type == style::kRight)
        format |= kDtRight;
    if (type != style::kSimple && type != style::kLeftNoWordWrap)
        format |= kDtWordBreak;
    if (w.style & style::kNoPrefix)
        format |= kDtNoPrefix;
    format |= kDtExpandTabs;
    // A separate copy, since DrawTextOn takes its rectangle by non-const reference.
    RECT r = Whole(w);
    DrawTextOn(w.canvas, w.text, r, format, w.text_colour, w.text_background);
}

void RenderIcon(Window &w) {
    FillOn(w.canvas, Whole(w), w.background);
    Canvas &c = w.canvas;
    // Below two columns, c.columns - 2 would turn negative and become a huge size in the casts
    // below.
    if (c.columns < 2 || c.rows < 2) {
        PutText(c, 0, 0, "*", w.text_colour, w.background);
        return;
    }
    std::string edge = "+" + std::string(static_cast<std::size_t>(c.columns - 2), '-') + "+";
    PutText(c, 0, 0, edge, w.text_colour, w.background);
    PutText(c, 0, c.rows - 1, edge, w.text_colour, w.background);
    for (int r = 1; r < c.rows - 1; ++r) {
        PutText(c, 0, r, "|", w.text_colour, w.background);
        PutText(c, c.columns - 1, r, "|", w.text_colour, w.background);
    }
    std::string label = std::to_string(w.icon);
    // Centres the number: "12" in 8 columns starts at column 3. The lower bound keeps a long one
    // off the left edge.
    int column = std::max(1, (c.columns - static_cast<int>(label.size())) / 2);
    PutText(c, column, c.rows / 2, label.substr(0, static_cast<std::size_t>(c.columns - 2)),
            w.text_colour, w.background);
}

void RenderEdit(Window &w, bool focused) {
    FillOn(w.canvas, Whole(w), w.background);
    Canvas &c = w.canvas;
    auto lines = LayoutEdit(w);
    int columns = EditTextColumns(w);
    for (int row = 0; row < c.rows; ++row) {
        std::size_t index = static_cast<std::size_t>(w.first_line + row);
        if (!IsMultiLine(w))
            index = static_cast<std::size_t>(row);
        if (index >= lines.size() || (!IsMultiLine(w) && row > 0))
            break;
        const EditLine &line = lines[index];
        // Starts left of the canvas when scrolled, so hidden characters are still walked and the
        // tabs after them keep their width.
        int column = -w.first_column;
        for (std::size_t i = line.start; i < line.end; ++i) {
            char ch = w.text[i];
            // Adding first_column back measures tab stops from the start of the line, not the
            // visible edge: scrolled by 3, a tab at visible column 2 is at column 5 and takes 3.
            int width = ch == '\t' ? 8 - ((column + w.first_column) % 8) : 1;
            // The selection shows only while the edit has the focus; sel_end itself is not
            // included.
            bool selected = focused && i >= w.sel_start && i < w.sel_end;
            for (int k = 0; k < width; ++k, ++column) {
                // The limit leaves out the scroll bar's column, which is drawn afterwards.
                if (column < 0 || column >= columns)
                    continue;
                Cell *cell = c.at(column, row);
                cell->ch = ch == '\t' ? ' ' : ch;
                cell->text = w.text_colour;
                cell->background = w.text_background;
                cell->inverted = selected;
            }
        }
    }
    if ((w.style & style::kVScroll) && c.columns > 1) {
        int x = c.columns - 1;
        for (int row = 0; row < c.rows; ++row)
            PutText(c, x, row, "|", kBlack, kButtonFace);
        if (c.rows >= 3) {
            int span = c.rows - 2;
            int count = static_cast<int>(lines.size());
            int thumb = count > 1 ? 1 + (w.first_line * (span - 1)) / (count - 1) : 1;
            PutText(c, x, std::clamp(thumb, 1, c.rows - 2), "#", kBlack, kButtonFace);
            PutText(c, x, 0, "^", kBlack, kButtonFace);
            PutText(c, x, c.rows - 1, "v", kBlack, kButtonFace);
        }
    }
}

void RenderPushButton(Window &w, bool is_default) {
    // Push buttons keep the button face whatever WM_CTLCOLOR says, as on Windows 3.1.
    FillOn(w.canvas, Whole(w), kButtonFace);
    Canvas &c = w.canvas;
    std::string label = WithoutPrefix(w.text);
    // Two columns are reserved for the brackets; a longer label is cut to what remains.
    int inner = std::max(0, c.columns - 2);
    label = label.substr(0, static_cast<std::size_t>(inner));
    int row = (c.rows - 1) / 2;
    // With 12 columns, "OK" starts at 1 + (10 - 2) / 2 = 5.
    int column = 1 + (inner - static_cast<int>(label.size())) / 2;
    PutText(c, 0, row, is_default ? "<" : "[", kBlack, kButtonFace);
    PutText(c, c.columns - 1, row, is_default ? ">" : "]", kBlack, kButtonFace);
    PutText(c, column, row, label, kBlack, kButtonFace);
}

void RenderCheck(Window &w) {
    FillOn(w.canvas, Whole(w), w.background);
    std::string mark;
    // A radio button is on or off; for a check box, 2 is the third, undetermined state.
    if (w.kind == ControlKind::RadioButton)
        mark = w.check ? "(*) " : "( ) ";
    else
        mark = w.check == 2 ? "[?] " : w.check ? "[x] " : "[ ] ";
    int row = (w.canvas.rows - 1) / 2;
    PutText(w.canvas, 0, row, mark + WithoutPrefix(w.text), w.text_colour, w.text_background);
}

void Render(const User &user, Window &w) {
    switch (w.kind) {
    case ControlKind::Static:
        RenderStatic(w);
        break;
    case ControlKind::Icon:
        RenderIcon(w);
        break;
    case ControlKind::Edit: {
        const Window *dialog = user.window(w.parent);
        RenderEdit(w, dialog && dialog->focus == w.handle);
        break;
    }
    case ControlKind::PushButton: {
        const Window *dialog = user.window(w.parent);
        const Window *focus = dialog ? user.window(dialog->focus) : nullptr;
        // A push button with the focus takes over the default mark; with the focus elsewhere it
        // returns to the dialog's default_id. Tabbing from OK to Cancel thus moves the angle
        // brackets, which is why both buttons need repainting then.
        bool is_default = focus && focus->kind == ControlKind::PushButton
                              ? focus == &w
                              : dialog && dialog->default_id == w.id;
        RenderPushButton(w, is_default);
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        RenderCheck(w);
        break;
    case ControlKind::GroupBox:
        // Only the title is drawn for a group box, with no frame.
        FillOn(w.canvas, Whole(w), w.background);
        PutText(w.canvas, 0, 0, WithoutPrefix(w.text), w.text_colour, w.text_background);
        break;
    default:
        FillOn(w.canvas, Whole(w), w.background);
        break;
    }
}

} // namespace

void User::paint(Window &dialog) {
    auto paint_one = [&](Window &w) {
        w.dirty = false; // before WM_CTLCOLOR: a change made there paints again
        HANDLE dc = new_handle();
        if (dc == 0)
            return;
        GdiObject o;
        o.kind = GdiKind::Dc;
        o.window = w.handle;
        // The DC has to be in the table before the message is sent, because the procedure sets its
        // colours through this handle.
        gdi.emplace(dc, o);
        LRESULT answer =
            send_to_dialog(dialog, WM_CTLCOLOR, dc, MAKELPARAM(w.handle, CtlColorKind(w)));
        // Looked up afresh, since the procedure ran in between and may have released the DC or
        // deleted the brush.
        const GdiObject *used = gdi_object(dc, GdiKind::Dc);
        const GdiObject *brush = gdi_object(static_cast<HANDLE>(answer & 0xFFFF), GdiKind::Brush);
        if (used && brush) {
            // The colours are copied into the window, so drawing needs neither the brush nor the
            // DC afterwards.
            w.background = brush->colour;
            w.text_background = used->bk_colour;
            w.text_colour = used->text_colour;
        } else {
            // No brush: the system's colours, black on white.
            w.background = kWhite;
            w.text_background = kWhite;
            w.text_colour = kBlack;
        }
        gdi.erase(dc);
        Render(*this, w);
    };
    // A procedure that changes state on WM_CTLCOLOR gets a few more rounds, no more.
    for (int round = 0; round < 4; ++round) {
        bool painted = false;
        // The dialog comes before its controls, and the controls follow in their list order.
        if (dialog.dirty) {
            paint_one(dialog);
            painted = true;
        }
        for (HWND h : dialog.controls) {
            // Handles are resolved one at a time, because painting an earlier control runs the
            // procedure, which can change what exists.
            Window *c = window(h);
            if (!c || !c->dirty)
                continue;
            // A hidden control only loses its mark, so it must be marked dirty again when it is
            // shown.
            if (c->visible)
                paint_one(*c);
            else
                c->dirty = false;
            painted = true;
        }
        // Ends at the first round that finds nothing dirty, or as soon as the procedure has ended
        // the dialog.
        if (!painted || dialog.ended)
            break;
    }
}

void User::paint_all() {
    // A copy, because painting calls dialog procedures that may open or close dialogs and so
    // change modal during the loop.
    std::vector<HWND> stack = modal;
    for (HWND h : stack)
        if (Window *w = window(h); w && w->visible && !w->ended)
            paint(*w);
}

} // namespace host
