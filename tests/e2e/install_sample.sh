#!/usr/bin/env bash
# The sample product installs byte for byte and is logged file by file; a
# second run replaces every file, read-only ones too, and logs nothing twice.
source "$(dirname "$0")/lib/common.bash"

DEST="$WIN16_PREFIX/drive_c/VLRK"

installed_keys() {
  # The log's subkeys, as the database holds them after the installer's exit.
  registry | grep -o '^\[HKEY_CLASSES_ROOT\\Viewlark\\installed\\[^]]*\]' |
    sed 's/^\[HKEY_CLASSES_ROOT\\Viewlark\\installed\\//; s/\]$//' | sort
}

expected_keys() {
  (cd "$PRODUCT" && find . -type f | sed 's|^\./||; s|/|$|' ; echo DEF.VKD) | sort
}

# Through the wizard with its defaults: C:\VLRK, no associations, no start.
ANSWERS=$'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 113\nexpect dialog 230\nclick 2\n'

check_install() {
  expect_status 0
  expect_no_message
  diff -r "$PRODUCT" "$DEST" || fail "installed files differ from the product"
  ! find "$DEST" -name '*!*' | grep -q . || fail "a file name with ! was written"
  diff <(installed_keys) <(expected_keys) || fail "install log differs"
  [ "$(installed_keys | uniq -d)" = "" ] || fail "duplicate log keys"
  # Every logged key has the empty value.
  local values
  values=$(registry |
           awk '/^\[HKEY_CLASSES_ROOT\\Viewlark\\installed\\/{k=1;next} /^\[/{k=0} k && /^@=/{print}' |
           sort -u)
  [ "$values" = '@=""' ] || fail "log values are not empty: $values"
  # Nothing but the log under the classes root.
  ! registry | grep '^\[HKEY_CLASSES_ROOT\\' |
      grep -v '^\[HKEY_CLASSES_ROOT\\Viewlark\]$' |
      grep -v '^\[HKEY_CLASSES_ROOT\\Viewlark\\installed' | grep -q . || fail "unexpected keys"
}

run_installer "$VLRKSETUP" "$ANSWERS"
check_install

# A second run over a read-only, altered file replaces it.
victim=$(cd "$DEST" && find . -type f | sort | sed -n 3p)
printf 'changed' > "$DEST/$victim"
chmod a-w "$DEST/$victim"
run_installer "$VLRKSETUP" "$ANSWERS"
check_install
echo ok
