#!/usr/bin/env bash
# The copy's progress bar on a real terminal (tmux), drawn while the copy
# runs and dispatches nothing: white with the done part inverted and the
# percentage. A person clicks through the wizard with the mouse. The bar's
# screen is kept under artifacts/terminal/ (220-progress.marked.txt shows
# the inverted part as blocks) and compared with dialog 220's template.
source "$(dirname "$0")/lib/common.bash"
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (scripts/deps.sh installs it)"
  exit 0
fi
source "$(dirname "$0")/lib/terminal.bash"

# Many small files that hold most of the bytes, so the share moves with
# the files and a write's number says roughly where the copy stands.
MANY="$WORK/many"
cp -r "$PRODUCT" "$MANY"
filler=$(printf '%01000d' 0)
for i in $(seq 1 8000); do printf 'page %d %s\r\n' "$i" "$filler" > "$MANY/PAGE$i.TXT"; done
"$VLRKPACK" build "$MANY" --main VLRK.EXE -o "$WORK/many.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --payload "$WORK/many.vlp" -o "$WORK/setup" >/dev/null

# The machine stops before its 4000th write, about halfway through the
# pages whichever way the product's own files fall: held there long enough
# for the bar's next drawing to be due, it goes on, writes, draws the bar
# whole and stops again before the next write; the screen is kept there.
printf '[dos]\r\nstop_before_write=4000,4001\r\n' > "$WIN16_PREFIX/win16.ini"

start_installer "$WORK/setup"
wait_for "Welcome to the Viewlark (VLRK) installation!"
installer_pid=$(cat "$WORK/pid")
click "Install VLRK"
wait_for "Viewlark License Agreement"
click "I Agree"
wait_for "File Association Checklist"
click "Skip"

wait_stopped
sleep 0.2 # the bar redraws at most every 50 ms: its next drawing is due on waking
kill -CONT "$installer_pid"
wait_stopped
screen_text > "$WORK/screen"
settle
keep 220-progress
kill -CONT "$installer_pid"
percent=$(grep -oE '\| +[0-9]+% +\|' "$ARTIFACTS/220-progress.txt" | grep -oE '[0-9]+' || true)
[ -n "$percent" ] || { cat "$ARTIFACTS/220-progress.txt" >&2; fail "the bar shows no share"; }
[ "$percent" -ge 20 ] && [ "$percent" -le 95 ] || fail "the bar halfway through the copy shows $percent%"
check_template 220 "$ARTIFACTS/220-progress.txt" "replaced=101=$percent%"
check_colours 220 "$ARTIFACTS/220-progress.ansi" 101 # the bar paints itself white
# The copy reads no key: its help line promises none.
help_line=$(tail -n 1 "$ARTIFACTS/220-progress.txt")
grep -qx ' Please wait: no key works until this is done *' <<<"$help_line" ||
  fail "the help line during the copy: $help_line"
mark_inverted "$ARTIFACTS/220-progress.ansi" > "$ARTIFACTS/220-progress.marked.txt"
# The done part: (80 units x share) of the bar's 20 cells, the digits inside it not blocks.
bar=$(grep -E "[0-9]+%" "$ARTIFACTS/220-progress.marked.txt" | head -1)
blocks=$(printf '%s' "$bar" | { grep -o '█' || true; } | wc -l)
expected=$((percent / 5))
[ "$blocks" -ge $((expected - 4)) ] && [ "$blocks" -le $((expected + 1)) ] ||
  fail "the bar at $percent% has $blocks inverted blank cells: $bar"

wait_for "Viewlark has been successfully installed." 60
click "Exit Installation"
wait_status
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
[ "$(cd "$WIN16_PREFIX/drive_c/VLRK" && find . -type f | wc -l)" -eq "$(cd "$MANY" && find . -type f | wc -l)" ] ||
  fail "not every file was installed"
expect_line 'end 240 0'
expect_line 'end 220 0'
expect_line 'end 230 -1'
echo ok
