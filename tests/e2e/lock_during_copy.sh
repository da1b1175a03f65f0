#!/usr/bin/env bash
# The copy logs every file inside one message, and the registry keeps its
# lock across those calls for a moment at a time only: a process that asks
# for the prefix's lock while the copy runs (an editor under flock(1), as
# the README says) gets it before the copy ends, and while it holds it the
# installer adds nothing to the database; every file is logged all the same.
source "$(dirname "$0")/lib/common.bash"

files=5000
mkdir -p "$WORK/flat"
cp "$PRODUCT/VLRK.EXE" "$WORK/flat/"
for i in $(seq 1 "$files"); do printf 'file %d\n' "$i" > "$WORK/flat/F$i.TXT"; done
"$VLRKPACK" build "$WORK/flat" --main VLRK.EXE -o "$WORK/flat.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --payload "$WORK/flat.vlp" -o "$WORK/flat-setup" >/dev/null

reg="$WIN16_PREFIX/registry.reg"
pattern='^\[HKEY_CLASSES_ROOT\\Viewlark\\installed\\F'
logged() { grep -c "$pattern" "$reg" 2>/dev/null || true; }

printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n' \
  > "$WORK/script"
WIN16_SCRIPT="$WORK/script" WIN16_TRANSCRIPT="$WORK/transcript" "$WORK/flat-setup" -noautorun \
  </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
installer=$!

# Once the copy has logged its first hundred files, ask for the lock.
for _ in $(seq 1 6000); do
  [ "$(logged)" -ge 100 ] && break
  kill -0 "$installer" 2>/dev/null || break
  sleep 0.01
done
asked=$(date +%s%N)
flock "$WIN16_PREFIX" sh -c 'date +%s%N; grep -c "$2" "$1"; stat -c "%s %i" "$1"; sleep 0.3; stat -c "%s %i" "$1"' \
  held "$reg" "$pattern" > "$WORK/held"
{ read -r got; read -r count; read -r before; read -r after; } < "$WORK/held"

set +e
wait "$installer"
STATUS=$?
set -e
expect_status 0

waited=$(((got - asked) / 1000000))
echo "the lock was had after $waited ms, with $count of $files files logged"
[ "$count" -ge 100 ] || fail "the copy had not begun when the lock was asked for ($count files logged)"
[ "$count" -lt "$files" ] || fail "the lock was had only once the copy was over (after $waited ms)"
[ "$before" = "$after" ] || fail "the installer wrote to registry.reg while another held the lock"
[ "$waited" -lt 2000 ] || fail "the lock was had only after $waited ms"
[ "$(logged)" -eq "$files" ] || fail "$(logged) of $files files logged"
