#!/usr/bin/env bash
# Installs Wine and what its headless runs need (an X server for the shell's
# Program Manager service and the screenshots, xdotool for real key presses),
# and the packager's signing tools that the scenarios use (openssl,
# osslsigncode). Exits 0 when Wine is ready, 2 when it is missing and cannot
# be installed here (no apt, or neither root nor sudo).
#
#   scripts/wine-deps.sh [--dry-run]
#
# --dry-run lists the packages and which of them this machine lacks, and
# installs nothing.
set -uo pipefail
packages=(wine64 wine xvfb xauth xdotool imagemagick fonts-wine fonts-liberation openssl osslsigncode)
dry_run=0
case "${1:-}" in
  --dry-run) dry_run=1 ;;
  "") ;;
  *) echo "usage: scripts/wine-deps.sh [--dry-run]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$dry_run" -eq 1 ]; then
  echo "wine-deps: ${packages[*]}"
  echo "wine-deps: would install here: ${missing[*]:-nothing}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0
command -v apt-get >/dev/null || { echo "wine-deps: no apt-get" >&2; exit 2; }
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "wine-deps: neither root nor sudo" >&2
  exit 2
fi
echo "wine-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || { echo "wine-deps: apt-get update failed" >&2; exit 2; }
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
  { echo "wine-deps: apt-get install failed" >&2; exit 2; }
