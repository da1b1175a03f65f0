#!/usr/bin/env bash
# The two switches under Wine: -noautorun leaves no run offer on the
# completion dialog and starts nothing; -language=G puts prefLanguage=71 (the
# letter G) into vlrk.opt. Enter on the checklist skips the associations.
source "$(dirname "$0")/lib/common.bash"

run_setup noautorun.script -noautorun -language=G
expect_status 0
expect_transcript "${ALL_DIALOGS[@]}"
expect_same_as_emulated
expect_product_in "$DRIVE_C/VLRK"
# Two bytes of count, then key NUL value NUL.
printf '\001\000prefLanguage\00071\000' | cmp - "$DRIVE_C/VLRK/vlrk.opt" || fail "vlrk.opt differs"
[ -z "$(reg_defaults 'HKCR\.gif')" ] || fail "Enter on the checklist associated"

echo ok
