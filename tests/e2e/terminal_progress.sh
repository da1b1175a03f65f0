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
# the files: a copy long enough to watch, from a small payload.
MANY="$WORK/many"
cp -r "$PRODUCT" "$MANY"
filler=$(printf '%01000d' 0)
for i in $(seq 1 8000); do printf 'page %d %s\r\n' "$i" "$filler" > "$MANY/PAGE$i.TXT"; done
"$VLRKPACK" build "$MANY" --main VLRK.EXE -o "$WORK/many.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --payload "$WORK/many.vlp" -o "$WORK/setup" >/dev/null

start_installer "$WORK/setup"
wait_for "Welcome to the Viewlark (VLRK) installation!"
click "Install VLRK"
wait_for "Viewlark License Agreement"
click "I Agree"
wait_for "File Association Checklist"
click "Skip"

# Watch the copy until the bar shows a share between 20 and 95 percent;
# the installer is held still (SIGSTOP) while that screen is kept, so that
# the capture is one drawing of the bar, not the copy running on under it
# (one held halfway through drawing the bar is let go and watched again).
installer_pid=$(cat "$WORK/pid")
percent="" seen=""
for ((i = 0; i < 1500; i++)); do
  screen_text > "$WORK/screen"
  if grep -q "Copying files..." "$WORK/screen"; then
    shown=$(grep -oE '\| +[0-9]+% +\|' "$WORK/screen" | grep -oE '[0-9]+' || true)
    seen+=" ${shown:-?}"
    if [ -n "$shown" ] && [ "$shown" -ge 20 ] && [ "$shown" -le 95 ]; then
      kill -STOP "$installer_pid"
      settle
      keep 220-progress
      kill -CONT "$installer_pid"
      percent=$(grep -oE '\| +[0-9]+% +\|' "$ARTIFACTS/220-progress.txt" | grep -oE '[0-9]+' || true)
      [ -n "$percent" ] && break # else held in the middle of drawing the bar: watch on
    fi
  fi
  grep -q "Installation Complete" "$WORK/screen" && break
  [ -e "$WORK/status" ] && break
  sleep 0.02
done
[ -n "$percent" ] || fail "the bar never showed the copy's progress (it showed:${seen:- nothing})"
check_template 220 "$ARTIFACTS/220-progress.txt" "replaced=101=$percent%"
check_colours 220 "$ARTIFACTS/220-progress.ansi" 101 # the bar paints itself white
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
