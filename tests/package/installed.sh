#!/usr/bin/env bash
# The Debian package installed for real: `dpkg -i` on this machine (as root
# or through sudo), the README's packager road with /usr/bin/vlrkpack from a
# folder outside the checkout, then `dpkg -r`. Run by
# `scripts/package.sh --test`, not by ./check: it changes the machine.
#
#   tests/package/installed.sh DEB
set -euo pipefail
deb=$(readlink -f "${1:?usage: tests/package/installed.sh DEB}")
VLRK_SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
export VLRK_SOURCE_DIR
export VLRK_WINDOWS_BUILD=${VLRK_WINDOWS_BUILD:-$VLRK_SOURCE_DIR/build/windows}
export VLRK_HOST_BUILD=${VLRK_HOST_BUILD:-$VLRK_SOURCE_DIR/build/release}
if [ -z "${VLRK_WINE_UNDER_XVFB:-}" ] && dpkg-query -W -f='${Status}' vlrkpack 2>/dev/null | grep -q 'install ok'; then
  echo "FAIL: vlrkpack is installed already; remove it first (dpkg -r vlrkpack)" >&2
  exit 1
fi
source "$VLRK_SOURCE_DIR/tests/wine/lib/common.bash"
source "$VLRK_SOURCE_DIR/tests/package/road.bash"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" dpkg -i "$deb" >/dev/null
trap 'status=$?; "${sudo[@]}" dpkg -r vlrkpack >/dev/null 2>&1 || true; (exit $status); cleanup' EXIT
[ "$(command -v vlrkpack)" = /usr/bin/vlrkpack ] || fail "dpkg -i left no /usr/bin/vlrkpack on the PATH"
man -w vlrkpack >/dev/null 2>&1 || fail "man finds no page for vlrkpack"
walk_road "$VLRK_SOURCE_DIR/README.md" "" "$deb"
echo "package: $deb installs, walks the README's road and is removed again"
