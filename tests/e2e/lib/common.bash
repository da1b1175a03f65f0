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

# run_installer INSTALLER SCRIPT-TEXT: runs it with the script, the transcript in $WORK/transcript.
run_installer() {
  local installer=$1 script=$2
  printf '%s' "$script" > "$WORK/script"
  set +e
  WIN16_SCRIPT="$WORK/script" WIN16_TRANSCRIPT="$WORK/transcript" "$installer" </dev/null \
    >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  set -e
}

expect_status() { [ "$STATUS" -eq "$1" ] || { cat "$WORK/stderr" >&2; fail "exit status $STATUS, expected $1"; }; }
expect_line() { grep -qxF -- "$1" "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "no transcript line: $1"; }; }
expect_no_message() { ! grep -q '^message ' "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "unexpected message box"; }; }
