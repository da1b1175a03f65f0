#!/usr/bin/env bash
# The product in Windows' list of installed programs, and its removal by the
# group item's silent command: VLRK.EXE runs from a temporary copy of itself,
# so its own file and folder go too, and nothing stays in the temporary folder.
source "$(dirname "$0")/lib/common.bash"

ENTRY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Viewlark'
EXTENSIONS=(.gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd)

# "NAME<TAB>TYPE<TAB>DATA" for each value of a key, sorted.
reg_values() {
  { wine reg query "$1" 2>/dev/null || true; } | tr -d '\r' |
    awk '/^    [^ ]/ { sub(/^    /, ""); n = split($0, f, /    /); if (n >= 2) print f[1] "\t" f[2] "\t" f[3] }' |
    sort
}
temp_files() {
  find "$DRIVE_C/users" "$DRIVE_C/windows/temp" -path '*[Tt]emp*' -type f 2>/dev/null | sort
}

# ROOT CLASSES [INSTALLER]: where the entry must go, where the classes went,
# which installer (the test build refuses the machine-wide classes).
check_case() {
  local root=$1 classes=$2
  fresh_prefix
  [ -z "${3:-}" ] || cp "$VLRK_WINDOWS_BUILD/$3" "$SETUP/vlrksetup.exe"
  reg_add 'HKCR\.jpg' /ve /d jpegfile
  temp_files > "$WORK/temp.before"
  run_setup install_all.script
  expect_status 0
  expect_product_in "$DRIVE_C/VLRK"

  local bytes kb
  bytes=$(find "$PRODUCT" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  reg_values "$root\\$ENTRY" > "$WORK/entry"
  kb=$(awk -F'\t' '$1 == "EstimatedSize" { print $3 }' "$WORK/entry"); kb=$((${kb:-0}))
  [ -n "$kb" ] && [ "$kb" -ge $((bytes / 1024)) ] && [ "$kb" -le $((bytes / 1024 + 8)) ] ||
    fail "EstimatedSize ${kb:-missing}, the product holds $bytes bytes"
  diff - <(grep -v '^EstimatedSize' "$WORK/entry") >&2 <<'VALUES' || fail "the entry under $root differs"
DisplayIcon	REG_SZ	C:\VLRK\VLRK.EXE
DisplayName	REG_SZ	Viewlark
InstallLocation	REG_SZ	C:\VLRK
NoModify	REG_DWORD	0x1
NoRepair	REG_DWORD	0x1
QuietUninstallString	REG_SZ	C:\VLRK\VLRK.EXE . -u -s
UninstallString	REG_SZ	C:\VLRK\VLRK.EXE . -u
VALUES
  local other=HKCU; [ "$root" = HKCU ] && other=HKLM
  [ -z "$(reg_values "$other\\$ENTRY")" ] || fail "an entry under $other too"

  STATUS=0
  timeout 120 wine 'C:\VLRK\VLRK.EXE' . -u -s >"$WORK/stdout" 2>"$WORK/stderr" || STATUS=$?
  expect_no_crash "$WORK/stderr"
  expect_status 0
  # The original has ended; its temporary copy does the work, then ends.
  local waited=0
  while [ -e "$DRIVE_C/VLRK" ] || ! diff -q "$WORK/temp.before" <(temp_files) >/dev/null; do
    [ "$waited" -lt 60 ] || break
    sleep 1; waited=$((waited + 1))
  done
  [ ! -e "$DRIVE_C/VLRK" ] || fail "C:\\VLRK stays: $(cd "$DRIVE_C/VLRK" && find . | head)"
  diff "$WORK/temp.before" <(temp_files) >&2 || fail "something new stays in the temporary folder"
  [ -z "$(reg_subkeys "$classes\\Viewlark")" ] &&
    [ -z "$(reg_defaults "$classes\\Viewlark")" ] || fail "the class Viewlark stays in $classes"
  [ "$(reg_defaults 'HKCR\.jpg' | cut -f2)" = jpegfile ] || fail ".jpg is not jpegfile again"
  local ext
  for ext in "${EXTENSIONS[@]}"; do
    [ "$(reg_defaults "HKCR\\$ext" | cut -f2)" != Viewlark ] || fail "$ext still opens with Viewlark"
  done
  [ -z "$(reg_values "HKCU\\$ENTRY")$(reg_values "HKLM\\$ENTRY")" ] || fail "the entry stays"
}

# Wine lets every user write the machine-wide classes: the entry goes beside them.
check_case HKLM HKCR
# A user without administrator rights: classes and entry per user.
VLRK_TEST_REFUSE_MACHINE_CLASSES=1 check_case HKCU 'HKCU\Software\Classes' test/vlrksetup.exe
echo ok
