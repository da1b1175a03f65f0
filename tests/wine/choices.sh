#!/usr/bin/env bash
# The wizard's answers under Wine: a path of our own and two formats; the
# installer's options file carries a pair of its own to the product, which
# is started.
source "$(dirname "$0")/lib/common.bash"

printf 'sVendor=e2e\r\n' > "$SETUP/vlrkopt.ini"
run_setup choices.script
expect_status 0
expect_transcript "${ALL_DIALOGS[@]}" \
  'winexec "C:\\APPS\\VIEWLARK\\VLRK.EXE" 1'
expect_same_as_emulated
expect_product_in "$DRIVE_C/APPS/VIEWLARK"
[ ! -e "$DRIVE_C/VLRK" ] || fail "the default path was used"
diff <(sed -n '/^vlrk.opt:/,$p' "$WORK/report") - >&2 <<'PAIRS' || fail "VLRK.EXE was handed other options"
vlrk.opt: 1 pairs
  sVendor=e2e
PAIRS

reg_defaults 'HKCR\Viewlark\shell\open\command' 'HKCR\.gif' 'HKCR\.bmp' 'HKCR\.jpg' 'HKCR\.pcd' \
  'HKCR\Viewlark\license\install\.gif' 'HKCR\Viewlark\license\install\.jpg' > "$WORK/classes"
diff - "$WORK/classes" >&2 <<'CLASSES' || fail "classes root differs"
HKCR\Viewlark\shell\open\command	C:\APPS\VIEWLARK\VLRK.EXE "%1"
HKCR\.gif	Viewlark
HKCR\.bmp	Viewlark
HKCR\Viewlark\license\install\.gif	
CLASSES
echo ok
