// paint.cpp -- painting: WM_CTLCOLOR decides a window's colours, then the
// window's state is drawn on its canvas. A window is painted when its state
// changed; what GDI drew on it directly stays until then.
#include <algorithm>
#include <optional>

#include "platform/emulated/machine.h"
#include "platform/emulated/user/controls.h"
#include "platform/emulated/user/draw.h"

namespace emu {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kButtonFace = RGB(192, 192, 192);

RECT Whole(const Window &w) {
    return RECT{0, 0, w.cx, w.cy};
}

// Every cell of a canvas, a dialog's included where its texts widened it
// past its template.
RECT AllCells(const Canvas &c) {
    return RECT{0, 0, static_cast<std::int16_t>(c.columns * kCellWidth),
                static_cast<std::int16_t>(c.rows * kCellHeight)};
}

void MarkFocus(Canvas &c, int column, int row, int count) {
    for (int i = 0; i < count; ++i)
        if (Cell *cell = c.at(column + i, row))
            cell->focus = true;
}

void RenderStatic(Window &w) {
    FillOn(w.canvas, Whole(w), w.background);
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
    RECT r = Whole(w);
    DrawTextOn(w.canvas, w.text, r, format, w.text_colour, w.text_background);
}

// An icon is 32 x 32 screen pixels whatever its control's size, as on
// Windows: at the dialog font's base units about 4 x 2 cells, drawn from
// the control's top left. Four, not five: the templates put a text 20
// units (5 cells) to the right of an icon's left edge, and a person
// expects a blank between the picture and the words beside it. The
// picture is icon 100's: a lark and the sun over a hill, in a frame.
void RenderIcon(Window &w) {
    FillOn(w.canvas, Whole(w), w.background);
    Canvas &c = w.canvas;
    if (c.columns < 4 || c.rows < 2) {
        PutText(c, 0, 0, "*", w.text_colour, w.background);
        return;
    }
    constexpr COLORREF kSky = RGB(0, 255, 255), kSun = RGB(255, 255, 0);
    constexpr COLORREF kHill = RGB(0, 255, 0), kGrass = RGB(0, 128, 0);
    for (int row = 0; row < 2; ++row) {
        PutText(c, 0, row, "[", kBlack, w.background);
        PutText(c, 3, row, "]", kBlack, w.background);
    }
    PutText(c, 1, 0, "v", kBlack, kSky);
    PutText(c, 2, 0, "*", kSun, kSky);
    PutText(c, 1, 1, "~~", kGrass, kHill);
}

void RenderScrollBar(Window &w, int count) {
    Canvas &c = w.canvas;
    int x = c.columns - 1;
    for (int row = 0; row < c.rows; ++row)
        PutGlyph(c, x, row, Glyph::Shade, '|', kBlack, kButtonFace);
    if (c.rows < 3)
        return;
    PutGlyph(c, x, ScrollThumbRow(w, count), Glyph::Block, '#', kBlack, kButtonFace);
    PutGlyph(c, x, 0, Glyph::ArrowUp, '^', kBlack, kButtonFace);
    PutGlyph(c, x, c.rows - 1, Glyph::ArrowDown, 'v', kBlack, kButtonFace);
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
        int column = -w.first_column;
        for (std::size_t i = line.start; i < line.end; ++i) {
            char ch = w.text[i];
            int width = ch == '\t' ? 8 - ((column + w.first_column) % 8) : 1;
            bool selected = focused && i >= w.sel_start && i < w.sel_end;
            for (int k = 0; k < width; ++k, ++column) {
                if (column < 0 || column >= columns)
                    continue;
                Cell *cell = c.at(column, row);
                cell->ch = ch == '\t' || static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
                cell->text = w.text_colour;
                cell->background = w.text_background;
                cell->inverted = selected;
            }
        }
    }
    if ((w.style & style::kVScroll) && c.columns > 1)
        RenderScrollBar(w, static_cast<int>(lines.size()));
}

void RenderPushButton(Window &w, bool is_default, bool focused) {
    // Push buttons keep the button face whatever WM_CTLCOLOR says, as on Windows 3.1.
    FillOn(w.canvas, Whole(w), kButtonFace);
    Canvas &c = w.canvas;
    std::string label = WithoutPrefix(w.text);
    int inner = std::max(0, c.columns - 2);
    label = label.substr(0, static_cast<std::size_t>(inner));
    int row = (c.rows - 1) / 2;
    int column = 1 + (inner - static_cast<int>(label.size())) / 2;
    PutText(c, 0, row, is_default ? "<" : "[", kBlack, kButtonFace);
    PutText(c, c.columns - 1, row, is_default ? ">" : "]", kBlack, kButtonFace);
    PutText(c, column, row, label, kBlack, kButtonFace);
    if (focused)
        MarkFocus(c, column, row, static_cast<int>(label.size()));
}

void RenderCheck(Window &w, bool focused) {
    FillOn(w.canvas, Whole(w), w.background);
    std::string mark;
    if (w.kind == ControlKind::RadioButton)
        mark = w.check ? "(*)" : "( )";
    else
        mark = w.check == 2 ? "[?]" : w.check ? "[x]" : "[ ]";
    // The blank after the mark goes first when the label would not fit.
    std::string label = WithoutPrefix(w.text);
    if (mark.size() + 1 + label.size() <= static_cast<std::size_t>(w.canvas.columns))
        mark += ' ';
    int row = (w.canvas.rows - 1) / 2;
    PutText(w.canvas, 0, row, mark + label, w.text_colour, w.text_background);
    if (focused)
        MarkFocus(w.canvas, static_cast<int>(mark.size()), row, static_cast<int>(label.size()));
}

// The cells of a control on its dialog's canvas.
struct CellBox {
    int left, top, right, bottom; // right and bottom exclusive
    bool holds(int column, int row) const {
        return column >= left && column < right && row >= top && row < bottom;
    }
};

CellBox BoxOf(const Window &c) {
    CellOrigin o = CellOriginOf(c);
    return CellBox{o.left, o.top, o.left + c.canvas.columns, o.top + c.canvas.rows};
}

// A bordered multi-line field gets a frame in the cells around it, where a
// pixel-thin border has room on a cell grid: only when every one of those
// cells lies inside the dialog and outside every other control.
void RenderBorders(const User &user, Window &dialog) {
    for (HWND h : dialog.controls) {
        const Window *c = user.window(h);
        if (!c || !c->visible || c->kind != ControlKind::Edit || !IsMultiLine(*c) ||
            !(c->style & style::kBorder))
            continue;
        CellBox inner = BoxOf(*c);
        CellBox ring{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1};
        if (ring.left < 0 || ring.top < 0 || ring.right > dialog.canvas.columns ||
            ring.bottom > dialog.canvas.rows)
            continue;
        auto on_ring = [&](int column, int row) {
            return ring.holds(column, row) && !inner.holds(column, row);
        };
        bool free = true;
        for (HWND other_handle : dialog.controls) {
            const Window *other = user.window(other_handle);
            if (!other || other == c || !other->visible)
                continue;
            CellBox b = BoxOf(*other);
            for (int row = std::max(b.top, ring.top); free && row < std::min(b.bottom, ring.bottom);
                 ++row)
                for (int column = std::max(b.left, ring.left);
                     free && column < std::min(b.right, ring.right); ++column)
                    free = !on_ring(column, row);
        }
        if (!free)
            continue;
        COLORREF bg = dialog.background;
        Canvas &d = dialog.canvas;
        int last_column = ring.right - 1, last_row = ring.bottom - 1;
        for (int column = ring.left + 1; column < last_column; ++column) {
            PutGlyph(d, column, ring.top, Glyph::HLine, '-', kBlack, bg);
            PutGlyph(d, column, last_row, Glyph::HLine, '-', kBlack, bg);
        }
        for (int row = ring.top + 1; row < last_row; ++row) {
            PutGlyph(d, ring.left, row, Glyph::VLine, '|', kBlack, bg);
            PutGlyph(d, last_column, row, Glyph::VLine, '|', kBlack, bg);
        }
        PutGlyph(d, ring.left, ring.top, Glyph::TopLeft, '+', kBlack, bg);
        PutGlyph(d, last_column, ring.top, Glyph::TopRight, '+', kBlack, bg);
        PutGlyph(d, ring.left, last_row, Glyph::BottomLeft, '+', kBlack, bg);
        PutGlyph(d, last_column, last_row, Glyph::BottomRight, '+', kBlack, bg);
    }
}

void Render(const User &user, Window &w) {
    const Window *dialog = user.window(w.parent);
    bool focused = dialog && dialog->focus == w.handle;
    switch (w.kind) {
    case ControlKind::Dialog:
        FillOn(w.canvas, AllCells(w.canvas), w.background);
        RenderBorders(user, w);
        break;
    case ControlKind::Static:
        RenderStatic(w);
        break;
    case ControlKind::Icon:
        RenderIcon(w);
        break;
    case ControlKind::Edit:
        RenderEdit(w, focused);
        break;
    case ControlKind::PushButton: {
        const Window *focus = dialog ? user.window(dialog->focus) : nullptr;
        bool is_default = focus && focus->kind == ControlKind::PushButton
                              ? focus == &w
                              : dialog && dialog->default_id == w.id;
        RenderPushButton(w, is_default, focused);
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        RenderCheck(w, focused);
        break;
    case ControlKind::GroupBox:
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
        gdi.emplace(dc, o);
        LRESULT answer =
            send_to_dialog(dialog, WM_CTLCOLOR, dc, MAKELPARAM(w.handle, CtlColorKind(w)));
        const GdiObject *used = gdi_object(dc, GdiKind::Dc);
        const GdiObject *brush = gdi_object(static_cast<HANDLE>(answer & 0xFFFF), GdiKind::Brush);
        if (used && brush) {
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
        if (dialog.dirty) {
            paint_one(dialog);
            painted = true;
        }
        for (HWND h : dialog.controls) {
            Window *c = window(h);
            if (!c || !c->dirty)
                continue;
            if (c->visible)
                paint_one(*c);
            else
                c->dirty = false;
            painted = true;
        }
        if (!painted || dialog.ended)
            break;
        fit_to_text(dialog);
        tidy_hidden(dialog);
    }
}

// Rows that only hidden controls held, with the blank rows about them, give
// way to as many blank rows as stood on the larger side; push buttons left
// alone on a row where one was hidden are centred again.
void User::tidy_hidden(Window &dialog) {
    // The cells whose centres lie in [0, cy), as Canvas::resize counts them.
    auto CellsDown = [](int cy) {
        return std::max(1, (cy - kCellHeight / 2 + kCellHeight - 1) / kCellHeight);
    };
    int rows = CellsDown(dialog.cy + dialog.shrunk);
    std::vector<int> seen(static_cast<std::size_t>(std::max(0, rows)), 0); // 1 hidden, 2 shown
    for (HWND h : dialog.controls) {
        const Window *c = window(h);
        if (!c)
            continue;
        int top = (c->y - c->moved_y + kCellHeight / 2) / kCellHeight;
        int bottom = std::min(rows, top + CellsDown(c->cy));
        for (int row = std::max(0, top); row < bottom; ++row)
            seen[static_cast<std::size_t>(row)] |= c->visible ? 2 : 1;
    }
    std::vector<int> drop(static_cast<std::size_t>(std::max(0, rows) + 1), 0); // rows gone above
    int gone = 0;
    for (int row = 0; row < rows;) {
        if (seen[static_cast<std::size_t>(row)] != 1) {
            drop[static_cast<std::size_t>(++row)] = gone;
            continue;
        }
        int start = row, end = row;
        while (end < rows && seen[static_cast<std::size_t>(end)] == 1)
            ++end;
        int above = 0, below = 0;
        while (start - above - 1 >= 0 && seen[static_cast<std::size_t>(start - above - 1)] == 0)
            ++above;
        while (end + below < rows && seen[static_cast<std::size_t>(end + below)] == 0)
            ++below;
        gone += (end - start) + std::min(above, below);
        for (row = start; row < end + below; ++row)
            drop[static_cast<std::size_t>(row + 1)] = gone;
    }
    int shrink = gone * kCellHeight;
    for (HWND h : dialog.controls) {
        Window *c = window(h);
        if (!c)
            continue;
        int top = (c->y - c->moved_y + kCellHeight / 2) / kCellHeight;
        int move = -kCellHeight * drop[static_cast<std::size_t>(std::clamp(top, 0, rows))];
        if (move != c->moved_y) {
            c->y = static_cast<std::int16_t>(c->y - c->moved_y + move);
            c->moved_y = static_cast<std::int16_t>(move);
            dialog.dirty = true;
        }
    }
    // Centring: the shown push buttons of a row that lost one, over the
    // whole width, counted from the template's places whatever following a
    // widened field did; once the row is whole again, back in their places.
    auto template_x = [](const Window &c) { return c.x - c.moved_x - c.followed_x; };
    auto template_y = [](const Window &c) { return c.y - c.moved_y; };
    auto centring = [&](int row_y) -> std::optional<int> {
        bool lost = false;
        int left = 0x7FFF, right = -0x7FFF;
        for (HWND o : dialog.controls)
            if (const Window *c = window(o);
                c && c->kind == ControlKind::PushButton && template_y(*c) == row_y) {
                lost |= !c->visible;
                if (c->visible) {
                    left = std::min(left, template_x(*c));
                    right = std::max(right, template_x(*c) + c->cx);
                }
            }
        if (!lost || left > right)
            return std::nullopt;
        return (dialog.canvas.columns * kCellWidth - (right - left)) / 2 - left;
    };
    for (HWND h : dialog.controls) {
        Window *c = window(h);
        if (!c || c->kind != ControlKind::PushButton)
            continue;
        std::optional<int> shift = c->visible ? centring(template_y(*c)) : std::nullopt;
        int move = shift ? *shift - c->followed_x : 0;
        if (move != c->moved_x) {
            c->x = static_cast<std::int16_t>(template_x(*c) + c->followed_x + move);
            c->moved_x = static_cast<std::int16_t>(move);
            dialog.dirty = true;
        }
    }
    if (shrink != dialog.shrunk) {
        dialog.cy = static_cast<std::int16_t>(dialog.cy + dialog.shrunk - shrink);
        dialog.shrunk = static_cast<std::int16_t>(shrink);
        dialog.canvas.resize_cells(dialog.canvas.columns, CellsDown(dialog.cy));
        dialog.dirty = true;
    }
}

void User::fit_to_text(Window &dialog) {
    int columns = CellsAcross(dialog.cx);
    for (HWND h : dialog.controls) {
        const Window *c = window(h);
        if (!c || !c->visible || c->kind != ControlKind::Static)
            continue;
        int extent = 0; // behind the last character drawn
        for (int row = 0; row < c->canvas.rows; ++row)
            for (int column = extent; column < c->canvas.columns; ++column)
                if (c->canvas.at(column, row)->ch != ' ')
                    extent = column + 1;
        // One blank between the last character and the frame.
        if (extent > 0)
            columns = std::max(columns, CellOriginOf(*c).left + extent + 1);
    }
    if (columns != dialog.canvas.columns) {
        dialog.canvas.resize_cells(columns, dialog.canvas.rows);
        dialog.dirty = true;
    }
    // A multi-line field that reaches across the template to its right
    // margin fills the width the texts gave the dialog, keeping that margin.
    int wider = kCellWidth * std::max(0, columns - CellsAcross(dialog.cx));
    for (HWND h : dialog.controls) {
        Window *c = window(h);
        if (!c || c->kind != ControlKind::Edit || !IsMultiLine(*c))
            continue;
        int base = c->cx - c->stretched;
        int right_margin = dialog.cx - (c->x + base);
        int want = right_margin >= 0 && right_margin <= c->x ? wider : 0;
        if (want == c->stretched)
            continue;
        c->cx = static_cast<std::int16_t>(base + want);
        c->stretched = static_cast<std::int16_t>(want);
        c->canvas.resize(c->cx, c->cy);
        c->dirty = true;
        dialog.dirty = true; // its frame moves with it
    }
    follow_widened_field(dialog, wider);
}

// The controls under a field that widened with the dialog (the agreement's
// buttons under its box) keep their places relative to the dialog's edges
// as the template has them: one in the right third keeps its distance from
// the right edge, one about the middle moves half as far, one in the left
// third stays.
void User::follow_widened_field(Window &dialog, int wider) {
    int below = 0x7FFF; // the template's row under the lowest widened field
    bool widened = false;
    for (HWND h : dialog.controls)
        if (const Window *c = window(h); c && c->stretched > 0) {
            int bottom = c->y - c->moved_y + c->cy;
            below = widened ? std::max(below, bottom) : bottom;
            widened = true;
        }
    int third = dialog.cx / 3;
    for (HWND h : dialog.controls) {
        Window *c = window(h);
        if (!c || c->stretched > 0)
            continue;
        int left = c->x - c->moved_x - c->followed_x; // as the template has it
        int centre = left + c->cx / 2;
        int follow = 0;
        if (widened && c->y - c->moved_y >= below) {
            if (centre > dialog.cx - third)
                follow = wider;
            else if (centre >= third)
                follow = kCellWidth * (wider / kCellWidth / 2); // whole cells
        }
        if (follow == c->followed_x)
            continue;
        c->x = static_cast<std::int16_t>(left + c->moved_x + follow);
        c->followed_x = static_cast<std::int16_t>(follow);
        dialog.dirty = true;
    }
}

void User::paint_all() {
    std::vector<HWND> stack = modal;
    for (HWND h : stack)
        if (Window *w = window(h); w && w->visible && !w->ended)
            paint(*w);
}

} // namespace emu
