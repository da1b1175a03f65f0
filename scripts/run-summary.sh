#!/usr/bin/env bash
# What ./run says when the installer has ended: where the files, the
# registration database and the Program Manager group went, laid out for a
# terminal COLUMNS wide (default: this terminal's width, or 80): the words
# wrap, and each path stands alone on a line of its own, whole, so that it
# can be copied however long it is.
#
#   scripts/run-summary.sh PREFIX STARTED STATUS DEMO [COLUMNS]
#
# PREFIX is the emulated machine, STARTED a file made just before the
# installer started (what is newer came from this run), STATUS the
# installer's exit status, DEMO 1 when PREFIX is a demo machine of ./run's.
set -euo pipefail
prefix=$1 started=$2 status=$3 demo=$4
columns=${5:-}
# Asked here, not inside $( ), where standard output is never the terminal
# (tput itself finds the terminal on standard error).
if [ -z "$columns" ] && [ -t 1 ]; then
  columns=$(tput cols 2>/dev/null || true)
fi
[ -n "$columns" ] || columns=80
[ "$columns" -ge 40 ] 2>/dev/null || columns=40

# say INDENT TEXT: the text wrapped at blanks to the width, every line indented.
say() {
  local pad
  pad=$(printf '%*s' "$1" '')
  printf '%s\n' "$2" | fold -s -w $((columns - $1)) | sed "s/ *\$//; s/^/$pad/"
}
# path PATH: a path on a line of its own, never wrapped.
path() { printf '    %s\n' "$1"; }

# "drive_c/APPS/VIEWLARK" as "C:\APPS\VIEWLARK".
dos_path() {
  local relative=${1#"$prefix"/drive_}
  local letter=${relative%%/*} rest=
  [ "$relative" != "$letter" ] && rest=${relative#*/}
  printf '%s:\\%s' "${letter^^}" "${rest//\//\\}"
}

echo
case $status in
0) meaning="installed" ;;
1) meaning="the installation was left before anything was installed" ;;
2) meaning="the installation failed (its message said why)" ;;
3) meaning="the emulated Windows stopped the installer (the line above says why)" ;;
*) meaning="" ;;
esac
say 0 "Viewlark Setup ended with exit status $status${meaning:+: $meaning}."
# The destination: the topmost folders that received files during the run.
destinations=$(find "$prefix" -path "$prefix/drive_*" -type f -newer "$started" -printf '%h\n' 2>/dev/null |
  sort -u | awk '{ for (i = 1; i <= n; i++) if (index($0, top[i] "/") == 1) next; top[++n] = $0; print }' || true)
if [ -n "$destinations" ]; then
  while IFS= read -r destination; do
    count=$(find "$destination" -type f -newer "$started" 2>/dev/null | wc -l || true)
    say 2 "Files: $count installed in $(dos_path "$destination"), that is"
    path "$destination"
  done <<<"$destinations"
else
  say 2 "Files: none installed."
fi
if [ "$prefix/registry.reg" -nt "$started" ]; then
  say 2 "Registration database (REGEDIT4; the install log is under HKEY_CLASSES_ROOT\\Viewlark\\installed):"
  path "$prefix/registry.reg"
else
  say 2 "Registration database: unchanged."
fi
groups=$(find "$prefix/progman" -maxdepth 1 -name '*.grp' -newer "$started" 2>/dev/null || true)
if [ -n "$groups" ]; then
  while IFS= read -r group; do
    say 2 "Program Manager group \"$(head -n 1 "$group")\", $(($(wc -l < "$group") - 1)) items:"
    path "$group"
  done <<<"$groups"
else
  say 2 "Program Manager group: none made."
fi
# A failed installation keeps what it wrote: the product's uninstaller
# reads the install log and removes it.
if [ "$status" = 2 ] && [ -n "$destinations" ]; then
  first=$(head -n 1 <<<"$destinations")
  uninstall="$(dos_path "$first")\\VLRK.EXE . -u"
  say 2 "A partial installation is on the machine: the files above and their records in the registration database. Viewlark's uninstaller removes it, the command line that the group's \"Uninstall Viewlark\" item starts:"
  path "$uninstall"
  progman="$(cd "$(dirname "$0")/.." && pwd)/build/release/vlrk-progman"
  if [ -x "$progman" ]; then
    say 2 "Start it on this machine with:"
    path "WIN16_PREFIX=$prefix $progman --run '$uninstall'"
  fi
fi
if [ "$demo" = 1 ]; then
  say 2 "The demo machine stays for you to look at; when you are done, remove it with:"
  path "rm -rf $prefix"
  say 2 "(every ./run makes a new one: rm -rf ${TMPDIR:-/tmp}/vlrk-demo.* removes them all)"
fi
