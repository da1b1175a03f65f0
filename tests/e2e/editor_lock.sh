#!/usr/bin/env bash
# An editor run under flock(1) on the prefix, as the README says, holds the
# lock the machine takes to read registry.reg: an installer started while
# the editor is halfway through its save waits for it, reads the whole
# file, and leaves every key of it.
source "$(dirname "$0")/lib/common.bash"

reg="$WIN16_PREFIX/registry.reg"
{
  printf 'REGEDIT4\r\n\r\n'
  for k in $(seq 1 1000); do printf '[HKEY_CLASSES_ROOT\\Bulk\\k%04d]\r\n@="v%d"\r\n\r\n' "$k" "$k"; done
} > "$WORK/saved.reg"
# Half of it, cut at a line end: from its bytes alone nothing tells that
# more is to come, only the lock does.
half=$(head -n $((2 + 500 * 3)) "$WORK/saved.reg" | wc -c)

# The "editor": truncates the file, writes half of it, pauses, writes the
# rest, all through the one descriptor, as an editor saving in place does.
mkfifo "$WORK/halfway"
flock "$WIN16_PREFIX" sh -c '
  exec 3>"$3"; head -c "$1" "$2" >&3; echo > "$4"; sleep 1; tail -c +"$(($1 + 1))" "$2" >&3' \
  editor "$half" "$WORK/saved.reg" "$reg" "$WORK/halfway" &
editor=$!
read -r _ < "$WORK/halfway" # the file is half written now, and the lock held
run_installer "$VLRKSETUP" $'expect dialog 200\nclose\n'
wait "$editor"
[ "$(grep -c '^\[HKEY_CLASSES_ROOT\\Bulk\\k' "$reg")" -eq 1000 ] || fail "keys lost: $(grep -c '^\[HKEY_CLASSES_ROOT\\Bulk\\k' "$reg") of 1000 left"
expect_reg 'Bulk\k1000' '"v1000"'
[ ! -e "$reg.bad" ] || fail "the file was set aside"
