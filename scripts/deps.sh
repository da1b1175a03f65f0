#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Viewlark Setup.
set -euo pipefail
packages=(cmake g++ make zlib1g-dev libgtest-dev libncurses-dev tmux
          binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
