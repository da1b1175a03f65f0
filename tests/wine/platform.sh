#!/usr/bin/env bash
# The Win16 layer on real Windows, checked from the inside: win16-check.exe
# (platform/win32/win16_win32_check.cpp) takes the installer's place and
# drives the thunk, the 16-bit handles, the timers, the registry and the DOS
# services over the Win32 file calls; it prints a line for every check that
# fails and "ok" at the end.
source "$(dirname "$0")/lib/common.bash"

cp "$VLRK_WINDOWS_BUILD/win16-check.exe" "$SETUP/"
status=0
timeout 120 wine 'C:\setup\win16-check.exe' >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
tr -d '\r' < "$WORK/stdout" > "$WORK/out"
[ "$status" -eq 0 ] && [ "$(tail -n 1 "$WORK/out")" = ok ] ||
  { cat "$WORK/out" "$WORK/stderr" >&2; fail "win16-check: status $status"; }
[ -f "$DRIVE_C/vlrk check/a long file name.text" ] && fail "the long-named file was not deleted"
[ -d "$DRIVE_C/vlrk check" ] || fail "no long-named folder"
echo ok
