#!/usr/bin/env bash
# Cross-compiles vlrksetup.exe with mingw-w64, carrying the payload that the
# host build made, so nothing host-only creeps into the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
payload=$(ls build/test/sample.vlp build/release/sample.vlp 2>/dev/null | head -n 1 || true)
[ -n "$payload" ] || { echo "windows-build: no sample payload; build the host first" >&2; exit 1; }
cmake --preset windows -DVLRK_PAYLOAD="$PWD/$payload" >/dev/null
cmake --build build/windows -j"$(nproc)"
echo "windows-build: $(ls -l build/windows/vlrksetup.exe | awk '{print $5}') bytes in build/windows/vlrksetup.exe"
