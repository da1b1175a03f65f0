#!/usr/bin/env bash
# Without colours (NO_COLOR) the terminal front end stays readable: the
# title bar in reverse video, the field underlined, no colour at all. The
# system menu's Close comes from F4, the key the help line names, and from
# Alt+F4, and ends the installation as the dialogs' rules say.
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"

start_installer "$VLRKSETUP" NO_COLOR=1
wait_for "Welcome to the Viewlark (VLRK) installation!"
keep 200-path-monochrome
ansi="$ARTIFACTS/200-path-monochrome.ansi"
! grep -qE $'\e\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)(;[0-9;]*)?m' "$ansi" ||
  fail "colours on a screen without them: $(grep -oE $'\e\\[[0-9;]*m' "$ansi" | sort -u | cat -v | tr '\n' ' ')"
# SGR parameter N, alone or among others.
sgr() { printf '\e\\[([0-9]*;)*%s(;[0-9]*)*m' "$1"; }
grep -qE "$(sgr 7)\[-\]" "$ansi" || fail "the title bar is not in reverse video"
grep -qE "$(sgr 4)C:" "$ansi" || fail "the field is not underlined"
check_template 200 "$ARTIFACTS/200-path-monochrome.txt" caption="VLRK Install - Windows" \
  "replaced=102=The Viewlark files will occupy" default_id=1

# F4 on the agreement: Close, which the agreement takes as "Exit Installation".
keys Enter
wait_for "Viewlark License Agreement"
keys F4
wait_status
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1 (left)"
expect_line 'end 210 -1'
! grep -q '^dialog 240 ' "$WORK/transcript" || fail "the installation went on after Close"

# Alt+F4 on the path dialog: Close there is Cancel, "Exit Installation".
start_installer "$VLRKSETUP"
wait_for "Welcome to the Viewlark (VLRK) installation!"
keys M-F4
wait_status
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1 (left)"
expect_line 'end 200 -1'
[ ! -e "$WIN16_PREFIX/drive_c/VLRK" ] || fail "something was installed"
echo ok
