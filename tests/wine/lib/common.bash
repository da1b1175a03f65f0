# Shared by the Wine scenarios: vlrksetup.exe in a fresh Wine prefix of its
# own (copied from a template made once per build), played by vlrk-driver
# with the same action scripts as the emulated Windows, and checks of what
# Windows keeps: the files in drive_c, the classes root read back with
# `wine reg query`, the Start Menu folder of Wine's Program Manager service.
#
# Everything runs under Xvfb: Wine's shell serves Program Manager's DDE from
# its desktop, which needs a display, and the screenshots need one too. The
# desktop is a Wine virtual desktop, so Wine draws the window frames itself.
set -Eeuo pipefail
trap 'echo "FAIL: ${BASH_SOURCE[0]}:$LINENO: $BASH_COMMAND" >&2' ERR
: "${VLRK_WINDOWS_BUILD:?}" "${VLRK_SOURCE_DIR:?}"
if ! command -v wine >/dev/null || ! command -v xvfb-run >/dev/null; then
  echo "SKIP: Wine or Xvfb is not installed (scripts/wine-deps.sh installs them)" >&2
  exit 77
fi
if [ -z "${VLRK_WINE_UNDER_XVFB:-}" ]; then
  export VLRK_WINE_UNDER_XVFB=1
  # VLRK_SCREEN: a larger screen for a scenario that needs one (high DPI).
  exec xvfb-run -a -s "-screen 0 ${VLRK_SCREEN:-1024x768}x24" bash "$0" "$@"
fi

export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko downloads; no .desktop files from Wine's menu builder.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCRIPTS="$LIB_DIR/../scripts"
PRODUCT="$VLRK_WINDOWS_BUILD/product"
TEMPLATE="$VLRK_WINDOWS_BUILD/wine/template"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The template prefix: booted once, its display and fonts set, and its Z:
# drive (the whole Linux file system) removed, so that nothing the installer
# does can reach a file outside the prefix.
make_template() {
  mkdir -p "$VLRK_WINDOWS_BUILD/wine"
  exec 9>"$VLRK_WINDOWS_BUILD/wine/template.lock"
  flock 9
  # Booted again when Wine, the prefix's settings or the way it is made change.
  local version; version="$(wine --version) $(cat "$LIB_DIR/prefix.reg" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-16)"
  if [ -f "$TEMPLATE/.vlrk-ready" ] && [ "$(cat "$TEMPLATE/.vlrk-ready")" = "$version" ]; then
    flock -u 9; return
  fi
  local fresh="$TEMPLATE.new"
  rm -rf "$TEMPLATE" "$fresh" "$fresh.home"
  # A home with the folders a desktop user has: Wine links the prefix's user
  # folders at them.
  mkdir -p "$fresh.home"/{Desktop,Documents,Downloads,Music,Pictures,Videos}
  (
    export WINEPREFIX="$fresh" HOME="$fresh.home"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    cp "$LIB_DIR/prefix.reg" "$fresh/drive_c/prefix.reg"
    (cd "$fresh/drive_c" && wine regedit /S 'C:\prefix.reg' >/dev/null 2>&1)
    wineserver -w
    rm -f "$fresh/drive_c/prefix.reg" "$fresh/dosdevices/z:"
    # Debian's Wine draws the caption buttons with Marlett but does not find
    # the one of fonts-wine by itself: it goes where Windows keeps fonts.
    local marlett
    marlett=$(find /usr/share/wine /usr/lib/wine /opt/wine* -name marlett.ttf 2>/dev/null | head -n 1 || true)
    [ -z "$marlett" ] || cp "$marlett" "$fresh/drive_c/windows/Fonts/"
    # The user folders' links lead into the boot's home, removed below: each
    # is kept as its place in a home, made again in every scenario's own.
    local link
    while IFS= read -r -d '' link; do
      local target; target=$(readlink "$link")
      case $target in "$fresh.home"*) ln -sfn "@HOME@${target#"$fresh.home"}" "$link" ;; esac
    done < <(find "$fresh/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0)
  )
  rm -rf "$fresh.home"
  echo "$version" > "$fresh/.vlrk-ready"
  mv "$fresh" "$TEMPLATE"
  flock -u 9
}

make_template
WORK=$(mktemp -d /tmp/vlrk-wine-XXXXXX)
export WINEPREFIX="$WORK/prefix" HOME="$WORK/home"
# A scenario that fails keeps what it saw under the build's artifacts folder:
# its work folder (transcripts, standard output and error, the product's
# report, the packager's files) and what the installer wrote to drive C:,
# without the Windows and the programs the prefix came with.
ARTIFACTS="$VLRK_WINDOWS_BUILD/artifacts"
cleanup() {
  local status=$?
  if [ -e "$WORK/crashed" ] && [ "$status" -eq 0 ]; then
    echo "FAIL: a Wine program crashed during the scenario" >&2
    status=1
  fi
  wineserver -k >/dev/null 2>&1 || true
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    local kept
    kept="$ARTIFACTS/$(basename "$0" .sh)-$(date +%Y%m%d-%H%M%S)-$$"
    mkdir -p "$kept"
    tar -C "$WORK" --exclude=./prefix --exclude=./home -cf - . 2>/dev/null |
      tar -C "$kept" -xf - 2>/dev/null || true
    [ ! -d "$WORK/prefix/drive_c" ] ||
      tar -C "$WORK/prefix" --exclude=drive_c/windows --exclude="drive_c/Program Files*" \
        --exclude=drive_c/ProgramData -cf - drive_c 2>/dev/null |
        tar -C "$kept" -xf - 2>/dev/null || true
    echo "FAIL: what the scenario saw is kept in $kept" >&2
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
DRIVE_C="$WINEPREFIX/drive_c"
SETUP="$DRIVE_C/setup"

# fresh_prefix: a new prefix from the template, the installer and the driver
# in C:\setup. Every Wine program starts in the prefix, never in a Linux folder.
fresh_prefix() {
  cd "$WORK"
  wineserver -k >/dev/null 2>&1 || true
  # The old server may still be going down; a program started now could
  # reach it, or fail to, instead of starting the new prefix's own.
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$HOME"
  cp -a "$TEMPLATE" "$WINEPREFIX"
  mkdir -p "$HOME" "$SETUP"
  # The user folders lead into this scenario's home, which holds them, as a
  # user's do: Wine's shell then opens the group's folder windows.
  local link
  while IFS= read -r -d '' link; do
    local target; target=$(readlink "$link")
    case $target in
      @HOME@*) target="$HOME${target#@HOME@}"; mkdir -p "$target"; ln -sfn "$target" "$link" ;;
    esac
  done < <(find "$DRIVE_C/users" -mindepth 2 -maxdepth 2 -type l -print0)
  cp "$VLRK_WINDOWS_BUILD/vlrksetup.exe" "$VLRK_WINDOWS_BUILD/vlrk-driver.exe" "$SETUP/"
  cd "$DRIVE_C"
}
fresh_prefix

# run_setup SCRIPT [INSTALLER-ARGUMENT...]: plays tests/wine/scripts/SCRIPT
# against vlrksetup.exe; STATUS, and the driver's transcript in
# $WORK/transcript, what the started product showed in $WORK/report.
# DRIVER_FLAGS adds flags (screenshots).
run_setup() {
  local script=$1; shift
  cp "$SCRIPTS/$script" "$SETUP/script.txt"
  rm -f "$SETUP/transcript.txt" "$SETUP/report.txt"
  STATUS=0
  # shellcheck disable=SC2086 # DRIVER_FLAGS holds several words
  timeout 300 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' --product-report 'C:\setup\report.txt' \
    ${DRIVER_FLAGS:-} 'C:\setup\vlrksetup.exe' "$@" >"$WORK/stdout" 2>"$WORK/stderr" || STATUS=$?
  local f
  for f in transcript report; do
    if [ -f "$SETUP/$f.txt" ]; then tr -d '\r' < "$SETUP/$f.txt" > "$WORK/$f"; else : > "$WORK/$f"; fi
  done
  LAST_SCRIPT=$script LAST_ARGS=("$@")
  expect_no_crash "$WORK/stderr"
}

# A Wine program that crashed (the installer, the product, or one of Wine's
# own that share the driver's standard error) fails the scenario by name; its
# backtrace is in the file.
expect_no_crash() {
  if grep -qE '^wine: Unhandled (page fault|exception|illegal instruction)' "$1"; then
    grep -E '^wine: Unhandled' "$1" >&2
    touch "$WORK/crashed" # seen at the end, also where this runs in a subshell
    fail "a Wine program crashed (backtrace in $(basename "$1"))"
  fi
}

expect_status() {
  [ "$STATUS" -eq "$1" ] || { cat "$WORK/stderr" >&2; fail "exit status $STATUS, expected $1"; }
}

# expect_transcript LINE...: the driver saw exactly these lines.
expect_transcript() {
  diff <(printf '%s\n' "$@") "$WORK/transcript" >&2 || fail "the driver's transcript differs"
}

# The five dialogs of an installation that goes through, in the order shown.
ALL_DIALOGS=(
  'dialog 200 "VLRK Install - Windows"'
  'dialog 210 "Viewlark License Agreement"'
  'dialog 240 "Viewlark Installation"'
  'dialog 220 "Viewlark Installation"'
  'dialog 230 "Installation Complete"'
)

# The same script under the emulated Windows, when the host build is there:
# the lines the driver can see (dialogs, message boxes, the started
# product) must be the ones the emulated Windows writes.
expect_same_as_emulated() {
  local host="${VLRK_HOST_BUILD:-}/vlrksetup"
  [ -x "$host" ] || { echo "note: no emulated vlrksetup, not compared" >&2; return 0; }
  local dir="$WORK/host"
  rm -rf "$dir"; mkdir -p "$dir/prefix/drive_c" "$dir/bin"
  cp "$host" "$dir/bin/"
  [ -f "$SETUP/vlrkopt.ini" ] && cp "$SETUP/vlrkopt.ini" "$dir/bin/"
  local status=0
  WIN16_PREFIX="$dir/prefix" WIN16_SCRIPT="$SCRIPTS/$LAST_SCRIPT" WIN16_TRANSCRIPT="$dir/transcript" \
    "$dir/bin/vlrksetup" "${LAST_ARGS[@]}" </dev/null >"$dir/stdout" 2>"$dir/stderr" || status=$?
  [ "$status" -eq "$STATUS" ] || { cat "$dir/stderr" >&2; fail "emulated exit status $status, Wine $STATUS"; }
  grep -E '^(dialog|message|winexec) ' "$dir/transcript" > "$dir/seen" || true
  diff "$dir/seen" "$WORK/transcript" >&2 || fail "the emulated Windows showed other windows"
}

# Whether vlrksetup.exe still runs in this scenario's prefix.
installer_running() {
  local pid
  for pid in $(pgrep -f 'vlrksetup\.exe' || true); do
    { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# The files the installer wrote: exactly the product's, byte for byte.
expect_product_in() {
  local dest=$1
  [ -d "$dest" ] || fail "nothing installed in $dest"
  diff -r --exclude=vlrk.opt "$PRODUCT" "$dest" >&2 || fail "installed files differ from the product"
}

# reg_defaults KEY...: "KEY<TAB>default value" for each key that exists,
# read back from the running Wine with one `wine reg query` per key.
reg_defaults() {
  local bat="$DRIVE_C/setup/query.bat" key
  : > "$bat"
  for key in "$@"; do
    printf '@echo KEY %s\r\n@reg query "%s" /ve\r\n' "$key" "$key" >> "$bat"
  done
  # cmd ends with the last query's status: a key that is not there is no failure.
  { wine cmd /c 'C:\setup\query.bat' 2>"$WORK/reg.stderr" || true; } | tr -d '\r' > "$WORK/reg.out"
  expect_no_crash "$WORK/reg.stderr"
  awk '
    /^KEY / { key = substr($0, 5); next }
    /^    \(Default\)/ { sub(/^    \(Default\)    REG_SZ    ?/, ""); print key "\t" $0 }' "$WORK/reg.out"
}

# reg_add ARGUMENT...: `wine reg add ARGUMENT... /f`, the scenario's set-up:
# asked again after the server settles, since a loaded machine can make
# Wine's first start in a fresh prefix fail before reg runs at all.
reg_add() {
  local try
  for try in 1 2 3; do
    wine reg add "$@" /f >/dev/null 2>&1 && return 0
    wineserver -w >/dev/null 2>&1 || true
  done
  fail "wine reg add $* failed three times"
}

# The subkeys of a key, one a line, sorted.
reg_subkeys() {
  local depth; depth=$(printf '%s' "$1" | tr -cd '\\' | wc -c)
  { wine reg query "$1" 2>/dev/null || true; } | tr -d '\r' |
    awk -F'\\' -v want=$((depth + 2)) '/^HKEY_/ && NF == want { print $NF }' | sort
}

# The Start Menu folder of a Program Manager group, as Wine's shell makes it.
group_folder() {
  local found
  found=$(find "$DRIVE_C/users" -path "*/Start Menu/Programs/$1" -type d 2>/dev/null | head -n 1)
  echo "$found"
}
