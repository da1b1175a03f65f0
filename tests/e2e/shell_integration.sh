#!/usr/bin/env bash
# The shell around an installation: without Program Manager it completes with
# no group and no word; a class that an extension had before is kept on
# record once, and an extension already ours gets no backup. A later run
# replaces the seven items of an existing group and leaves the user's own.
source "$(dirname "$0")/lib/common.bash"

ANSWERS=$'key Enter\nkey Enter\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n'

# Program Manager off; ".jpg" belongs to another program, ".gif" is ours
# already from an earlier installation that left no backup for it.
printf '[windows]\nprogman=0\n' > "$WIN16_PREFIX/win16.ini"
printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.jpg]\r\n@="jpegfile"\r\n\r\n[HKEY_CLASSES_ROOT\\.gif]\r\n@="Viewlark"\r\n' \
  > "$WIN16_PREFIX/registry.reg"
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 0
expect_no_message
expect_dialogs "200 210 240 220 230"
expect_line 'winexec "C:\\VLRK\\VLRK.EXE" 1'
[ -f "$WIN16_PREFIX/drive_c/VLRK/VLRK.EXE" ] || fail "not installed"
! grep -q '^dde ' "$WORK/transcript" || fail "a command reached a Program Manager that is not running"
[ -z "$(ls -A "$WIN16_PREFIX/progman" 2>/dev/null)" ] || fail "a group was made"
expect_reg .jpg '"Viewlark"'
expect_reg 'Viewlark\license\install\.jpg' '"jpegfile"'
expect_reg .gif '"Viewlark"'
expect_reg 'Viewlark\license\install\.gif' '(none)'
expect_reg 'Viewlark\license\install\.pcx' '""'

# Program Manager on, with a group "Viewlark" from an older installation
# elsewhere and an item of the user's own. ".jpg" is ours now: its backup
# keeps the class the first installation displaced.
rm "$WIN16_PREFIX/win16.ini"
mkdir -p "$WIN16_PREFIX/progman"
{
  printf 'Viewlark\n'
  printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' \
    'C:\OLD\VLRK.EXE' 'Viewlark Viewer' 'C:\OLD\VLRK.EXE' '' \
    'C:\NOTES.TXT' 'My Notes' '' '' \
    'C:\OLD\mci.txt' 'MCI Help Information' 'C:\OLD\VLRK.EXE' 2
} > "$WIN16_PREFIX/progman/viewlark.grp"
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 0
expect_no_message
expect_line 'dde "[DeleteItem(\"Viewlark Viewer\")]" ok'
expect_line 'dde "[DeleteItem(\"MCI Help Information\")]" ok'
[ "$(grep -c '^dde .* ok$' "$WORK/transcript")" = 11 ] ||
  fail "expected the group, two deletions and seven items to succeed"
{ printf 'Viewlark\n'; group_items 'C:\NOTES.TXT' 'My Notes' '' ''; } > "$WORK/group"
expect_group Viewlark "$WORK/group"
expect_reg 'Viewlark\license\install\.jpg' '"jpegfile"'
expect_reg 'Viewlark\license\install\.gif' '(none)'
echo ok
