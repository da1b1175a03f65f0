#!/usr/bin/env bash
# The Windows build under Wine against the Linux build, on the same product:
#
#   bench/wine_install.sh HOST_BUILD WINDOWS_BUILD [ROUNDS]
#
# HOST_BUILD is a release build (vlrksetup, vlrkpack, bench_install_vs_tar);
# WINDOWS_BUILD holds bare/vlrksetup.exe and vlrk-driver.exe (scripts/
# windows-build.sh) and the Wine template prefix the Wine tests make. The
# mixed product of bench_install_vs_tar is packed into both installers; each
# round installs it once with each, the defaults answered, into a fresh
# prefix. Wine's own start (the driver waiting for its first window) is timed
# apart with a run that leaves at the first dialog.
set -euo pipefail
HOST=$(cd "$1" && pwd)
export VLRK_WINDOWS_BUILD=$(cd "$2" && pwd)
ROUNDS=${3:-5}
export VLRK_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
source "$VLRK_SOURCE_DIR/tests/wine/lib/common.bash"

PRODUCTS="$WORK/products"
"$HOST/bench_install_vs_tar" "$HOST" --make "$PRODUCTS" >/dev/null
"$HOST/vlrkpack" embed --installer "$VLRK_WINDOWS_BUILD/bare/vlrksetup.exe" \
  --payload "$PRODUCTS/mixed.vlp" -o "$WORK/mixed.exe" >/dev/null
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Escape\n' > "$WORK/install.script"
printf 'expect dialog 200\nclick 2\n' > "$WORK/leave.script"
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n' > "$WORK/host.script"

now() { date +%s.%N; }
ms() { echo "($2 - $1) * 1000" | bc; }
wine_run() { # SCRIPT: one run in a fresh prefix, its wall time in ms
  fresh_prefix
  cp "$WORK/mixed.exe" "$SETUP/mixed.exe"
  cp "$WORK/$1" "$SETUP/script.txt"
  local start; start=$(now)
  timeout 600 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>&1
  ms "$start" "$(now)"
}
host_run() {
  rm -rf "$WORK/host"; mkdir -p "$WORK/host/drive_c"
  local start; start=$(now)
  WIN16_PREFIX="$WORK/host" WIN16_SCRIPT="$WORK/host.script" "$PRODUCTS/mixed.setup" -noautorun \
    </dev/null >/dev/null 2>&1
  ms "$start" "$(now)"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$WORK/wine" ; : > "$WORK/start" ; : > "$WORK/linux"
for ((round = 0; round < ROUNDS; round++)); do
  wine_run install.script >> "$WORK/wine"
  [ "$(find "$DRIVE_C/VLRK" -type f | wc -l)" -eq "$(find "$PRODUCTS/mixed" -type f | wc -l)" ] ||
    fail "the Windows build did not install every file"
  wine_run leave.script >> "$WORK/start"
  host_run >> "$WORK/linux"
done
wine_ms=$(median < "$WORK/wine"); start_ms=$(median < "$WORK/start"); linux_ms=$(median < "$WORK/linux")
files=$(find "$PRODUCTS/mixed" -type f | wc -l)
echo "mixed product: $files files, $(du -sm --apparent-size "$PRODUCTS/mixed" | cut -f1) MB; median of $ROUNDS rounds, interleaved"
printf 'Windows build under Wine:  %8.0f ms (Wine and the driver starting, to the first dialog: %.0f ms)\n' "$wine_ms" "$start_ms"
printf 'Linux build:               %8.0f ms\n' "$linux_ms"
printf 'ratio Wine / Linux: %.2f whole, %.2f without Wine'"'"'s start\n' \
  "$(echo "$wine_ms / $linux_ms" | bc -l)" "$(echo "($wine_ms - $start_ms) / $linux_ms" | bc -l)"
