#!/usr/bin/env bash
# What the machine cannot save is no success: with registry.reg a link that
# the machine refuses to follow, the installation runs to its end, the
# machine says how many changes to how many keys it could not save and where,
# on standard error and in the transcript, the run ends with status 2, and
# the link's target is left as it was.
source "$(dirname "$0")/lib/common.bash"

ANSWERS=$'expect dialog 200\nkey Enter\nexpect dialog 210\nkey Enter\n'
ANSWERS+=$'expect dialog 240\nclick 1\nexpect dialog 230\nclick 2\n'

printf 'REGEDIT4\r\n\r\n' > "$WORK/elsewhere.reg"
cp "$WORK/elsewhere.reg" "$WORK/elsewhere.before"
ln -s "$WORK/elsewhere.reg" "$WIN16_PREFIX/registry.reg"
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 2
pattern='[0-9]+ changes to [0-9]+ keys of the registration database could not be saved in '
pattern+="$WIN16_PREFIX/registry.reg \\(it is a symbolic link"
grep -Eq "^win16: $pattern" "$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "no word on standard error"; }
grep -Eq "^notice \"$pattern" "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "no notice in the transcript"; }
cmp -s "$WORK/elsewhere.reg" "$WORK/elsewhere.before" || fail "the link's target was written"
[ -L "$WIN16_PREFIX/registry.reg" ] || fail "the link was replaced"

# Once the link is gone, the next installation saves everything: status 0.
rm "$WIN16_PREFIX/registry.reg"
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 0
! grep -q '^notice ' "$WORK/transcript" || fail "a notice after a sound installation"
expect_reg 'Viewlark\installed\VLRK.EXE' '""'
