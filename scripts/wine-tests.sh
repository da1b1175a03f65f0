#!/usr/bin/env bash
# The Windows build end to end under Wine: installs Wine when it can (apt-get
# and root or sudo), then runs the scenarios of tests/wine/ through the
# Windows build's ctest. Where Wine cannot be had it says so and skips.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
bash scripts/wine-deps.sh || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine-tests: SKIPPED: Wine is not installed and cannot be installed here" \
       "(it needs apt-get, and root or sudo)" >&2
  exit 0
fi
[ -x build/windows/vlrksetup.exe ] && [ -x build/windows/vlrk-driver.exe ] ||
  { echo "wine-tests: no Windows build; run scripts/windows-build.sh first" >&2; exit 1; }
ctest --test-dir build/windows --output-on-failure -j"${JOBS:-2}"
echo "wine-tests: screenshots in build/windows/screenshots/"
