#!/usr/bin/env bash
# Makes the Debian package of vlrkpack for packagers,
# build/package/vlrkpack_1.0.0_amd64.deb: the release build (build/release,
# as ./run makes it), the bare Windows installer of the mingw-w64
# cross-build (scripts/windows-build.sh), then `cpack -G DEB`. The package
# holds vlrkpack, its man page, vlrkpack-wine-try, its copyright file (the
# third-party notices), and the bare Linux and Windows installers that
# `vlrkpack embed --target` takes.
#
#   scripts/package.sh           makes the package
#   scripts/package.sh --test    and tests it: dpkg -i on this machine (root
#                                or sudo), the packager's road of the README
#                                from a folder outside the checkout, dpkg -r
set -euo pipefail
cd "$(dirname "$0")/.."
test_it=0
case "${1:-}" in
  --test) test_it=1 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--test]" >&2; exit 2 ;;
esac
bash scripts/deps.sh build windows
jobs=${JOBS:-$(nproc)}
cmake --preset release -DVLRK_WINDOWS_INSTALLER="$PWD/build/windows/bare/vlrksetup.exe" >/dev/null
cmake --build build/release -j"$jobs" >/dev/null
JOBS=$jobs bash scripts/windows-build.sh build/release >/dev/null
rm -rf build/package
cpack --config build/release/CPackConfig.cmake -G DEB -B build/package >/dev/null
deb=$(ls build/package/vlrkpack_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q '/usr/lib/vlrkpack/vlrksetup.exe$' <<<"$contents" ||
  { echo "package: $deb lacks the bare Windows installer" >&2; exit 1; }
grep -q '/usr/share/doc/vlrkpack/copyright$' <<<"$contents" ||
  { echo "package: $deb lacks its copyright file with the third-party notices" >&2; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"
[ "$test_it" -eq 1 ] || exit 0
exec bash tests/package/installed.sh "$PWD/$deb"
