#!/usr/bin/env bash
# The driver fails as the emulated Windows does: status 3 and one line on
# standard error for an expectation that does not hold, a control that is not
# there, or a script that ends while a window waits for the user; the
# installer does not stay behind.
source "$(dirname "$0")/lib/common.bash"

while IFS='|' read -r script diagnostic; do
  run_setup "$script"
  expect_status 3
  grep -qF -- "$diagnostic" "$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "$script: no diagnostic"; }
  [ "$(grep -c . "$WORK/stderr")" = 1 ] || { cat "$WORK/stderr" >&2; fail "$script: more than one line"; }
  ! installer_running || fail "$script: the installer is still running"
  expect_same_as_emulated
done <<'CASES'
wrong_dialog.script|vlrk-driver: script line 4 (expect dialog 240): the window on top is dialog 210 "Viewlark License Agreement"
no_control.script|vlrk-driver: script line 3 (click 150): no control 150 in dialog 200 "VLRK Install - Windows"
runs_out.script|vlrk-driver: script ended while dialog 210 "Viewlark License Agreement" waits for the user
CASES
echo ok
