#!/usr/bin/env bash
# The installer started from a folder whose name holds characters outside
# the ANSI code page (Wine's here: 1252), as a download folder of a user
# named in Japanese: C:\users\日本語\Downloads. Its options file beside it
# is read all the same (the Windows layer hands the installer the folder's
# short name, not "?"s): the path dialog shows the options file's default
# destination. Then the destination: typed into a folder named so that
# exists, the product goes there; a new folder named so is refused with a
# message, and the path dialog stays.
source "$(dirname "$0")/lib/common.bash"

folder="$DRIVE_C/users/日本語/Downloads"
mkdir -p "$folder"
mv "$SETUP/vlrksetup.exe" "$folder/"
printf 'sDefPath16=C:\\FROMOPT\r\n' > "$folder/vlrkopt.ini"
cp "$SCRIPTS/options_path.script" "$SETUP/script.txt"
# Started from its folder by a name without those characters: the driver's
# own command line is ANSI, the folder is the current one.
STATUS=0
(cd "$folder" && timeout 300 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
  --transcript 'C:\setup\transcript.txt' vlrksetup.exe) >"$WORK/stdout" 2>"$WORK/stderr" || STATUS=$?
tr -d '\r' < "$SETUP/transcript.txt" > "$WORK/transcript" 2>/dev/null || : > "$WORK/transcript"
expect_no_crash "$WORK/stderr"
expect_status 1
expect_transcript 'dialog 200 "VLRK Install - Windows"'

fresh_prefix
mkdir -p "$DRIVE_C/users/日本語"
run_setup dest_names.script
expect_status 0
[ "$(grep -c '^message ' "$WORK/transcript")" -eq 1 ] &&
  grep -q '^message "Viewlark Setup" "This name cannot be used' "$WORK/transcript" ||
  fail "the new folder's name was not refused with its message"
expect_product_in "$DRIVE_C/users/日本語/VLRK"
[ ! -e "$DRIVE_C/新規" ] || fail "the refused folder was made"
echo ok
