#!/usr/bin/env bash
# "sSilent" beside vlrksetup.exe under Wine: only the agreement waits, and
# the product is started even under -noautorun.
source "$(dirname "$0")/lib/common.bash"

EXTENSION_KEYS=('HKCR\.gif' 'HKCR\.jpg' 'HKCR\.pcx' 'HKCR\.png' 'HKCR\.bmp' 'HKCR\.rle'
                'HKCR\.dib' 'HKCR\.tif' 'HKCR\.tga' 'HKCR\.pcd')
options() { printf "$1" > "$SETUP/vlrkopt.ini"; }

# Blanks in the silent path are taken as they stand; every format is
# associated; the pairs of the file reach the product with the language.
# Wine's CreateProcess finds "C:\QUIET PLACE\VLRK.EXE" by trying the
# blank-separated prefixes of WinExec's command line and hands the program
# the command line with its name in quotes; Windows hands it over as given
# (the emulated Windows writes winexec "C:\\QUIET PLACE\\VLRK.EXE" 1). So
# this run is not compared with the emulated Windows' transcript.
options 'sSilent=1\r\nsDefPath16=C:\\QUIET PLACE\r\nsVendorNote=handed to the product\r\n'
run_setup silent.script -noautorun -language=F
expect_status 0
expect_transcript \
  'dialog 210 "Viewlark License Agreement"' \
  'dialog 220 "Viewlark Installation"' \
  'winexec "\"C:\\QUIET PLACE\\VLRK.EXE\"" 1'
expect_product_in "$DRIVE_C/QUIET PLACE"
diff <(sed -n '/^vlrk.opt:/,$p' "$WORK/report") - >&2 <<'PAIRS' || fail "VLRK.EXE was handed other options"
vlrk.opt: 4 pairs
  sSilent=1
  sDefPath16=C:\QUIET PLACE
  sVendorNote=handed to the product
  prefLanguage=70
PAIRS
[ "$(reg_defaults "${EXTENSION_KEYS[@]}" | cut -f2 | sort -u)" = Viewlark ] ||
  fail "not every format was associated"

# sAssoc=0: installed, nothing associated, not even the open command.
fresh_prefix
options 'sSilent=1\r\nsAssoc=0\r\n'
run_setup silent.script -noautorun
expect_status 0
expect_transcript \
  'dialog 210 "Viewlark License Agreement"' \
  'dialog 220 "Viewlark Installation"' \
  'winexec "C:\\VLRK\\VLRK.EXE" 1'
expect_same_as_emulated
expect_product_in "$DRIVE_C/VLRK"
[ -z "$(reg_defaults 'HKCR\Viewlark\shell\open\command' "${EXTENSION_KEYS[@]}")" ] ||
  fail "sAssoc=0 associated"

# A negative sAssoc ends the installation after the agreement.
fresh_prefix
options 'sSilent=1\r\nsAssoc=-1\r\n'
run_setup silent_negative.script
expect_status 1
expect_transcript 'dialog 210 "Viewlark License Agreement"'
expect_same_as_emulated
[ ! -e "$DRIVE_C/VLRK" ] || fail "installed with sAssoc=-1"

# A silent path that cannot be prepared is reported once, then the run ends.
fresh_prefix
options 'sSilent=1\r\nsDefPath16=C:\\..\\VLRK\r\n'
run_setup silent_unpreparable.script
expect_status 2
expect_transcript \
  'dialog 210 "Viewlark License Agreement"' \
  'message "Error" "Unable to create the path you'"'"'ve entered."'
expect_same_as_emulated
[ "$(ls "$DRIVE_C" | grep -vxE 'setup|users|windows|Program Files|Program Files \(x86\)|ProgramData')" = "" ] ||
  fail "something was written: $(ls "$DRIVE_C")"
echo ok
