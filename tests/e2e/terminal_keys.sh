#!/usr/bin/env bash
# The keys of common terminals, in a real terminal (tmux) whose TERM the
# installer is told is another one, as when TERM=xterm-256color is kept
# inside tmux or screen: every sequence that xterm, rxvt, tmux, screen and
# the Linux console send for the editing keys is decoded, and the ones
# that mean nothing here are swallowed whole, never typed into the field.
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"

# sequence NAME: the bytes a terminal sends, as hex for send-keys -H.
send() { for hex in "$@"; do t send-keys -t vlrk -H $hex; sleep 0.05; done; }
home_keys=("1b 5b 31 7e" "1b 5b 37 7e" "1b 5b 48" "1b 4f 48")  # VT220, rxvt, xterm, xterm's application mode
end_keys=("1b 5b 34 7e" "1b 5b 38 7e" "1b 5b 46" "1b 4f 46")
ignored=("1b 5b 31 35 7e" "1b 5b 5b 45" "1b 5b 32 7e" "1b 4f 50" "1b 5b 31 3b 32 50" "1b 5b 32 30 30 7e"
         "1b c3 a9")
# F5 (VT220 and the Linux console), Insert, F1, Shift+F1, bracketed paste's start, Alt+é

for term in xterm-256color screen linux; do
  infocmp "$term" >/dev/null 2>&1 || continue
  fresh_prefix
  start_installer "$VLRKSETUP" TERM="$term"
  wait_for "Welcome to the Viewlark (VLRK) installation!"
  field='|   C:\VLRK'
  for i in 0 1 2 3; do
    send "${end_keys[$i]}"
    type_text "$i"
    field="$field$i"
    send "${home_keys[$i]}"
    type_text "h"
    field="|   h${field#|   }"
    wait_for "$field " 5 || fail "TERM=$term: after End and Home sequence $i the field is not: $field"
  done
  send "${ignored[@]}"
  send "1b 5b 33 7e" # Delete: the h after the caret, which stands after the first h
  type_text "."
  wait_for '|   h.hhC:\VLRK0123 ' 5
  keep "keys-$term"
  send "1b 5b 5b 44" # F4 as the Linux console sends it: Close
  wait_status
  [ "$STATUS" -eq 1 ] || fail "TERM=$term: exit status $STATUS after F4"
  expect_line 'end 200 -1'
done

# Hidden controls leave no hole: with -noautorun the completion dialog has
# one blank row between its texts and Exit, which stands centred.
fresh_prefix
printf '#!/bin/sh\nexec %q -noautorun\n' "$VLRKSETUP" > "$WORK/noautorun"
chmod +x "$WORK/noautorun"
start_installer "$WORK/noautorun"
wait_for "Welcome to the Viewlark (VLRK) installation!"
keys Enter
wait_for "Viewlark License Agreement"
keys Enter
wait_for "File Association Checklist"
keys Enter # Skip, the default
wait_for "Viewlark has been successfully installed."
keep 230-noautorun
awk '/to another group window/ { text = NR } /Exit Installation/ { exit !(text && NR == text + 2) }' \
  "$ARTIFACTS/230-noautorun.txt" || fail "a hole between the texts and Exit"
awk '/Exit Installation/ {
       l = index($0, "|"); r = length($0); while (substr($0, r, 1) != "|") r--
       b = index($0, "<Exit"); e = index($0, "Installation >") + 13
       d = (b - 1 - l) - (r - 1 - e); if (d < 0) d = -d; exit !(d <= 2) }' "$ARTIFACTS/230-noautorun.txt" ||
  fail "Exit is not centred: $(grep 'Exit Installation' "$ARTIFACTS/230-noautorun.txt")"
keys Enter
wait_status
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Exit on the completion dialog"
echo ok
