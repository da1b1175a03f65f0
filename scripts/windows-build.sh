#!/usr/bin/env bash
# Cross-compiles the bare vlrksetup.exe with mingw-w64 (build/windows/bare/),
# makes the sample's installer from it with the host build's vlrkpack
# (build/windows/vlrksetup.exe, with the sample product's Windows VLRK.EXE),
# and builds the driver of the Wine tests; checks what each program imports. Takes the host build folder (default: the first of build/test
# and build/release that holds the sample product).
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-}
if [ -z "$host" ]; then
  for candidate in build/test build/release; do
    if [ -x "$candidate/vlrkpack" ] && [ -d "$candidate/product" ]; then host=$candidate; break; fi
  done
fi
[ -n "$host" ] && [ -x "$host/vlrkpack" ] && [ -d "$host/product" ] ||
  { echo "windows-build: no host build with vlrkpack and the sample product; build the host first" >&2; exit 1; }
jobs=${JOBS:-$(nproc)}
# VLRK_PAYLOAD emptied: a payload named by an earlier configure would carry
# the POSIX VLRK.EXE.
cmake --preset windows -DVLRK_HOST_BUILD="$PWD/$host" -DVLRK_PAYLOAD= >/dev/null
cmake --build build/windows -j"$jobs"
echo "windows-build: $(stat -c %s build/windows/bare/vlrksetup.exe) bytes in build/windows/bare/vlrksetup.exe (bare)," \
     "$(stat -c %s build/windows/vlrksetup.exe) bytes in build/windows/vlrksetup.exe (the sample's)"
