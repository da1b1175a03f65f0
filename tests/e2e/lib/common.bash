# Shared by the end-to-end tests: a fresh prefix, the built tools, checks.
set -euo pipefail
: "${VLRK_BUILD_DIR:?}" "${VLRK_SOURCE_DIR:?}"
VLRKSETUP="$VLRK_BUILD_DIR/vlrksetup"
VLRKPACK="$VLRK_BUILD_DIR/vlrkpack"
PRODUCT="$VLRK_BUILD_DIR/product"
WORK=$(mktemp -d /tmp/vlrk-e2e-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export WIN16_PREFIX="$WORK/prefix"
mkdir -p "$WIN16_PREFIX/drive_c"
unset WIN16_SCRIPT WIN16_TRANSCRIPT

fail() { echo "FAIL: $*" >&2; exit 1; }

# fresh_prefix: an empty machine with an empty drive C:.
fresh_prefix() { rm -rf "$WIN16_PREFIX"; mkdir -p "$WIN16_PREFIX/drive_c"; }

# full_disk_installer FILE: writes FILE, a program that starts the installer
# with a limit on the size of the files it writes (and the signal that would
# kill it ignored), so every write past the limit comes up short, as on a
# full disk.
full_disk_installer() {
  cat > "$1" <<FULL
#!/usr/bin/env bash
trap '' XFSZ
ulimit -f 300
exec "$VLRKSETUP" "\$@"
FULL
  chmod +x "$1"
}

# run_installer INSTALLER SCRIPT-TEXT [ARGUMENT...]: runs it with the script and
# the arguments; the transcript in $WORK/transcript, what it (and the product it
# started) printed in $WORK/stdout.
run_installer() {
  local installer=$1 script=$2
  shift 2
  printf '%s' "$script" > "$WORK/script"
  set +e
  WIN16_SCRIPT="$WORK/script" WIN16_TRANSCRIPT="$WORK/transcript" "$installer" "$@" </dev/null \
    >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  set -e
}

expect_status() { [ "$STATUS" -eq "$1" ] || { cat "$WORK/stderr" >&2; fail "exit status $STATUS, expected $1"; }; }
expect_line() { grep -qxF -- "$1" "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "no transcript line: $1"; }; }
expect_no_message() { ! grep -q '^message ' "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "unexpected message box"; }; }

# The dialogs shown, in order, as "200 210 ...".
dialogs_shown() { grep '^dialog ' "$WORK/transcript" | cut -d' ' -f2 | paste -sd' ' -; }
expect_dialogs() {
  [ "$(dialogs_shown)" = "$1" ] || { cat "$WORK/transcript" >&2; fail "dialogs: $(dialogs_shown), expected $1"; }
}

# A line the started product printed.
expect_product_said() {
  grep -qxF -- "$1" "$WORK/stdout" || { cat "$WORK/stdout" >&2; fail "the product did not print: $1"; }
}

# The registration database as text, without its CR LF line ends.
registry() { tr -d '\r' < "$WIN16_PREFIX/registry.reg" 2>/dev/null || true; }

# The default of a key under the classes root, as registry.reg writes it
# ("\"Viewlark\"", "\"\"" for empty), "(no value)", or "(none)" with no key.
reg_value() {
  # Through the environment: awk -v would take the backslashes as escapes.
  registry | KEY="[HKEY_CLASSES_ROOT\\$1]" awk '
    $0 == ENVIRON["KEY"] { inside = 1; found = "(no value)"; next }
    /^\[/ { inside = 0 }
    inside && /^@=/ { found = substr($0, 3) }
    END { print (found == "" ? "(none)" : found) }'
}
expect_reg() { [ "$(reg_value "$1")" = "$2" ] || fail "key $1: $(reg_value "$1"), expected $2"; }

# expect_group NAME FILE: Program Manager's file of the group NAME is FILE, byte for byte.
expect_group() {
  local grp
  grp="$WIN16_PREFIX/progman/$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]').grp"
  [ -f "$grp" ] || fail "no group file for $1"
  diff "$2" "$grp" >&2 || fail "group $1 differs"
}

# group_items [FIELDS...]: group file lines, four fields an item (command
# line, name, icon file, icon index) and the five fields left empty; then the
# seven items the installer makes for C:\VLRK, in their order.
group_items() {
  [ $# -eq 0 ] || printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' "$@"
  printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' \
      'C:\VLRK\VLRK.EXE' 'Viewlark Viewer' 'C:\VLRK\VLRK.EXE' '' \
      'C:\VLRK\VLRK.EXE . -u' 'Uninstall Viewlark' 'C:\VLRK\VLRK.EXE' 1 \
      'C:\VLRK\quick.txt' 'Quick Start Guide' 'C:\VLRK\VLRK.EXE' 2 \
      'C:\VLRK\readme.txt' 'Viewlark Read Me' 'C:\VLRK\VLRK.EXE' 2 \
      'C:\VLRK\order.txt' 'Viewlark Order Form' 'C:\VLRK\VLRK.EXE' 2 \
      'C:\VLRK\mci.txt' 'MCI Help Information' 'C:\VLRK\VLRK.EXE' 2 \
      'C:\VLRK\vendor.txt' 'Vendor Information' 'C:\VLRK\VLRK.EXE' 2
}
