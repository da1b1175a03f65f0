#!/usr/bin/env bash
# The wizard's answers decide where the product goes, which formats it opens
# and whether it is started; refused and unpreparable paths are asked again.
source "$(dirname "$0")/lib/common.bash"

count_lines() { grep -c -- "$1" "$WORK/transcript" || true; }

# 1. A path of our own, two formats, the product started. The installer lives
#    in C:\SETUP beside an options file whose pairs reach the product.
fresh_prefix
mkdir -p "$WIN16_PREFIX/drive_c/SETUP"
cp "$VLRKSETUP" "$WIN16_PREFIX/drive_c/SETUP/SETUP.EXE"
printf 'sVendor=e2e\r\n' > "$WIN16_PREFIX/drive_c/SETUP/vlrkopt.ini"
run_installer "$WIN16_PREFIX/drive_c/SETUP/SETUP.EXE" "$(cat <<'SCRIPT'
expect dialog 200
expect text 102 The Viewlark files will occupy
expect text 101 C:\VLRK
expect focus 101
type 101 C:\APPS\VIEWLARK
click 1
expect dialog 210
click 1
expect dialog 240
expect focus 113
expect checked 103
expect checked 112
uncheck 104
uncheck 105
uncheck 106
uncheck 108
uncheck 109
uncheck 110
uncheck 111
uncheck 112
click 1
expect dialog 230
expect focus 1
click 1
SCRIPT
)"
expect_status 0
expect_no_message
DEST="$WIN16_PREFIX/drive_c/APPS/VIEWLARK"
[ ! -e "$WIN16_PREFIX/drive_c/VLRK" ] || fail "the default path was used"
for f in $(cd "$PRODUCT" && find . -type f); do
  cmp -s "$PRODUCT/$f" "$DEST/$f" || fail "not installed: $f"
done
[ -f "$DEST/VLRK.OPT" ] || [ -f "$DEST/vlrk.opt" ] || fail "no product options file"
[ "$(reg_value .gif)" = '"Viewlark"' ] || fail ".gif: $(reg_value .gif)"
[ "$(reg_value .bmp)" = '"Viewlark"' ] || fail ".bmp: $(reg_value .bmp)"
[ "$(reg_value .jpg)" = '(none)' ] || fail ".jpg was touched: $(reg_value .jpg)"
[ "$(reg_value 'Viewlark\shell\open\command')" = '"C:\\APPS\\VIEWLARK\\VLRK.EXE \"%1\""' ] ||
  fail "open command: $(reg_value 'Viewlark\shell\open\command')"
[ -n "$(ls -A "$WIN16_PREFIX/progman")" ] || fail "no Program Manager group"
expect_line 'dde "[CreateGroup(Viewlark)]" ok'
expect_line 'winexec "C:\\APPS\\VIEWLARK\\VLRK.EXE" 1'
# The dialogs came in their order, the copy between the checklist and the end.
diff <(grep -E '^(dialog|end) ' "$WORK/transcript" | cut -d' ' -f1,2) - <<'ORDER' || fail "dialog order"
dialog 200
end 200
dialog 210
end 210
dialog 240
end 240
dialog 220
end 220
dialog 230
end 230
ORDER

# 2. A path with a blank is refused by its own box; an unpreparable one brings
#    "noCreatePath" and the path dialog again, and nothing else again.
fresh_prefix
run_installer "$VLRKSETUP" "$(cat <<'SCRIPT'
expect dialog 200
type 101 C:\MY VLRK
click 1
expect message contains spaces
ok
expect dialog 200
expect text 101 C:\MY VLRK
type 101 C:\..\VLRK
click 1
expect dialog 210
click 1
expect dialog 240
click 113
expect message Unable to create the path you've entered.
ok
expect dialog 200
type 101 C:\FIXED
click 1
expect dialog 230
click 2
SCRIPT
)"
expect_status 0
expect_line 'message "Spaces Not Supported by Shell Interface" "The path you'"'"'ve entered contains spaces, which cannot be supported because of double quote elimination in the Program Manager'"'"'s shell DDE interface.  Please specify an installation path without spaces.\n\nFor an explanation about why this is the case, please contact Microsoft."'
expect_line 'message "Error" "Unable to create the path you'"'"'ve entered."'
[ "$(count_lines '^dialog 200 ')" = 2 ] || fail "the path dialog should have run twice (the blank keeps it open)"
[ "$(count_lines '^dialog 210 ')" = 1 ] || fail "the agreement ran again"
[ "$(count_lines '^dialog 240 ')" = 1 ] || fail "the checklist ran again"
[ -f "$WIN16_PREFIX/drive_c/FIXED/VLRK.EXE" ] || fail "not installed in the corrected path"
! grep -q '^winexec ' "$WORK/transcript" || fail "the product was started"

# 3. "-noautorun": no run offer, the focus on the exit, which starts nothing.
fresh_prefix
run_installer "$VLRKSETUP" "$(cat <<'SCRIPT'
click 1
click 1
click 113
expect dialog 230
expect hidden 1
expect hidden 114
expect hidden 115
expect focus 2
key Enter
SCRIPT
)" -noautorun
expect_status 0
expect_line 'end 230 -1'
! grep -q '^winexec ' "$WORK/transcript" || fail "the product was started"
[ -f "$WIN16_PREFIX/drive_c/VLRK/VLRK.EXE" ] || fail "not installed"
echo ok
