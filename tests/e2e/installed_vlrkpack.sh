#!/usr/bin/env bash
# vlrkpack as `cmake --install` puts it, used from a folder outside the
# checkout and the build: `embed --target linux` finds the bare Linux
# installer and its dialogs beside it, with no --installer, and the
# installer it makes installs the sample byte for byte; the man page and
# the third-party notices are there, and help exits 0.
source "$(dirname "$0")/lib/common.bash"
cmake --install "$VLRK_BUILD_DIR" --prefix "$WORK/inst" >"$WORK/install.out" 2>&1 ||
  { cat "$WORK/install.out" >&2; fail "cmake --install failed"; }
for f in bin/vlrkpack bin/vlrkpack-wine-try share/man/man1/vlrkpack.1.gz \
         lib/vlrkpack/vlrksetup-bare lib/vlrkpack/vlrk.res; do
  [ -f "$WORK/inst/$f" ] || fail "cmake --install put no $f"
done
gzip -t "$WORK/inst/share/man/man1/vlrkpack.1.gz" || fail "the man page is no gzip file"
# The notices of the code of others that the programs contain or link (the
# Debian package is made of these same rules): the copyright file, and what
# `vlrkpack notices` prints, are THIRD-PARTY-NOTICES.txt whole.
NOTICES="$VLRK_SOURCE_DIR/THIRD-PARTY-NOTICES.txt"
cmp -s "$NOTICES" "$WORK/inst/share/doc/vlrkpack/copyright" ||
  fail "cmake --install put no share/doc/vlrkpack/copyright with the third-party notices"
"$WORK/inst/bin/vlrkpack" notices > "$WORK/notices.out" 2>&1 || true
cmp -s "$NOTICES" "$WORK/notices.out" ||
  { head -n 5 "$WORK/notices.out" >&2; fail "vlrkpack notices does not print the third-party notices"; }

mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"
PACK="$WORK/inst/bin/vlrkpack"
"$PACK" embed --help > help.out || fail "embed --help exited $?"
grep -q -- '--target linux' help.out || fail "embed --help names no --target"
"$PACK" build "$PRODUCT" --main VLRK.EXE -o product.vlp >/dev/null
"$PACK" embed --target linux --payload product.vlp -o setup >/dev/null
run_installer ./setup "$(cat "$VLRK_SOURCE_DIR/tests/wine/scripts/install_all.script")"
expect_status 0
diff -r --exclude=vlrk.opt "$PRODUCT" "$WIN16_PREFIX/drive_c/VLRK" >&2 ||
  fail "the installer made by the installed vlrkpack did not install the product byte for byte"
echo ok
