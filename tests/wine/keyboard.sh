#!/usr/bin/env bash
# The completion dialog keeps the keyboard: another program's window stands in
# front of the installer when the copy starts, the shell opens the group's
# folder windows (which stay open) a moment after the completion dialog
# appears, and the dialog is then driven by real key presses through the X
# server (xdotool), not by the driver's messages: Tab moves from Run to Exit
# and Space presses it, so nothing is started; Alt+F4 closes it.
source "$(dirname "$0")/lib/common.bash"
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/wine-deps.sh installs it)"

# press KEY...: once the completion dialog is up and the shell has opened
# the group's folder windows, each key in turn to the X window that has the
# keyboard focus, as a person types: the dialog's own, or the test fails.
press() {
  local i
  for ((i = 0; i < 600; i++)); do
    grep -q '^dialog 230 ' "$SETUP/transcript.txt" 2>/dev/null && break
    sleep 0.1
  done
  # The folder windows come up about a second after the dialog; a prefix
  # whose shell opens none is kinder than a user's, and proves nothing.
  for ((i = 0; i < 300; i++)); do
    xdotool search --name '^Viewlark$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdotool search --name '^Viewlark$' >/dev/null 2>&1 ||
    { echo "the shell opened no folder window for the group" >&2; return 1; }
  sleep 2 # whatever the folder windows do as they come up, they have done
  local focused key
  for key in "$@"; do
    focused=$(xdotool getwindowfocus getwindowname 2>/dev/null || true)
    [ "$focused" = "Installation Complete" ] ||
      { echo "the keyboard focus is on \"$focused\", not on the completion dialog" >&2; return 1; }
    xdotool key --clearmodifiers "$key"
    sleep 0.3
  done
}

completion_by_keys() {
  rm -f "$SETUP/transcript.txt"
  press "$@" &
  local presser=$!
  DRIVER_FLAGS="--cover 240 --leave-folders --hands-off --timeout 120" run_setup to_completion.script
  wait "$presser" || fail "the keys could not be pressed"
  expect_status 0
  expect_transcript "${ALL_DIALOGS[@]}"
  expect_product_in "$DRIVE_C/VLRK"
}

completion_by_keys Tab space
fresh_prefix
completion_by_keys alt+F4
echo ok
