#!/usr/bin/env bash
# Destination paths under Wine: a blank is refused with the shell's message
# and the dialog stays; a path that climbs above the drive's root brings
# "Unable to create the path you've entered." and the path dialog again; the
# corrected path, of long names (the DOS services' long-file-name functions
# over the Win32 file calls), is installed without the agreement or the
# checklist again.
source "$(dirname "$0")/lib/common.bash"

run_setup paths.script
expect_status 0
bad_path="The path you've entered contains spaces, which cannot be supported because of double quote elimination in the Program Manager's shell DDE interface.  Please specify an installation path without spaces.\\n\\nFor an explanation about why this is the case, please contact Microsoft."
expect_transcript \
  'dialog 200 "VLRK Install - Windows"' \
  "message \"Spaces Not Supported by Shell Interface\" \"$bad_path\"" \
  'dialog 210 "Viewlark License Agreement"' \
  'dialog 240 "Viewlark Installation"' \
  'message "Error" "Unable to create the path you'"'"'ve entered."' \
  'dialog 200 "VLRK Install - Windows"' \
  'dialog 220 "Viewlark Installation"' \
  'dialog 230 "Installation Complete"'
expect_same_as_emulated
expect_product_in "$DRIVE_C/Applications/Viewlark_Viewer"
[ ! -e "$DRIVE_C/MY VLRK" ] && [ ! -e "$DRIVE_C/MY" ] || fail "the refused path was made"
# Skip: no association at all.
[ -z "$(reg_defaults 'HKCR\Viewlark\shell\open\command' 'HKCR\.gif')" ] || fail "associations were made"
group=$(group_folder Viewlark)
grep -qaF 'C:\Applications\Viewlark_Viewer\VLRK.EXE' "$group/Viewlark Viewer.lnk" ||
  fail "the viewer item does not start the corrected path"
echo ok
