#!/usr/bin/env bash
# Tries a Windows installer under Wine as its user would meet it, without
# touching any Wine prefix of yours:
#
#   wine-try.sh INSTALLER [ARGUMENT...]
#
# A fresh prefix, copied from one booted once (kept in
# ${XDG_CACHE_HOME:-~/.cache}/vlrk-wine-try/template), gets the installer in
# C:\setup and starts it there with the arguments; the prefix stays for a
# look when it ends, and the last lines say where, how to look inside and how
# to remove it. Exits with the installer's status.
#
# VLRK_WINE_TEMPLATE names a booted prefix to copy instead. With
# VLRK_WINE_DRIVER (vlrk-driver.exe of the Windows build) and
# VLRK_WINE_SCRIPT (an action script), the driver plays the script against
# the installer instead of a person: the project's tests do that.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine-try.sh INSTALLER [ARGUMENT...]" >&2; exit 2; }
installer=$1
shift
[ -f "$installer" ] || { echo "wine-try: $installer: no such file" >&2; exit 2; }
command -v wine >/dev/null ||
  { echo "wine-try: Wine is not installed (apt-get install wine64 wine)" >&2; exit 2; }
driver=${VLRK_WINE_DRIVER:-}
if [ -z "$driver" ] && [ -z "${DISPLAY:-}" ]; then
  echo "wine-try: no display (DISPLAY is not set): start it in a desktop session, or over ssh -X" >&2
  exit 2
fi
export WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
# No Mono or Gecko downloads, and no menu entries on the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"

template=${VLRK_WINE_TEMPLATE:-${XDG_CACHE_HOME:-$HOME/.cache}/vlrk-wine-try/template}
if [ ! -f "$template/system.reg" ]; then
  echo "wine-try: booting a Wine prefix once, to copy for every try: $template" >&2
  mkdir -p "$(dirname "$template")"
  rm -rf "$template.new"
  WINEPREFIX="$template.new" wineboot --init >/dev/null 2>&1
  WINEPREFIX="$template.new" wineserver -w
  mv "$template.new" "$template"
fi

prefix=$(mktemp -d /tmp/vlrk-wine-try.XXXXXX)
cp -a "$template/." "$prefix/"
rm -f "$prefix/.vlrk-ready"
mkdir -p "$prefix/drive_c/setup"
name=$(basename "$installer")
cp "$installer" "$prefix/drive_c/setup/$name"
export WINEPREFIX=$prefix
cd "$prefix/drive_c"
status=0
if [ -n "$driver" ]; then
  cp "$driver" "$prefix/drive_c/setup/vlrk-driver.exe"
  cp "${VLRK_WINE_SCRIPT:?VLRK_WINE_DRIVER needs VLRK_WINE_SCRIPT}" "$prefix/drive_c/setup/script.txt"
  wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' "C:\\setup\\$name" "$@" || status=$?
else
  wine "C:\\setup\\$name" "$@" || status=$?
fi
wineserver -w 2>/dev/null || true
cat >&2 <<END
wine-try: $name ended with exit status $status.
  The prefix stays for a look: $prefix (drive C: is $prefix/drive_c)
  Look inside:  WINEPREFIX=$prefix wine explorer   (or wine regedit)
  Remove it:    rm -rf $prefix
END
exit "$status"
