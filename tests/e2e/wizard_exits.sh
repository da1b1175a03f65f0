#!/usr/bin/env bash
# Every exit of the wizard ends the installation quietly with nothing written,
# and with exit status 1.
source "$(dirname "$0")/lib/common.bash"

while IFS='|' read -r name script; do
  rm -rf "$WIN16_PREFIX"; mkdir -p "$WIN16_PREFIX/drive_c"
  run_installer "$VLRKSETUP" "$(printf "$script")"
  expect_status 1
  expect_no_message
  [ -z "$(ls -A "$WIN16_PREFIX/drive_c")" ] || fail "$name: something was written"
  ! grep -q '^dde ' "$WORK/transcript" || fail "$name: Program Manager was asked"
  ! grep -q '^dialog 220 ' "$WORK/transcript" || fail "$name: the copy began"
  ! grep -q 'HKEY_CLASSES_ROOT' "$WIN16_PREFIX/registry.reg" 2>/dev/null || fail "$name: registry written"
done <<'CASES'
path exit|expect dialog 200\nclick 2\n
path escape|expect dialog 200\nkey Escape\n
agreement refused|click 1\nexpect dialog 210\nclick 2\n
agreement closed|click 1\nexpect dialog 210\nclose\n
checklist exit|click 1\nclick 1\nexpect dialog 240\nclick 2\n
CASES
echo ok
