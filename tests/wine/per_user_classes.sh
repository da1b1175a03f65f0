#!/usr/bin/env bash
# A user without administrator rights: Windows refuses the installer's writes
# to the machine-wide classes (the test build's fault hook refuses them here,
# as Wine lets every user write there; the shipped installer has no hook). The same keys then land per user under
# HKCU\Software\Classes, all of them: the install log, the class, its open
# command, the ten extensions and their backups, the previous class read from
# the machine-wide store. Nothing is written machine-wide.
source "$(dirname "$0")/lib/common.bash"

EXTENSIONS=(.gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd)
USER_CLASSES='HKCU\Software\Classes'

# The test build's installer, with the hook, in the shipped one's place.
cp "$VLRK_WINDOWS_BUILD/test/vlrksetup.exe" "$SETUP/vlrksetup.exe"
reg_add 'HKCR\.jpg' /ve /d jpegfile
VLRK_TEST_REFUSE_MACHINE_CLASSES=1 run_setup install_all.script
expect_status 0
expect_transcript "${ALL_DIALOGS[@]}" \
  'winexec "C:\\VLRK\\VLRK.EXE" 1'
expect_product_in "$DRIVE_C/VLRK"

diff <(reg_subkeys "$USER_CLASSES\\Viewlark\\installed") \
     <( (cd "$PRODUCT" && find . -type f | sed 's|^\./||; s|/|$|'; echo DEF.VKD) | sort ) >&2 ||
  fail "the per-user install log differs"
keys=("$USER_CLASSES\\Viewlark" "$USER_CLASSES\\Viewlark\\shell\\open\\command")
for ext in "${EXTENSIONS[@]}"; do
  keys+=("$USER_CLASSES\\$ext" "$USER_CLASSES\\Viewlark\\license\\install\\$ext")
done
reg_defaults "${keys[@]}" > "$WORK/classes"
expected() {
  printf '%s\\Viewlark\tViewlark\n' "$USER_CLASSES"
  printf '%s\\Viewlark\\shell\\open\\command\tC:\\VLRK\\VLRK.EXE "%%1"\n' "$USER_CLASSES"
  for ext in "${EXTENSIONS[@]}"; do
    printf '%s\\%s\tViewlark\n' "$USER_CLASSES" "$ext"
    [ "$ext" = .jpg ] && backup=jpegfile || backup=
    printf '%s\\Viewlark\\license\\install\\%s\t%s\n' "$USER_CLASSES" "$ext" "$backup"
  done
}
diff <(expected) "$WORK/classes" >&2 || fail "the per-user classes differ"

# The machine-wide store is as it was.
[ -z "$(reg_subkeys 'HKLM\Software\Classes\Viewlark')" ] &&
  [ -z "$(reg_defaults 'HKLM\Software\Classes\Viewlark' 'HKLM\Software\Classes\.gif')" ] ||
  fail "something was written machine-wide"
[ "$(reg_defaults 'HKLM\Software\Classes\.jpg' | cut -f2)" = jpegfile ] || fail ".jpg changed machine-wide"
echo ok
