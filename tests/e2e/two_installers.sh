#!/usr/bin/env bash
# Two installers on one prefix: the first starts, reads the database and the
# groups, and waits for its user while the second installs a larger product
# completely into another folder; then the first installs and ends last.
# The second's records stay in the database, Program Manager keeps one file
# for the one group, and the next start sets nothing aside.
source "$(dirname "$0")/lib/common.bash"

answers() { # DESTINATION
  printf 'expect dialog 200\ntype 101 %s\nkey Enter\nexpect dialog 210\nkey Enter\n' "$1"
  printf 'expect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n'
}

# The second product has one file more than the first.
cp -r "$PRODUCT" "$WORK/bigger"
echo "only in the second installation" > "$WORK/bigger/EXTRA.TXT"
"$VLRKPACK" build "$WORK/bigger" --main VLRK.EXE -o "$WORK/bigger.vlp" >/dev/null
"$VLRKPACK" embed --installer "$VLRKSETUP" --payload "$WORK/bigger.vlp" -o "$WORK/bigger-setup" >/dev/null

# The first waits on its script, a pipe that is opened only after the
# machine, its database and its groups are loaded.
mkfifo "$WORK/first.script"
WIN16_SCRIPT="$WORK/first.script" WIN16_TRANSCRIPT="$WORK/first.transcript" "$VLRKSETUP" \
  </dev/null >"$WORK/first.stdout" 2>"$WORK/first.stderr" &
first=$!
exec 3>"$WORK/first.script" # returns once the first has opened its end

run_installer "$WORK/bigger-setup" "$(answers 'C:\OTHER')"
expect_status 0
expect_reg 'Viewlark\installed\EXTRA.TXT' '""'

answers 'C:\VLRK' >&3
exec 3>&-
set +e
wait "$first"
status=$?
set -e
[ "$status" -eq 0 ] || { cat "$WORK/first.stderr" >&2; fail "the first installer ended with $status"; }

# Both installations' records; the class opens the one that ended last.
expect_reg 'Viewlark\installed\EXTRA.TXT' '""'
expect_reg 'Viewlark\installed\VLRK.EXE' '""'
expect_reg 'Viewlark\shell\open\command' '"C:\\VLRK\\VLRK.EXE \"%1\""'
# The last installation's seven items replaced the first's in the one group.
[ "$(ls "$WIN16_PREFIX/progman")" = "viewlark.grp" ] || fail "group files: $(ls "$WIN16_PREFIX/progman")"
[ "$(grep -c 'C:\\VLRK\\' "$WIN16_PREFIX/progman/viewlark.grp")" -eq 7 ] ||
  fail "the group is not the last installation's: $(cat "$WIN16_PREFIX/progman/viewlark.grp")"

# The next start finds nothing to set aside.
run_installer "$VLRKSETUP" $'expect dialog 200\nclose\n'
ls "$WIN16_PREFIX" "$WIN16_PREFIX/progman" | grep -q '\.bad' && fail "something was set aside"
expect_reg 'Viewlark\installed\EXTRA.TXT' '""'
