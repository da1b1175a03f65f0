#!/usr/bin/env bash
# The README's packager road as written, with the Debian package that
# `cpack -G DEB` makes of the host build: unpacked, not installed (a test
# changes nothing outside its own folder), its vlrkpack and
# vlrkpack-wine-try used from a folder outside the checkout.
# `scripts/package.sh --test` walks the same road with the package
# installed by dpkg.
source "$(dirname "$0")/lib/common.bash"
source "$VLRK_SOURCE_DIR/tests/package/road.bash"
HOST=${VLRK_HOST_BUILD:?}

cpack --config "$HOST/CPackConfig.cmake" -G DEB -B "$WORK/deb" >"$WORK/cpack.out" 2>&1 ||
  { tail -n 20 "$WORK/cpack.out" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$WORK"/deb/vlrkpack_*.deb)
dpkg-deb -x "$deb" "$WORK/root"
for f in usr/bin/vlrkpack usr/bin/vlrkpack-wine-try usr/share/man/man1/vlrkpack.1.gz \
         usr/lib/vlrkpack/vlrksetup-bare usr/lib/vlrkpack/vlrk.res usr/lib/vlrkpack/vlrksetup.exe; do
  [ -f "$WORK/root/$f" ] || fail "the package lacks /$f"
done
cmp -s "$WORK/root/usr/lib/vlrkpack/vlrksetup.exe" "$VLRK_WINDOWS_BUILD/bare/vlrksetup.exe" ||
  fail "the package's vlrksetup.exe is not the Windows build's bare installer"
cmp -s "$WORK/root/usr/share/doc/vlrkpack/copyright" "$VLRK_SOURCE_DIR/THIRD-PARTY-NOTICES.txt" ||
  fail "the package's /usr/share/doc/vlrkpack/copyright is not THIRD-PARTY-NOTICES.txt"
walk_road "$VLRK_SOURCE_DIR/README.md" "$WORK/root" "$deb"
echo ok
