#!/usr/bin/env bash
# A person installs Viewlark at a real terminal (tmux) with the keyboard:
# types a destination (a refused one first, then corrects it with the
# editing keys), reads and agrees, unticks two formats, installs and
# declines to run the product. Each dialog's screen is kept under
# artifacts/terminal/ and compared with the dialog's template, its text and
# its colours; the files,
# the registration database and the Program Manager group are checked.
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"

reg_value() {
  tr -d '\r' < "$WIN16_PREFIX/registry.reg" | awk -v key="[HKEY_CLASSES_ROOT\\$1]" '
    $0 == key { inside = 1; found = "(no value)"; next }
    /^\[/ { inside = 0 }
    inside && /^@=/ { found = substr($0, 3) }
    END { print (found == "" ? "(none)" : found) }'
}

# The frame of the window on top: "left top columns rows" of the last "+[-]" title.
frame_of_top() {
  awk '{ i = index($0, "+[-]"); if (i) { top = NR - 1; left = i - 1; line = $0 } }
       END {
         for (c = length(line); c > left + 1; c--) if (substr(line, c, 1) == "+") break
         print left, top, c - left
       }' "$1"
}

start_installer "$VLRKSETUP"

# The path dialog: the default destination selected in the field, the help line below.
wait_for "Welcome to the Viewlark (VLRK) installation!"
keep 200-path
check_template 200 "$ARTIFACTS/200-path.txt" caption="VLRK Install - Windows" \
  "replaced=102=The Viewlark files will occupy" default_id=1
check_colours 200 "$ARTIFACTS/200-path.ansi"
grep -qF '|   C:\VLRK ' "$ARTIFACTS/200-path.txt" || fail "the field does not show C:\\VLRK"
grep -qF '[~~] Welcome' "$ARTIFACTS/200-path.txt" || fail "no blank between the icon and the text beside it"
tail -n 1 "$ARTIFACTS/200-path.txt" | grep -q '^ Tab/Shift+Tab move  Space press' ||
  fail "no help line"

# A path with a blank: its message box, centred over the dialog.
type_text 'C:\MY VLRK'
keys Enter
wait_for "Spaces Not Supported by Shell Interface"
keep 200-message
read -r dialog_left _ dialog_columns < <(frame_of_top "$ARTIFACTS/200-path.txt")
read -r box_left _ box_columns < <(frame_of_top "$ARTIFACTS/200-message.txt")
centre_dialog=$((2 * dialog_left + dialog_columns))
centre_box=$((2 * box_left + box_columns))
[ $((centre_dialog - centre_box)) -le 1 ] && [ $((centre_box - centre_dialog)) -le 1 ] ||
  fail "the message box is not centred over the dialog ($box_left+$box_columns vs $dialog_left+$dialog_columns)"
grep -q "The path you've entered contains spaces" "$ARTIFACTS/200-message.txt" || fail "no message text"
grep -q '<   OK   >' "$ARTIFACTS/200-message.txt" || fail "no OK button on the message box"
# In the dialog's grey, not a white body: no cell of its text or its button on white.
white=$(grep -E "contains spaces|contact Microsoft|<   OK   >" "$ARTIFACTS/200-message.ansi" |
          grep -cE $'\e\\[(107|48;5;15|48;5;231)m' || true)
[ "$white" -eq 0 ] || fail "the message box is drawn on white ($white of its rows)"
# OK is one row, with one blank row under it before the frame.
awk '/<   OK   >/ { ok = NR } ok && NR == ok + 2 { exit !/^ *\+-+\+ *$/ }' "$ARTIFACTS/200-message.txt" ||
  fail "the message box's OK is not one row above a blank row and its frame"
keys Enter
wait_gone "Spaces Not Supported"

# Corrected with the editing keys: End, Backspace, typing, Left, a character inserted.
keys End
for _ in 1 2 3 4 5 6 7; do keys BSpace; done
type_text 'APPS\VIEWLRK'
keys Left Left
type_text 'A'
wait_for '|   C:\APPS\VIEWLARK '
keep 200-path-typed
keys Enter

# The agreement: its template, the licence in the field, Page Down scrolls it.
wait_for "Viewlark License Agreement"
wait_for "VIEWLARK SOFTWARE LICENSE AGREEMENT"
keep 210-agreement
check_template 210 "$ARTIFACTS/210-agreement.txt" default_id=1
check_colours 210 "$ARTIFACTS/210-agreement.ansi"
# The box fills the dialog's width (its frame a cell or two from the
# dialog's), and a blank column keeps its text off the scroll bar.
awk '
  !ring && /\|  \+-+\+/ { ring = NR
                           line = $0; sub(/ *$/, "", line); edge = length(line)
                           r = index(substr($0, index($0, "+-") + 1), "+") + index($0, "+-"); next }
  ring && !done { if (substr($0, r, 1) == "+") { done = 1; next }
                  if (substr($0, r - 2, 1) != " ") { print "text against the scroll bar: " $0; bad = 1 } }
  END { if (!ring) { print "no box"; exit 1 }
        if (edge - r > 3) { print "the box stops " edge - r " columns short of the edge"; exit 1 }
        exit bad }' "$ARTIFACTS/210-agreement.txt" || fail "the agreement box"
# The buttons under the box keep their places relative to the widened
# dialog's edges: Exit ends where the box ends, as in the template, and the
# icon stands midway between the two buttons.
awk '
  /\|  \+-+\+/ { line = $0; sub(/ *$/, "", line); r = length(line) - 2 }
  /Exit Installation \]/ { row = $0; e = index(row, "Exit Installation ]") + 18
                            a = index(row, ">")
                            i = index(row, "[v*]") }
  END { if (!e) { print "no Exit button"; exit 1 }
        if (e < r - 1 || e > r + 1) { print "Exit ends at column " e ", the box at " r; exit 1 }
        s = index(row, "[Exit")
        if (i * 2 + 4 - (a + s) > 2 || (a + s) - (i * 2 + 4) > 2) {
          print "the icon is not midway between the buttons: " row; exit 1 } }' \
  "$ARTIFACTS/210-agreement.txt" || fail "the agreement's buttons"
thumb_before=$(grep -n '#|' "$ARTIFACTS/210-agreement.txt" | head -1 | cut -d: -f1)
keys PageDown PageDown
wait_gone "VIEWLARK SOFTWARE LICENSE AGREEMENT"
keep 210-agreement-page-down
thumb_after=$(grep -n '#|' "$ARTIFACTS/210-agreement-page-down.txt" | head -1 | cut -d: -f1)
[ "$thumb_after" -gt "$thumb_before" ] || fail "the scroll bar's thumb did not move down"

# Too small a terminal gets a notice; back to its size, the same screen again.
t resize-window -t vlrk -x 60 -y 20
wait_for "Please make the terminal larger"
keep too-small
grep -q "This terminal is 60 x 20 characters; the" "$ARTIFACTS/too-small.txt" ||
  fail "the notice does not give the terminal's size"
t resize-window -t vlrk -x "$COLS" -y "$ROWS"
wait_screen "$ARTIFACTS/210-agreement-page-down.txt" # the same screen, all of it drawn again

# At the end of the text the thumb is at the bottom of its track, above the down arrow.
for _ in 1 2 3 4 5 6 7 8 9 10; do keys PageDown; done
thumb_at_bottom() { awk '/#\|/ { t = NR } /v\|/ { a = NR } END { exit !(t && t + 1 == a) }' "$1"; }
for ((i = 0; i < 50; i++)); do
  screen_text > "$WORK/screen"
  thumb_at_bottom "$WORK/screen" && break
  sleep 0.1
done
keep 210-agreement-end
thumb_at_bottom "$ARTIFACTS/210-agreement-end.txt" ||
  { cat "$ARTIFACTS/210-agreement-end.txt" >&2; fail "the thumb is not at the bottom at the end of the text"; }
grep -qF "choosing Viewlark." "$ARTIFACTS/210-agreement-end.txt" || fail "the end of the text is not shown"
keys Enter # ``I Agree'', the default

# The checklist: everything ticked, Skip the default; two formats unticked.
wait_for "File Association Checklist"
keep 240-checklist
check_template 240 "$ARTIFACTS/240-checklist.txt" default_id=113
check_colours 240 "$ARTIFACTS/240-checklist.ansi"
[ "$(grep -o '\[x\]\.[A-Z]*' "$ARTIFACTS/240-checklist.txt" | wc -l)" -eq 10 ] ||
  fail "not all ten formats are ticked"
keys Tab Tab Space Tab Space # Skip, Exit, .GIF (unticked), .JPG (unticked)
wait_for '[ ].JPG'
grep -qF '[ ].GIF' "$WORK/screen" || fail ".GIF is still ticked"
keep 240-checklist-unticked
for _ in 1 2 3 4 5 6 7 8 9; do keys Tab; done # .PCX to .PCD, then "Associate Files"
keys Enter

# The completion dialog; the product is not started.
wait_for "Viewlark has been successfully installed."
keep 230-completion
check_template 230 "$ARTIFACTS/230-completion.txt" default_id=1
check_colours 230 "$ARTIFACTS/230-completion.ansi"
keys Tab Enter # "Exit Installation"
wait_status
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"

DEST="$WIN16_PREFIX/drive_c/APPS/VIEWLARK"
for f in $(cd "$PRODUCT" && find . -type f); do
  cmp -s "$PRODUCT/$f" "$DEST/$f" || fail "not installed: $f"
done
[ ! -e "$WIN16_PREFIX/drive_c/MY VLRK" ] || fail "the refused path was created"
for ext in .gif .jpg; do
  [ "$(reg_value $ext)" = '(none)' ] || fail "$ext was associated: $(reg_value $ext)"
done
for ext in .pcx .png .bmp .rle .dib .tif .tga .pcd; do
  [ "$(reg_value $ext)" = '"Viewlark"' ] || fail "$ext: $(reg_value $ext)"
done
[ "$(reg_value 'Viewlark\installed\VLRK.EXE')" = '""' ] || fail "VLRK.EXE is not in the install log"
group="$WIN16_PREFIX/progman/viewlark.grp"
[ "$(head -n 1 "$group")" = Viewlark ] || fail "no Viewlark group"
[ "$(tail -n +2 "$group" | wc -l)" -eq 7 ] || fail "the group does not hold seven items"
grep -qF "$(printf 'C:\\APPS\\VIEWLARK\\VLRK.EXE\tViewlark Viewer\t')" "$group" ||
  fail "no viewer item for C:\\APPS\\VIEWLARK"
diff <(grep -E '^(dialog|end|message) ' "$WORK/transcript" | cut -d' ' -f1-3) - <<'ORDER' || fail "the dialogs' order"
dialog 200 "VLRK
message "Spaces Not
end 200 0
dialog 210 "Viewlark
end 210 0
dialog 240 "Viewlark
end 240 1
dialog 220 "Viewlark
end 220 0
dialog 230 "Installation
end 230 -1
ORDER
! grep -q '^winexec ' "$WORK/transcript" || fail "the product was started"
echo ok
