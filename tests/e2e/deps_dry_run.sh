#!/usr/bin/env bash
# The dry runs of the package scripts on a machine that lacks everything:
# `scripts/deps.sh --dry-run` lists every package that ./check installs,
# Wine's included, and neither it nor `scripts/wine-deps.sh --dry-run` runs
# apt-get or sudo; the README's table of what ./run and ./check take names
# every package of both.
source "$(dirname "$0")/lib/common.bash"
fake="$WORK/bin"
mkdir -p "$fake"
# dpkg-query knows no package; apt-get and sudo say that they were run.
printf '#!/bin/sh\nexit 1\n' > "$fake/dpkg-query"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/ran"\nexit 1\n' "$tool" "$WORK" > "$fake/$tool"
done
chmod +x "$fake"/*
PATH="$fake:$PATH" bash "$VLRK_SOURCE_DIR/scripts/deps.sh" --dry-run > "$WORK/all" || fail "deps.sh --dry-run failed"
PATH="$fake:$PATH" bash "$VLRK_SOURCE_DIR/scripts/wine-deps.sh" --dry-run > "$WORK/wine" ||
  fail "wine-deps.sh --dry-run failed"
[ ! -e "$WORK/ran" ] || fail "a dry run ran: $(cat "$WORK/ran")"
cat "$WORK/all"
# Every package either script would install, as each one's lists name them.
wine_packages=$(sed -n '1s/^wine-deps: //p' "$WORK/wine")
[ -n "$wine_packages" ] || fail "wine-deps.sh --dry-run lists no packages"
for p in $wine_packages wine64 osslsigncode cmake libgtest-dev g++-mingw-w64-x86-64-win32 clang; do
  grep -q "would install here: .*\b$p\b" "$WORK/all" || fail "deps.sh --dry-run does not list $p"
done
# The README's table of what ./run and ./check take names them all.
row=$(grep '^| Packages |' "$VLRK_SOURCE_DIR/README.md") || fail "the README has no row of packages"
for p in $(sed -n '1s/^deps ([^)]*): //p' "$WORK/all") $wine_packages; do
  grep -q "[\` ]$p[\` ]" <<<"$row" || fail "the README's table of packages leaves out $p"
done
echo ok
