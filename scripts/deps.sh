#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Viewlark
# Setup, with apt-get (as root, or through sudo).
#
#   scripts/deps.sh [--dry-run] [GROUP...]
#
# GROUP is one of: build (the Linux build that ./run makes), test (the unit
# and terminal tests), windows (the mingw-w64 cross-build, and nasm and
# dpkg-source for the isa-l it builds from Debian's source), fuzz (clang and
# its libFuzzer); none names them all, as ./check needs. Wine and what its
# scenarios need come from scripts/wine-deps.sh. --dry-run lists the
# packages that would be installed and installs nothing; without a group it
# lists Wine's too (scripts/wine-deps.sh --dry-run), every package that
# ./check installs.
set -euo pipefail
declare -A groups=(
  [build]="cmake g++ make zlib1g-dev libisal-dev libncurses-dev"
  [test]="libgtest-dev tmux"
  [windows]="binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev nasm dpkg-dev"
  [fuzz]="clang libclang-rt-14-dev"
)
order=(build test windows fuzz)

dry_run=0
if [ "${1:-}" = --dry-run ]; then
  dry_run=1
  shift
fi
all=0
[ $# -eq 0 ] && all=1 && set -- "${order[@]}"
packages=()
for group in "$@"; do
  [ -n "${groups[$group]:-}" ] || { echo "deps: no group $group (${order[*]})" >&2; exit 2; }
  read -r -a more <<<"${groups[$group]}"
  packages+=("${more[@]}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$dry_run" -eq 1 ]; then
  echo "deps ($*): ${packages[*]}"
  echo "deps: would install here: ${missing[*]:-nothing}"
  [ "$all" -eq 0 ] || exec bash "$(dirname "$0")/wine-deps.sh" --dry-run
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
