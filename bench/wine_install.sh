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
# apart with a run that leaves at the first dialog, and all but the copy
# (the driver's walk through the dialogs, the group, the associations) with a
# run that installs a one-file product. Prints the
# least and the median of the rounds, and the installer's memory in one more
# installation.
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
# A product of one small file: the installation but for the copy, the
# driver's walk through the dialogs included (it waits for each dialog to
# stay idle a while before it acts).
mkdir -p "$WORK/one"
head -c 4096 "$HOST/vlrkpack" > "$WORK/one/VLRK.EXE"
"$HOST/vlrkpack" build "$WORK/one" --main VLRK.EXE -o "$WORK/one.vlp" >/dev/null
"$HOST/vlrkpack" embed --installer "$VLRK_WINDOWS_BUILD/bare/vlrksetup.exe" \
  --payload "$WORK/one.vlp" -o "$WORK/one.exe" >/dev/null
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Escape\n' > "$WORK/install.script"
printf 'expect dialog 200\nclick 2\n' > "$WORK/leave.script"
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n' > "$WORK/host.script"

now() { date +%s.%N; }
ms() { echo "($2 - $1) * 1000" | bc; }
wine_run() { # SCRIPT [INSTALLER]: one run in a fresh prefix, its wall time in ms
  fresh_prefix
  cp "$WORK/${2:-mixed.exe}" "$SETUP/mixed.exe"
  cp "$WORK/$1" "$SETUP/script.txt"
  local start; start=$(now)
  # Leaving at the first dialog ends with status 1 (nothing was written).
  timeout 600 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>&1 ||
    [ "$1" = leave.script ]
  ms "$start" "$(now)"
}
# The installer's memory during one more installation: its resident peak and
# the peak of what is private to it and backed by no file (the payload, when
# Wine maps the image from the file, is not). Sampled every 100 ms.
memory_run() {
  fresh_prefix
  cp "$WORK/mixed.exe" "$SETUP/mixed.exe"
  cp "$WORK/install.script" "$SETUP/script.txt"
  timeout 600 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>&1 &
  local driver=$! rss=0 anonymous=0 pid line
  while kill -0 "$driver" 2>/dev/null; do
    for pid in $(pgrep -f 'mixed\.exe' || true); do
      line=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null) || continue
      case $line in *vlrk-driver*) continue ;; esac
      read -r r a < <(awk '/^Rss:/ { r = $2 } /^Anonymous:/ { a = $2 } END { print r + 0, a + 0 }' \
        "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
      ((r > rss)) && rss=$r
      ((a > anonymous)) && anonymous=$a
    done
    sleep 0.1
  done
  wait "$driver" || true
  echo "$rss $anonymous"
}
host_run() {
  rm -rf "$WORK/host"; mkdir -p "$WORK/host/drive_c"
  local start; start=$(now)
  WIN16_PREFIX="$WORK/host" WIN16_SCRIPT="$WORK/host.script" "$PRODUCTS/mixed.setup" -noautorun \
    </dev/null >/dev/null 2>&1
  ms "$start" "$(now)"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -n | head -n 1; }

: > "$WORK/wine" ; : > "$WORK/start" ; : > "$WORK/walk" ; : > "$WORK/linux"
for ((round = 0; round < ROUNDS; round++)); do
  wine_run install.script >> "$WORK/wine"
  [ "$(find "$DRIVE_C/VLRK" -type f | wc -l)" -eq "$(find "$PRODUCTS/mixed" -type f | wc -l)" ] ||
    fail "the Windows build did not install every file"
  wine_run leave.script >> "$WORK/start"
  wine_run install.script one.exe >> "$WORK/walk"
  host_run >> "$WORK/linux"
done
read -r peak_rss peak_anonymous < <(memory_run)
# The machine is shared: the least of the rounds is the cost with the least
# disturbance, the median what a run usually takes.
wine_ms=$(median < "$WORK/wine"); start_ms=$(median < "$WORK/start"); linux_ms=$(median < "$WORK/linux")
wine_min=$(least < "$WORK/wine"); start_min=$(least < "$WORK/start"); linux_min=$(least < "$WORK/linux")
walk_ms=$(median < "$WORK/walk"); walk_min=$(least < "$WORK/walk")
files=$(find "$PRODUCTS/mixed" -type f | wc -l)
echo "mixed product: $files files, $(du -sm --apparent-size "$PRODUCTS/mixed" | cut -f1) MB; $ROUNDS rounds, interleaved; least / median"
printf 'Windows build under Wine:  %8.0f / %8.0f ms (Wine and the driver starting, to the first dialog: %.0f / %.0f ms)\n' \
  "$wine_min" "$wine_ms" "$start_min" "$start_ms"
printf 'Linux build:               %8.0f / %8.0f ms\n' "$linux_min" "$linux_ms"
ratio() { # WINE START LINUX
  printf '%.2f whole, %.2f without Wine'"'"'s start' "$(echo "$1 / $3" | bc -l)" "$(echo "($1 - $2) / $3" | bc -l)"
}
echo "ratio Wine / Linux, least: $(ratio "$wine_min" "$start_min" "$linux_min"); median: $(ratio "$wine_ms" "$start_ms" "$linux_ms")"
printf 'all but the copy under Wine (a one-file product): %.0f / %.0f ms; the copy alone under Wine / the Linux build: %.2f least, %.2f median\n' \
  "$walk_min" "$walk_ms" "$(echo "($wine_min - $walk_min) / $linux_min" | bc -l)" \
  "$(echo "($wine_ms - $walk_ms) / $linux_ms" | bc -l)"
printf 'the installer under Wine, at its peak: %.1f MB resident, %.1f MB private and backed by no file\n' \
  "$(echo "$peak_rss / 1024" | bc -l)" "$(echo "$peak_anonymous / 1024" | bc -l)"
