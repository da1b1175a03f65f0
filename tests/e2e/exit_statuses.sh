#!/usr/bin/env bash
# The installer's exit status tells a script how the run ended: 0 installed
# (the product started or not), 1 left before anything was written, 2 failed
# after saying why (what was written stays), 3 the script itself failed.
source "$(dirname "$0")/lib/common.bash"

"$VLRKPACK" embed --installer "$VLRKSETUP" --no-payload -o "$WORK/nopayload" >/dev/null
"$VLRKPACK" build "$PRODUCT" --main VLRK.EXE --length 0 -o "$WORK/empty.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --unchecked --payload "$WORK/empty.vlp" -o "$WORK/corrupt" >/dev/null

full_disk_installer "$WORK/full"

# name | installer | script | status | what the destination holds: all, some, none
while IFS='|' read -r name installer script status written; do
  fresh_prefix
  run_installer "$installer" "$(printf "$script")"
  [ "$STATUS" -eq "$status" ] || { cat "$WORK/stderr" >&2; fail "$name: exit status $STATUS, expected $status"; }
  count=$(find "$WIN16_PREFIX/drive_c" -type f | wc -l)
  all=$(find "$PRODUCT" -type f | wc -l)
  case $written in
  all) [ "$count" -ge "$all" ] || fail "$name: $count files, not the product's $all" ;;
  some) [ "$count" -gt 0 ] && [ "$count" -lt "$all" ] || fail "$name: $count files, not some" ;;
  none) [ "$count" -eq 0 ] || fail "$name: $count files written" ;;
  esac
  if [ "$status" -eq 2 ]; then
    grep -q '^message "Error" ' "$WORK/transcript" || fail "$name: failed without a word"
  fi
done <<CASES
run|$VLRKSETUP|click 1\nclick 1\nclick 1\nexpect dialog 230\nclick 1\n|0|all
exit on completion|$VLRKSETUP|click 1\nclick 1\nclick 1\nexpect dialog 230\nclick 2\n|0|all
exit on the path dialog|$VLRKSETUP|expect dialog 200\nclick 2\n|1|none
agreement refused|$VLRKSETUP|click 1\nexpect dialog 210\nclick 2\n|1|none
exit on the checklist|$VLRKSETUP|click 1\nclick 1\nexpect dialog 240\nclick 2\n|1|none
no payload|$WORK/nopayload|expect message Installation data not found\nok\n|2|none
corrupted data|$WORK/corrupt|expect message Corrupted data\nok\n|2|none
a full disk|$WORK/full|click 1\nclick 1\nclick 1\nexpect message the target disk may be full\nok\n|2|some
a script that fails|$VLRKSETUP|expect dialog 210\n|3|none
CASES

# An installer without its dialogs says why, and fails.
fresh_prefix
run_installer "$VLRK_BUILD_DIR/vlrksetup-bare" ''
expect_status 2
grep -qF 'this installer carries no dialogs' "$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "the bare installer did not say why"; }
[ -z "$(ls -A "$WIN16_PREFIX/drive_c")" ] || fail "the bare installer wrote to the disk"
echo ok
