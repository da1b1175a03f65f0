#!/usr/bin/env bash
# Copies the dialogs' pictures of the last Wine run (tests/wine/screenshots.sh)
# to docs/screenshots/, which the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/windows/screenshots ] || { echo "update-screenshots: run scripts/wine-tests.sh first" >&2; exit 1; }
mkdir -p docs/screenshots
cp build/windows/screenshots/*.png docs/screenshots/
ls -l docs/screenshots
