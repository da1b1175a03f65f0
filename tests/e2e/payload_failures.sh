#!/usr/bin/env bash
# An installer without its payload, or with an empty stream, says so and
# ends with exit status 2.
source "$(dirname "$0")/lib/common.bash"

"$VLRKPACK" embed --installer "$VLRKSETUP" --no-payload -o "$WORK/nopayload"
run_installer "$WORK/nopayload" $'expect message Installation data not found\nok\n'
expect_status 2
expect_line 'message "Error" "Installation data not found. (Executable is corrupted.)"'

"$VLRKPACK" build "$PRODUCT" --main VLRK.EXE --length 0 -o "$WORK/empty.vlp"
"$VLRKPACK" embed --installer "$VLRKSETUP" --unchecked --payload "$WORK/empty.vlp" -o "$WORK/empty"
run_installer "$WORK/empty" $'ok\n'
expect_status 2
expect_line 'message "Error" "Corrupted data. Installation aborted."'
[ -z "$(ls -A "$WIN16_PREFIX/drive_c")" ] || fail "a failed start wrote to the disk"
echo ok
