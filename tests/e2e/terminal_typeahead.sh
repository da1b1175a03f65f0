#!/usr/bin/env bash
# What is typed while the copy runs (it reads no input) is not kept for the
# next dialog: an Esc, and a click where the completion dialog's Exit will
# be, given mid-copy leave "Installation Complete" on the screen, and its
# very first click works. Every dialog is used with the mouse (clicks, the
# wheel over the agreement and its scroll bar's arrows, a check box) under
# each TERM a terminal in tmux is commonly given, with the reports that
# TERM's terminal sends as the installer asks for them (X10 or SGR).
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"
COLS=200 # buttons right of column 94, where an X10 report's column is a byte past 0x7F

# A product of a few hundred files; the machine stops before its 150th
# write, and what is typed meanwhile waits in the terminal.
MANY="$WORK/many"
cp -r "$PRODUCT" "$MANY"
for i in $(seq 1 300); do printf 'page %d\r\n' "$i" > "$MANY/PAGE$i.TXT"; done
"$VLRKPACK" build "$MANY" --main VLRK.EXE -o "$WORK/many.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --payload "$WORK/many.vlp" -o "$WORK/setup" >/dev/null

exit_at= # the completion dialog's Exit, "column row", once seen
ran=0
for term in tmux-256color xterm-256color screen; do
  infocmp "$term" >/dev/null 2>&1 || continue
  ran=$((ran + 1))
  fresh_prefix
  printf '[dos]\r\nstop_before_write=150\r\n' > "$WIN16_PREFIX/win16.ini"
  start_installer "$WORK/setup" TERM="$term"
  wait_for "Welcome to the Viewlark (VLRK) installation!"
  click "Install VLRK"
  wait_for "VIEWLARK SOFTWARE LICENSE AGREEMENT"
  wheel "VIEWLARK SOFTWARE LICENSE AGREEMENT" down
  wait_gone "VIEWLARK SOFTWARE LICENSE AGREEMENT"
  wheel "Viewlark" up
  wait_for "VIEWLARK SOFTWARE LICENSE AGREEMENT"
  click "v|" # the scroll bar's arrows: a line down, a line up
  wait_gone "VIEWLARK SOFTWARE LICENSE AGREEMENT"
  click "^|"
  wait_for "VIEWLARK SOFTWARE LICENSE AGREEMENT"
  click "I Agree"
  wait_for "File Association Checklist"
  click ".GIF"
  wait_for "[ ].GIF"
  click "Skip"

  wait_stopped
  keys Escape
  [ -z "$exit_at" ] || mouse_click $exit_at
  kill -CONT "$(cat "$WORK/pid")"
  wait_for "Viewlark has been successfully installed." 60
  sleep 1
  [ ! -e "$WORK/status" ] && screen_text > "$WORK/screen" &&
    grep -qF "Viewlark has been successfully installed." "$WORK/screen" ||
    { cat "$WORK/transcript" >&2; fail "TERM=$term: what was typed during the copy closed the completion dialog"; }
  exit_at=$(position_of "Exit Installation")
  click "Exit Installation"
  wait_status
  [ "$STATUS" -eq 0 ] || fail "TERM=$term: exit status $STATUS"
  expect_line 'end 220 0'
  expect_line 'end 230 -1'
  [ -f "$WIN16_PREFIX/drive_c/VLRK/PAGE300.TXT" ] || fail "TERM=$term: not every file was installed"
done
[ "$ran" -gt 0 ] || fail "none of the terminals is described on this machine (infocmp)"
echo ok
