# screen_check.awk -- a capture of the terminal against a dialog's template
# (the lines rc_dialog.awk prints). One line is printed for every difference,
# nothing when the screen shows the template.
#
# The rules the screen must follow: the frame is centred on a cols x rows
# screen whose last row is the help line; the client area is as high as
# the template and as wide, or as wide as its texts need with a blank
# before the frame; a control at
# (x, y) starts at client cell ((x + 2) / 4, (y + 4) / 8) and covers
# (cx + 1) / 4 x (cy + 3) / 8 cells (under a widened multi-line field it
# follows the widened edges, see below); a left-aligned text starts at its cell,
# a centred one lies inside its cells, a button's label is inside it with
# < > on the default (-v default_id) and [ ] on the others, a check box
# shows its mark and then its label, the icon is its 4 x 2 picture with a
# blank column after it.
#
# -v replaced="ID=TEXT" names a control whose text the dialog procedure
# sets (TEXT is what must start there); -v caption= the caption the
# procedure sets. The screen must use ASCII for the frame (+ - |).
#
# Usage: awk -F '\t' -v cols=100 -v rows=32 -v default_id=1 -f screen_check.awk CONTROLS SCREEN

function differ(what) { print "dialog " dialog ": " what; bad = 1 }
function cells_across(cx) { return int((cx + 1) / 4) }
function cells_down(cy) { return int((cy + 3) / 8) }
function min(a, b) { return a < b ? a : b }
function max(a, b) { return a > b ? a : b }

BEGIN {
    if (replaced != "") {
        split(replaced, r, "=")
        replaced_id = r[1]
        replaced_text = substr(replaced, length(r[1]) + 2)
    }
}

FNR == NR { control[++controls] = $0; next }
{ screen[FNR - 1] = $0; lines = FNR }

END {
    top = -1
    for (row = 0; row < lines && top < 0; row++)
        if (index(screen[row], "+[-]")) top = row
    if (top < 0) { differ("no window frame on the screen"); exit 1 }
    title = screen[top]
    left = index(title, "+[-]") - 1
    right = left
    for (column = length(title); column > left + 1; column--)
        if (substr(title, column, 1) == "+") { right = column - 1; break }
    bottom = -1
    for (row = top + 1; row < lines && bottom < 0; row++)
        if (substr(screen[row], left + 1, 1) == "+") bottom = row
    if (bottom < 0) { differ("no bottom edge of the frame"); exit 1 }
    width = right - left + 1
    height = bottom - top + 1
    if (left != int((cols - width) / 2))
        differ("not centred across: the frame starts at column " left ", " width " wide")
    if (top != int((rows - 1 - height) / 2))
        differ("not centred down: the frame starts at row " top ", " height " high")
    client_left = left + 1; client_top = top + 1
    client_right = right - 1; client_bottom = bottom - 1

    # A multi-line field across the template to its right margin widens
    # with the dialog; the controls under it follow the widened edges: one
    # in the template's right third by the whole widening, one about its
    # middle by half of it (whole cells), one in its left third not at all.
    below = -1
    for (i = 1; i <= controls; i++) {
        split(control[i], f, "\t")
        if (f[1] == "size") template_cx = f[2]
        if (f[1] == "EDITTEXT" && f[2] == "multiline")
            edit_line[i] = 1
    }
    for (i in edit_line) {
        split(control[i], f, "\t")
        if (template_cx - (f[4] + f[6]) >= 0 && template_cx - (f[4] + f[6]) <= f[4])
            below = max(below, f[5] + f[7])
    }
    wider = max(0, width - 2 - cells_across(template_cx))
    third = int(template_cx / 3)

    needed = 0
    for (i = 1; i <= controls; i++) {
        n = split(control[i], f, "\t")
        kind = f[1]
        if (kind == "size") {
            template_columns = cells_across(f[2])
            if (height - 2 != cells_down(f[3]))
                differ("the client area is " height - 2 " rows high, not " cells_down(f[3]))
            continue
        }
        if (kind == "caption") {
            if (caption == "") caption = f[2]
            continue
        }
        text = f[2]; id = f[3]; x = f[4]; y = f[5]; cx = f[6]; cy = f[7]
        if (kind == "EDITTEXT") continue
        prefix_only = 0
        if (replaced_id != "" && id == replaced_id) { text = replaced_text; prefix_only = 1 }
        follow = 0
        if (below >= 0 && y >= below && wider > 0) {
            centre = x + int(cx / 2)
            if (centre > template_cx - third) follow = 4 * wider
            else if (centre >= third) follow = 4 * int(wider / 2)
        }
        col0 = client_left + int((x + follow + 2) / 4)
        row0 = client_top + int((y + 4) / 8)
        last_col = min(col0 + cells_across(cx) - 1, client_right)
        last_row = min(row0 + cells_down(cy) - 1, client_bottom)
        region = substr(screen[row0], col0 + 1, last_col - col0 + 1)
        where = "\"" text "\" (control " id " at " x "," y ")"
        if (kind == "LTEXT") {
            if (!prefix_only) needed = max(needed, int((x + 2) / 4) + length(text) + 1)
            if (substr(screen[row0], col0 + 1, length(text)) != text)
                differ(where " is not at row " row0 ", column " col0 ": \"" region "\"")
            else if (col0 + length(text) - 1 >= client_right)
                differ(where " runs into the frame")
        } else if (kind == "CTEXT") {
            found = 0
            for (row = row0; row <= last_row; row++)
                if (index(substr(screen[row], col0 + 1, last_col - col0 + 1), text)) found = 1
            if (!found) differ(where " is not inside its cells")
        } else if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON") {
            label_row = row0 + int((cells_down(cy) - 1) / 2)
            region = substr(screen[label_row], col0 + 1, last_col - col0 + 1)
            marks = id == default_id ? "<>" : "[]"
            if (!index(region, text))
                differ(where " is not on the button: \"" region "\"")
            if (substr(region, 1, 1) != substr(marks, 1, 1) ||
                substr(region, length(region), 1) != substr(marks, 2, 1))
                differ(where " is not marked " marks ": \"" region "\"")
        } else if (kind == "AUTOCHECKBOX" || kind == "CHECKBOX" || kind == "AUTORADIOBUTTON") {
            mark = substr(region, 1, 3)
            rest = substr(region, 4)
            if (substr(rest, 1, 1) == " ") rest = substr(rest, 2)
            if (mark !~ /^[[(][x* ?][])]$/ || substr(rest, 1, length(text)) != text)
                differ(where " is not a mark and its label: \"" region "\"")
        } else if (kind == "ICON") {
            if (substr(screen[row0], col0 + 1, 5) != "[v*] " ||
                (row0 + 1 <= client_bottom && substr(screen[row0 + 1], col0 + 1, 5) != "[~~] "))
                differ("the icon and the blank after it are not drawn at row " row0 ", column " col0)
        }
    }
    expected_columns = max(template_columns, needed)
    if (width - 2 < expected_columns || (replaced_id == "" && width - 2 != expected_columns))
        differ("the client area is " width - 2 " columns wide, not " expected_columns)

    room = width - 6
    shown = substr(caption, 1, room)
    at = left + 5 + int((room - length(shown)) / 2)
    if (substr(title, at + 1, length(shown)) != shown)
        differ("the caption \"" caption "\" is not centred in the title: \"" title "\"")
    exit bad
}
