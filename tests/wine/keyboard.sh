#!/usr/bin/env bash
# The completion dialog has the keyboard: another program's window stands in
# front of the installer when the copy starts (as the shell's folder windows
# stand after CreateGroup and ShowGroup, which stay open here too), and the
# completion dialog is then driven by real key presses through the X server
# (xdotool), not by the driver's messages: Tab moves from Run to Exit and
# Space presses it, so nothing is started; Alt+F4 closes it.
source "$(dirname "$0")/lib/common.bash"
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/wine-deps.sh installs it)"

# press KEY...: once the completion dialog is up, each key in turn to the X
# window that has the keyboard focus, as a person types: the dialog's own,
# or the test fails.
press() {
  local i
  for ((i = 0; i < 600; i++)); do
    grep -q '^dialog 230 ' "$SETUP/transcript.txt" 2>/dev/null && break
    sleep 0.1
  done
  sleep 1 # the dialog has come to the front by now
  local focused
  focused=$(xdotool getwindowfocus getwindowname 2>/dev/null || true)
  [ "$focused" = "Installation Complete" ] ||
    { echo "the keyboard focus is on \"$focused\", not on the completion dialog" >&2; return 1; }
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.3
  done
}

completion_by_keys() {
  rm -f "$SETUP/transcript.txt"
  press "$@" &
  local presser=$!
  DRIVER_FLAGS="--cover 240 --leave-folders --hands-off --timeout 60" run_setup to_completion.script
  wait "$presser" || fail "the keys could not be pressed"
  expect_status 0
  expect_transcript "${ALL_DIALOGS[@]}"
  expect_product_in "$DRIVE_C/VLRK"
}

completion_by_keys Tab space
fresh_prefix
completion_by_keys alt+F4
echo ok
