#!/usr/bin/env bash
# The inflaters the Windows installer links (isa-l, cross-built from Debian's
# source, and zlib) give the same bytes and the same end on every seed of the
# payload fuzz target and on the streams the test makes: the host's
# inflater_test, built with mingw, run under Wine.
source "$(dirname "$0")/lib/common.bash"

[ -x "$VLRK_WINDOWS_BUILD/inflater-test.exe" ] ||
  { echo "SKIP: the Windows build inflates with zlib alone: nothing to compare" >&2; exit 77; }
mkdir -p "$DRIVE_C/vlrk-source/fuzz/corpus"
cp -r "$VLRK_SOURCE_DIR/fuzz/corpus/payload_fuzz" "$DRIVE_C/vlrk-source/fuzz/corpus/"
cp "$VLRK_WINDOWS_BUILD/inflater-test.exe" "$SETUP/"
status=0
timeout 300 wine 'C:\setup\inflater-test.exe' >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
tr -d '\r' < "$WORK/stdout" > "$WORK/out"
[ "$status" -eq 0 ] && grep -qx 'ok InflaterTest.EveryLinkedInflaterInflatesAlike' "$WORK/out" ||
  { cat "$WORK/out" "$WORK/stderr" >&2; fail "inflater-test: status $status"; }
echo ok
