#!/usr/bin/env bash
# The switches and the installer options file under Wine.
#   -noautorun -language=G: no run offer on the completion dialog, nothing
#     started, and vlrk.opt carries prefLanguage=71 (the letter G).
#   vlrkopt.ini with sSilent: only the agreement waits; the path comes from
#     sDefPath16, sAssoc=0 skips the associations, and VLRK.EXE is started
#     even with -noautorun, with every pair of the file and the language.
source "$(dirname "$0")/lib/common.bash"

run_setup noautorun.script -noautorun -language=G
expect_status 0
expect_transcript \
  'dialog 200 "VLRK Install - Windows"' \
  'dialog 210 "Viewlark License Agreement"' \
  'dialog 240 "Viewlark Installation"' \
  'dialog 220 "Viewlark Installation"' \
  'dialog 230 "Installation Complete"'
expect_same_as_host
expect_product_in "$DRIVE_C/VLRK"
# Two bytes of count, then key NUL value NUL.
printf '\001\000prefLanguage\00071\000' | cmp - "$DRIVE_C/VLRK/vlrk.opt" || fail "vlrk.opt differs"
[ -z "$(reg_defaults 'HKCR\.gif')" ] || fail "Enter on the checklist associated"

printf 'sSilent=1\r\nsDefPath16=C:\\SILENT\r\nsAssoc=0\r\nsVendorNote=handed to the product\r\n' \
  > "$SETUP/vlrkopt.ini"
run_setup silent.script -noautorun -language=F
expect_status 0
expect_transcript \
  'dialog 210 "Viewlark License Agreement"' \
  'dialog 220 "Viewlark Installation"' \
  'winexec "C:\\SILENT\\VLRK.EXE" 1'
expect_same_as_host
expect_product_in "$DRIVE_C/SILENT"
diff <(sed -n '/^vlrk.opt:/,$p' "$WORK/report") - >&2 <<'PAIRS' || fail "VLRK.EXE was handed other options"
vlrk.opt: 5 pairs
  sSilent=1
  sDefPath16=C:\SILENT
  sAssoc=0
  sVendorNote=handed to the product
  prefLanguage=70
PAIRS
[ -z "$(reg_defaults 'HKCR\Viewlark\shell\open\command' 'HKCR\.gif')" ] || fail "sAssoc=0 associated"
echo ok
