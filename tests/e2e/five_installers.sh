#!/usr/bin/env bash
# Five installers of the sample at once into one prefix, each to its own
# folder, 20 rounds: every round leaves one "Viewlark" group of seven items,
# all seven pointing into one of the five installations (the one whose
# conversation with Program Manager ran last), and every installer ends 0.
source "$(dirname "$0")/lib/common.bash"

answers() { # DESTINATION
  printf 'expect dialog 200\ntype 101 %s\nkey Enter\nexpect dialog 210\nkey Enter\n' "$1"
  printf 'expect dialog 240\nclick 1\nexpect dialog 230\nclick 2\n'
}

for round in $(seq 1 20); do
  fresh_prefix
  pids=()
  for n in 1 2 3 4 5; do
    answers "C:\\VLRK$n" > "$WORK/script$n"
    WIN16_SCRIPT="$WORK/script$n" WIN16_TRANSCRIPT="$WORK/transcript$n" "$VLRKSETUP" \
      </dev/null >"$WORK/stdout$n" 2>"$WORK/stderr$n" &
    pids+=($!)
  done
  for n in 1 2 3 4 5; do
    set +e
    wait "${pids[$((n - 1))]}"
    status=$?
    set -e
    [ "$status" -eq 0 ] || { cat "$WORK/stderr$n" >&2; fail "round $round: installer $n ended with $status"; }
  done
  grp="$WIN16_PREFIX/progman/viewlark.grp"
  [ "$(ls "$WIN16_PREFIX/progman")" = "viewlark.grp" ] ||
    fail "round $round: group files: $(ls "$WIN16_PREFIX/progman")"
  items=$(tail -n +2 "$grp")
  [ "$(printf '%s\n' "$items" | wc -l)" -eq 7 ] || fail "round $round: not seven items: $(cat "$grp")"
  homes=$(printf '%s\n' "$items" | cut -f1 | sed 's/^\(C:\\VLRK[0-9]\)\\.*/\1/' | sort -u)
  [ "$(printf '%s\n' "$homes" | wc -l)" -eq 1 ] || fail "round $round: items of several installations: $(cat "$grp")"
done
