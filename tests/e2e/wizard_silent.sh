#!/usr/bin/env bash
# "sSilent" beside the installer: only the agreement waits for the user, and
# the product is started even under "-noautorun".
source "$(dirname "$0")/lib/common.bash"

SETUP="$WIN16_PREFIX/drive_c/SETUP"

# run_silent OPTIONS SCRIPT: a fresh prefix, the installer in C:\SETUP with
# OPTIONS as its vlrkopt.ini, started with -noautorun.
run_silent() {
  rm -rf "$WIN16_PREFIX"; mkdir -p "$SETUP"
  cp "$VLRKSETUP" "$SETUP/SETUP.EXE"
  printf "$1" > "$SETUP/vlrkopt.ini"
  printf "$2" > "$WORK/script"
  set +e
  WIN16_SCRIPT="$WORK/script" WIN16_TRANSCRIPT="$WORK/transcript" timeout 60 "$SETUP/SETUP.EXE" \
    -noautorun </dev/null >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  set -e
}
shown() { grep -c "^dialog $1 " "$WORK/transcript" || true; }
associated() { tr -d '\r' < "$WIN16_PREFIX/registry.reg" | grep -qxF '[HKEY_CLASSES_ROOT\.gif]'; }

# Blanks in the silent path are taken as they stand; every format is associated.
run_silent 'sSilent=1\nsDefPath16=C:\\QUIET PLACE\n' 'expect dialog 210\nclick 1\n'
expect_status 0
expect_no_message
[ "$(shown 200)$(shown 240)$(shown 230)" = 000 ] || fail "a silent dialog was shown"
[ "$(shown 210)" = 1 ] || fail "the agreement did not wait"
[ -f "$WIN16_PREFIX/drive_c/QUIET PLACE/VLRK.EXE" ] || fail "not installed in the silent path"
associated || fail "no association without sAssoc"
expect_line 'winexec "C:\\QUIET PLACE\\VLRK.EXE" 1'

# sAssoc=0: only the agreement waits; installed, nothing associated (not even
# the open command), and still started under -noautorun.
run_silent 'sSilent=1\nsAssoc=0\n' 'expect dialog 210\nclick 1\n'
expect_status 0
expect_no_message
expect_dialogs "210 220"
[ -f "$WIN16_PREFIX/drive_c/VLRK/VLRK.EXE" ] || fail "not installed"
for key in .gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd 'Viewlark\shell' 'Viewlark\license'; do
  expect_reg "$key" '(none)'
done
expect_line 'end 230 0'
expect_line 'winexec "C:\\VLRK\\VLRK.EXE" 1'

# A negative sAssoc ends the installation after the agreement.
run_silent 'sSilent=1\nsAssoc=-1\n' 'click 1\n'
expect_status 1
[ ! -e "$WIN16_PREFIX/drive_c/VLRK" ] || fail "installed with sAssoc=-1"

# A silent path that cannot be prepared is reported once, then the run ends.
run_silent 'sSilent=1\nsDefPath16=C:\\..\\VLRK\n' 'click 1\nexpect message Unable to create\nok\n'
expect_status 2
[ "$(grep -c '^message ' "$WORK/transcript")" = 1 ] || fail "noCreatePath more than once"
[ "$(ls -A "$WIN16_PREFIX/drive_c")" = SETUP ] || fail "something was written"
echo ok
