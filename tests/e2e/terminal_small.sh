#!/usr/bin/env bash
# Small terminals, as many are when they open: at 80 x 24 every dialog is
# shown with the help line below it, the agreement's bottom edge giving way
# to it; at 60 x 20 the agreement does not fit, and the notice that asks for
# a larger terminal keeps a help line too: Esc and F4 on it act on the
# agreement as they would if it were shown, the keys it does not name do
# nothing.
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"
COLS=80 ROWS=24

last_row() { tail -n 1 "$1"; }

start_installer "$VLRKSETUP"
wait_for "Welcome to the Viewlark (VLRK) installation!"
keep 200-path-80x24
check_template 200 "$ARTIFACTS/200-path-80x24.txt" caption="VLRK Install - Windows" \
  "replaced=102=The Viewlark files will occupy" default_id=1
last_row "$ARTIFACTS/200-path-80x24.txt" | grep -q '^ Tab/Shift+Tab move  Space press  Enter default  Esc cancel  F4 close' ||
  fail "no help line at 80 x 24: $(last_row "$ARTIFACTS/200-path-80x24.txt")"

# The agreement is as high as the terminal: its text, its buttons and the help line.
keys Enter
wait_for "VIEWLARK SOFTWARE LICENSE AGREEMENT"
keep 210-agreement-80x24
screen="$ARTIFACTS/210-agreement-80x24.txt"
[ "$(wc -l < "$screen")" -eq 24 ] || fail "the capture is not 24 rows"
head -n 1 "$screen" | grep -q '^+\[-\] *Viewlark License Agreement' || fail "the title is not on the first row"
grep -q "Installation ]" "$screen" || fail "the agreement's buttons are not on the screen"
last_row "$screen" | grep -q '^ Tab/Shift+Tab move  PgUp/PgDn scroll  Enter default  Esc cancel  F4 close' ||
  fail "no help line under the agreement at 80 x 24: $(last_row "$screen")"
check_colours 210 "$ARTIFACTS/210-agreement-80x24.ansi"

# Too small now: the notice and its keys; Enter and Tab do nothing, F4 closes the agreement.
t resize-window -t vlrk -x 60 -y 20
wait_for "Please make the terminal larger"
keep too-small-60x20
grep -q "This terminal is 60 x 20 characters; the" "$ARTIFACTS/too-small-60x20.txt" ||
  fail "the notice does not give the terminal's size"
last_row "$ARTIFACTS/too-small-60x20.txt" | grep -qx ' Esc cancel  F4 close *' ||
  fail "no help line on the notice: $(last_row "$ARTIFACTS/too-small-60x20.txt")"
keys Tab Enter
sleep 0.3
[ ! -e "$WORK/status" ] && ! grep -q '^end 210 ' "$WORK/transcript" ||
  fail "a key the notice does not name reached the agreement"
keys F4
wait_status
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1 (left)"
expect_line 'end 210 -1'
! grep -q '^dialog 240 ' "$WORK/transcript" || fail "the installation went on after Close"

# Started at 60 x 20: the path dialog fits with its help line (the items
# that fit it); the agreement does not, and Esc on its notice is its Cancel.
COLS=60 ROWS=20
start_installer "$VLRKSETUP"
wait_for "Welcome to the Viewlark (VLRK) installation!"
last_row "$WORK/screen" | grep -qx ' Tab/Shift+Tab move  Space press  Enter default  Esc cancel *' ||
  fail "no help line at 60 x 20: $(last_row "$WORK/screen")"
keys Enter
wait_for "Please make the terminal larger"
last_row "$WORK/screen" | grep -qx ' Esc cancel  F4 close *' || fail "no help line on the notice"
keys Escape
wait_status
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1 (left)"
expect_line 'end 210 -1'
! grep -q '^dialog 240 ' "$WORK/transcript" || fail "the installation went on after Esc"
echo ok
