# Shared by the terminal tests: the installer in a real terminal (a private
# tmux server), keys and mouse clicks as a person gives them, the screen as
# text, and the screen against a dialog's template. Source after common.bash.

COLS=100
ROWS=32
TMUX_SOCKET="$WORK/tmux.sock"
ARTIFACTS="$VLRK_BUILD_DIR/artifacts/terminal"
LIB="$VLRK_SOURCE_DIR/tests/e2e/lib"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

t() { tmux -S "$TMUX_SOCKET" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
trap 'echo "FAIL: ${BASH_SOURCE[0]}:$LINENO: $BASH_COMMAND" >&2' ERR

# start_installer INSTALLER [ENV=VALUE...]: the installer in a fresh
# COLS x ROWS terminal; its process id lands in $WORK/pid, its exit status
# in $WORK/status.
start_installer() {
  local installer=$1; shift
  local term=tmux-256color
  infocmp "$term" >/dev/null 2>&1 || term=screen
  rm -f "$WORK/status" "$WORK/pid"
  {
    echo '#!/bin/sh'
    printf 'echo $$ > %q\n' "$WORK/pid"
    printf 'exec env TERM=%q WIN16_PREFIX=%q WIN16_TRANSCRIPT=%q' "$term" "$WIN16_PREFIX" "$WORK/transcript"
    for assignment in "$@"; do printf ' %q' "$assignment"; done
    printf ' %q\n' "$installer"
  } > "$WORK/installer.sh"
  {
    echo '#!/bin/sh'
    printf 'sh %q\n' "$WORK/installer.sh"
    printf 'echo $? > %q.part && mv %q.part %q\n' "$WORK/status" "$WORK/status" "$WORK/status"
  } > "$WORK/run.sh"
  t new-session -d -s vlrk -x "$COLS" -y "$ROWS" "sh $WORK/run.sh"
}

# Line drawing as ASCII: + - | for the frames, ^ v | # for a scroll bar.
ascii() { sed 's/[┌┐└┘]/+/g; s/─/-/g; s/│/|/g; s/▲/^/g; s/▼/v/g; s/░/|/g; s/█/#/g'; }

# The screen as text.
screen_text() { t capture-pane -p -t vlrk | ascii; }

# settle: until two captures a moment apart agree (a screen is drawn in
# more than one write); the screen is then in $WORK/screen.
settle() {
  for ((j = 0; j < 50; j++)); do
    sleep 0.05
    screen_text > "$WORK/screen.again" 2>/dev/null || true
    cmp -s "$WORK/screen" "$WORK/screen.again" && return 0
    mv "$WORK/screen.again" "$WORK/screen"
  done
}

# wait_for TEXT [SECONDS]: until the screen shows TEXT and stays put; the
# screen is then in $WORK/screen.
wait_for() {
  local text=$1 tries=$(( ${2:-30} * 10 ))
  for ((i = 0; i < tries; i++)); do
    screen_text > "$WORK/screen" 2>/dev/null || true
    if grep -qF -- "$text" "$WORK/screen"; then
      settle
      return 0
    fi
    [ -e "$WORK/status" ] && break
    sleep 0.1
  done
  cat "$WORK/screen" >&2
  fail "the screen never showed: $text"
}

# wait_screen FILE: until the screen is the one in FILE.
wait_screen() {
  for ((i = 0; i < 100; i++)); do
    screen_text > "$WORK/screen" 2>/dev/null || true
    cmp -s "$1" "$WORK/screen" && return 0
    sleep 0.1
  done
  diff "$1" "$WORK/screen" >&2 || true
  fail "the screen is not the one in $1"
}

# wait_gone TEXT: until the screen no longer shows TEXT.
wait_gone() {
  for ((i = 0; i < 300; i++)); do
    screen_text > "$WORK/screen" 2>/dev/null || true
    grep -qF -- "$1" "$WORK/screen" || { settle; return 0; }
    sleep 0.1
  done
  cat "$WORK/screen" >&2
  fail "the screen still shows: $1"
}

# wait_status: until the installer has ended (at most 30 s); sets STATUS.
wait_status() {
  for ((i = 0; i < 300; i++)); do
    [ -e "$WORK/status" ] && { STATUS=$(cat "$WORK/status"); return 0; }
    sleep 0.1
  done
  screen_text >&2 || true
  fail "the installer did not end"
}

# wait_stopped: until the installer's process (stop_before_write in its
# win16.ini) is stopped at its next breakpoint; let go on failure, so that
# it can end.
wait_stopped() {
  local state pid
  pid=$(cat "$WORK/pid")
  for ((i = 0; i < 600; i++)); do
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || echo gone)
    [ "$state" = T ] && return 0
    [ "$state" = gone ] && break
    sleep 0.1
  done
  kill -CONT "$pid" 2>/dev/null || true
  screen_text >&2 || true
  fail "the installer never stopped before its write (state: $state)"
}

keys() { t send-keys -t vlrk "$@"; }
type_text() { t send-keys -t vlrk -l -- "$1"; }

# position_of TEXT: "column row" of the first cell of the last TEXT on the
# screen (a button's label comes after the texts that name it).
position_of() {
  screen_text > "$WORK/screen"
  local at
  at=$(awk -v text="$1" '{ i = index($0, text); if (i) at = (i - 1) " " (NR - 1) } END { print at }' \
         "$WORK/screen")
  [ -n "$at" ] || fail "nothing to click: $1"
  echo "$at"
}

# mouse_report BUTTON COLUMN ROW press|release: a mouse report as the
# terminal sends it, in the encoding the installer asked it for (SGR after
# mode 1006, else X10); a terminal that was asked for none sends none.
mouse_report() {
  local button=$1 column=$2 row=$3 what=$4 flags
  flags=$(t display -p -t vlrk '#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag} #{mouse_sgr_flag}' 2>/dev/null) ||
    return 0 # the terminal is gone with the installer
  if [ "${flags% *}" = 000 ]; then
    [ "$what" = press ] || return 0 # the press ended the installer, which took reporting back
    fail "the installer did not ask the terminal for mouse reports"
  fi
  local bytes
  if [ "${flags#* }" = 1 ]; then
    bytes=$(printf '\033[<%d;%d;%d%s' "$button" $((column + 1)) $((row + 1)) \
              "$([ "$what" = press ] && echo M || echo m)" | od -An -tx1)
  else
    [ "$what" = press ] || button=3
    bytes="1b 5b 4d $(printf '%02x %02x %02x' $((32 + button)) $((33 + column)) $((33 + row)))"
  fi
  # shellcheck disable=SC2086 # one argument per byte
  t send-keys -t vlrk -H $bytes 2>/dev/null || true
}

# mouse_click COLUMN ROW: the press, and a moment later the release, as a
# finger gives them.
mouse_click() {
  mouse_report 0 "$1" "$2" press
  sleep 0.1
  mouse_report 0 "$1" "$2" release # the press may have ended the installer, and its terminal
}

# click TEXT: a mouse click on the first cell of the last TEXT on the screen.
click() {
  local at
  at=$(position_of "$1")
  mouse_click ${at% *} ${at#* }
}

# wheel TEXT up|down: a turn of the wheel over TEXT.
wheel() {
  local at button=64
  at=$(position_of "$1")
  [ "$2" = up ] || button=65
  mouse_report $button ${at% *} ${at#* } press
}

# keep NAME: the screen as an artifact, with its colours (NAME.ansi, for
# cat in a terminal) and as text (NAME.txt), from one capture.
keep() {
  mkdir -p "$ARTIFACTS"
  t capture-pane -e -p -t vlrk > "$ARTIFACTS/$1.ansi"
  sed 's/\x1b\[[0-9;]*m//g' "$ARTIFACTS/$1.ansi" | ascii > "$ARTIFACTS/$1.txt"
}

# check_template DIALOG CAPTURE [awk -v assignments...]: the capture shows the dialog's template.
check_template() {
  local dialog=$1 capture=$2; shift 2
  local args=()
  for assignment in "$@"; do args+=(-v "$assignment"); done
  awk -v n="$dialog" -f "$LIB/rc_dialog.awk" "$VLRK_SOURCE_DIR/resources/vlrk.rc" > "$WORK/template"
  [ -s "$WORK/template" ] || fail "no dialog $dialog in vlrk.rc"
  local differences
  differences=$(awk -F '\t' -v dialog="$dialog" -v cols="$COLS" -v rows="$ROWS" "${args[@]}" \
                    -f "$LIB/screen_check.awk" "$WORK/template" "$capture") ||
    { cat "$capture" >&2; fail "$differences"; }
}

# The done part of the progress bar, inverted, as a block: the text of an
# .ansi capture with every blank drawn in reverse or on black shown as █.
mark_inverted() {
  perl -CSD -ne '
    my ($dark, $reverse, $out) = (0, 0, "");
    while (/\G(?:\e\[([0-9;]*)m|(.))/gs) {
      if (defined $1) {
        for my $p (split /;/, $1 eq "" ? "0" : $1) {
          ($dark, $reverse) = (0, 0) if $p == 0;
          $dark = $p == 40 if ($p >= 40 && $p <= 49) || ($p >= 100 && $p <= 107);
          $reverse = 1 if $p == 7;
          $reverse = 0 if $p == 27;
        }
      } else {
        $out .= (($dark || $reverse) && $2 eq " ") ? "\x{2588}" : $2;
      }
    }
    print $out;' "$1"
}

# check_colours DIALOG CAPTURE.ansi [IDS]: the dialog's client area in the
# colours it asked for: grey wherever no control lies, white only in its
# fields and in the controls IDS (comma-separated) that paint themselves white.
check_colours() {
  local dialog=$1 capture=$2 ids=${3:-}
  awk -v n="$dialog" -f "$LIB/rc_dialog.awk" "$VLRK_SOURCE_DIR/resources/vlrk.rc" > "$WORK/template"
  local differences
  differences=$(perl -CSD "$LIB/colour_check.pl" ${ids:+"-white=$ids"} "$WORK/template" "$capture") ||
    fail "the colours of dialog $dialog in $capture: $(printf '%s\n' "$differences" | head -n 12)"
}
