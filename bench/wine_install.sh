#!/usr/bin/env bash
# The Windows build under Wine against the Linux build, on the same product:
#
#   bench/wine_install.sh HOST_BUILD WINDOWS_BUILD [ROUNDS [BEFORE_HOST BEFORE_WINDOWS]]
#
# HOST_BUILD is a release build (vlrksetup, vlrkpack, bench_install_vs_tar);
# WINDOWS_BUILD holds bare/vlrksetup.exe and vlrk-driver.exe (scripts/
# windows-build.sh) and the Wine template prefix the Wine tests make. The
# mixed product of bench_install_vs_tar is packed into both installers; each
# round installs it once with each, the defaults answered, into a fresh
# prefix. Wine's own start (the driver waiting for its first window) is timed
# apart with a run that leaves at the first dialog, and all but the copy
# (the driver's walk through the dialogs, the group, the associations) with a
# run that installs a one-file product. Prints the least and the median of
# the rounds, and the installer's memory in one more installation.
#
# BEFORE_HOST and BEFORE_WINDOWS name another pair of builds (an older
# commit's) measured in the same rounds, interleaved, on the same product
# with the same driver: the figures of both, and the copy's time of one
# against the other's.
#
# The Win32 calls a file: one more installation of the mixed product, of a
# one-file and of a flat product (1,000 files in one folder) under Wine's
# relay trace (WINEDEBUG=+relay), counting the calls whose return address is
# in the installer's own image, in its own process: every call its code
# makes into a DLL, whatever the DLL forwards it to, and none that a DLL
# makes on its behalf. The C run-time's (msvcrt: malloc, memcpy) are counted
# apart. A file's share is the difference from the one-file product divided
# by the files more.
set -euo pipefail
HOST=$(cd "$1" && pwd)
export VLRK_WINDOWS_BUILD=$(cd "$2" && pwd)
ROUNDS=${3:-5}
BEFORE_HOST=${4:+$(cd "$4" && pwd)}
BEFORE_WINDOWS=${5:+$(cd "$5" && pwd)}
[ -z "$BEFORE_HOST" ] || [ -n "$BEFORE_WINDOWS" ] || { echo "usage: $0 HOST WINDOWS [ROUNDS [BEFORE_HOST BEFORE_WINDOWS]]" >&2; exit 2; }
export VLRK_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
source "$VLRK_SOURCE_DIR/tests/wine/lib/common.bash"
OBJDUMP=x86_64-w64-mingw32-objdump

PRODUCTS="$WORK/products"
"$HOST/bench_install_vs_tar" "$HOST" --make "$PRODUCTS" >/dev/null
# A product of one small file: the installation but for the copy, the
# driver's walk through the dialogs included (it waits for each dialog to
# stay idle a while before it acts).
mkdir -p "$WORK/one"
head -c 4096 "$HOST/vlrkpack" > "$WORK/one/VLRK.EXE"
"$HOST/vlrkpack" build "$WORK/one" --main VLRK.EXE -o "$WORK/one.vlp" >/dev/null
builds=(now)
declare -A host_of=([now]="$HOST") windows_of=([now]="$VLRK_WINDOWS_BUILD")
if [ -n "$BEFORE_HOST" ]; then
  builds=(before now)
  host_of[before]=$BEFORE_HOST windows_of[before]=$BEFORE_WINDOWS
fi
for b in "${builds[@]}"; do
  for product in "$PRODUCTS/mixed.vlp" "$WORK/one.vlp" "$PRODUCTS/flat1000.vlp"; do
    name=$(basename "$product" .vlp)
    "$HOST/vlrkpack" embed --installer "${windows_of[$b]}/bare/vlrksetup.exe" \
      --payload "$product" -o "$WORK/$b-$name.exe" >/dev/null
  done
  "$HOST/vlrkpack" embed --installer "${host_of[$b]}/vlrksetup" --payload "$PRODUCTS/mixed.vlp" \
    -o "$WORK/$b-mixed.setup" >/dev/null
done
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Escape\n' > "$WORK/install.script"
printf 'expect dialog 200\nclick 2\n' > "$WORK/leave.script"
printf 'expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\nexpect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n' > "$WORK/host.script"

now() { date +%s.%N; }
ms() { echo "($2 - $1) * 1000" | bc; }
# The installer's CPU time in ms (user and system, all its threads) while
# the driver DRIVER runs: its /proc/PID/stat sampled every 50 ms, the last
# sample kept (Wine starts it as no child of ours: no rusage reaches us).
installer_cpu() {
  local driver=$1 pid line t hz; hz=$(getconf CLK_TCK)
  declare -A last=()
  while kill -0 "$driver" 2>/dev/null; do
    for pid in $(pgrep -f 'mixed\.exe' || true); do
      line=$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline") || continue
      case $line in *vlrk-driver*) continue ;; esac
      t=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || continue
      [ -z "$t" ] || last[$pid]=$t
    done
    sleep 0.05
  done
  local total=0
  for t in "${last[@]}"; do total=$((total + t)); done
  echo $((total * 1000 / hz))
}
wine_run() { # SCRIPT INSTALLER: one run in a fresh prefix; its wall time and the installer's CPU, in ms
  fresh_prefix
  cp "$WORK/$2" "$SETUP/mixed.exe"
  cp "$WORK/$1" "$SETUP/script.txt"
  local start; start=$(now)
  timeout 600 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>&1 &
  local driver=$! cpu status=0
  cpu=$(installer_cpu "$driver")
  wait "$driver" || status=$?
  # Leaving at the first dialog ends with status 1 (nothing was written).
  [ "$status" -eq 0 ] || [ "$1" = leave.script ] || fail "the driver ended with status $status"
  echo "$(ms "$start" "$(now)") $cpu"
}
# The installer's memory during one more installation: its resident peak and
# the peak of what is private to it and backed by no file (the payload, when
# Wine maps the image from the file, is not). Sampled every 100 ms.
memory_run() { # INSTALLER
  fresh_prefix
  cp "$WORK/$1" "$SETUP/mixed.exe"
  cp "$WORK/install.script" "$SETUP/script.txt"
  timeout 600 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>&1 &
  local driver=$! rss=0 anonymous=0 pid line
  while kill -0 "$driver" 2>/dev/null; do
    for pid in $(pgrep -f 'mixed\.exe' || true); do
      line=$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline") || continue
      case $line in *vlrk-driver*) continue ;; esac
      read -r r a < <(awk '/^Rss:/ { r = $2 } /^Anonymous:/ { a = $2 } END { print r + 0, a + 0 }' \
        "/proc/$pid/smaps_rollup" 2>/dev/null || true) || continue
      ((r > rss)) && rss=$r
      ((a > anonymous)) && anonymous=$a
    done
    sleep 0.1
  done
  wait "$driver" || true
  echo "$rss $anonymous"
}
host_run() { # INSTALLER: its wall time and CPU (user and system, all threads), in ms
  rm -rf "$WORK/host"; mkdir -p "$WORK/host/drive_c"
  local start cpu; start=$(now)
  cpu=$( { TIMEFORMAT='%U %S'; time WIN16_PREFIX="$WORK/host" WIN16_SCRIPT="$WORK/host.script" \
    "$WORK/$1" -noautorun </dev/null >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.0f", ($1 + $2) * 1000 }')
  echo "$(ms "$start" "$(now)") $cpu"
}
# calls_run INSTALLER: one installation under the relay trace; prints a line
# "COUNT DLL.FUNCTION THREAD" for each function the installer's code called
# (THREAD: main, or worker for any other thread of its process). The trace
# is limited to the installer's imports (RelayFromInclude) and leaves none
# out (the prefix's RelayExclude and RelayFromExclude removed); the return
# address then keeps the calls of the installer's own code.
calls_run() {
  fresh_prefix
  cp "$WORK/$1" "$SETUP/mixed.exe"
  cp "$WORK/install.script" "$SETUP/script.txt"
  local key='HKCU\Software\Wine\Debug' value
  wine reg add "$key" /v RelayFromInclude /t REG_SZ /d mixed.exe /f >/dev/null 2>&1
  for value in RelayFromExclude RelayExclude; do
    wine reg delete "$key" /v "$value" /f >/dev/null 2>&1 || true
  done
  wineserver -w
  WINEDEBUG=+pid,+relay,+loaddll timeout 1800 wine 'C:\setup\vlrk-driver.exe' --script 'C:\setup\script.txt' \
    --transcript 'C:\setup\transcript.txt' 'C:\setup\mixed.exe' -noautorun >/dev/null 2>"$WORK/relay" || true
  local size; size=$("$OBJDUMP" -p "$WORK/$1" | awk '$1 == "SizeOfImage" { print $2 }')
  awk -v size="$size" '
    function hex(s,   i, n, c) {
      n = 0
      for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", tolower(substr(s, i, 1)))
        if (c == 0) break
        n = n * 16 + c - 1
      }
      return n
    }
    BEGIN { span = hex(size) }
    pid == "" && index($0, ":trace:loaddll:") && index($0, "\\mixed.exe\" at ") {
      split($0, f, ":"); pid = f[1]; main = f[2]; base = hex($(NF - 1)); next
    }
    pid != "" && substr($0, 1, 5) == pid ":" && (at = index($0, ":Call ")) {
      if (!match($0, / ret=[0-9a-f]+$/)) next
      ret = hex(substr($0, RSTART + 5))
      if (ret < base || ret >= base + span) next
      name = substr($0, at + 6); name = substr(name, 1, index(name, "(") - 1)
      count[name " " (substr($0, 6, 4) == main ? "main" : "worker")]++
    }
    END {
      # No start of the installer in the trace: counting nothing would read as no calls.
      if (pid == "") { print "the relay trace shows no start of the installer" > "/dev/stderr"; exit 1 }
      for (k in count) print count[k], k
    }' "$WORK/relay"
  rm -f "$WORK/relay"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -n | head -n 1; }

for b in "${builds[@]}"; do
  for f in wine start walk linux; do : > "$WORK/$b.$f"; : > "$WORK/$b.$f.cpu"; done
done
# run_into NAME COMMAND...: the wall time to $WORK/NAME, the CPU to NAME.cpu.
run_into() {
  local name=$1 wall cpu; shift
  "$@" > "$WORK/last"
  read -r wall cpu < "$WORK/last"
  echo "$wall" >> "$WORK/$name"; echo "$cpu" >> "$WORK/$name.cpu"
}
for ((round = 0; round < ROUNDS; round++)); do
  # The builds' order turns from round to round.
  order=("${builds[@]}")
  ((round % 2)) && order=($(printf '%s\n' "${builds[@]}" | tac))
  for b in "${order[@]}"; do
    run_into "$b.wine" wine_run install.script "$b-mixed.exe"
    [ "$(find "$DRIVE_C/VLRK" -type f | wc -l)" -eq "$(find "$PRODUCTS/mixed" -type f | wc -l)" ] ||
      fail "the Windows build ($b) did not install every file"
    run_into "$b.start" wine_run leave.script "$b-mixed.exe"
    run_into "$b.walk" wine_run install.script "$b-one.exe"
    run_into "$b.linux" host_run "$b-mixed.setup"
  done
done
files=$(find "$PRODUCTS/mixed" -type f | wc -l)
flat_files=$(find "$PRODUCTS/flat1000" -type f | wc -l)
echo "mixed product: $files files, $(du -sm --apparent-size "$PRODUCTS/mixed" | cut -f1) MB; $ROUNDS rounds, interleaved; least / median; load average $(cut -d' ' -f1-3 /proc/loadavg)"
ratio() { # WINE START LINUX
  printf '%.2f whole, %.2f without Wine'"'"'s start' "$(echo "$1 / $3" | bc -l)" "$(echo "($1 - $2) / $3" | bc -l)"
}
declare -A copy_min copy_median copy_cpu
for b in "${builds[@]}"; do
  [ ${#builds[@]} -eq 1 ] || echo "== $b: ${windows_of[$b]} (Linux: ${host_of[$b]})"
  read -r peak_rss peak_anonymous < <(memory_run "$b-mixed.exe")
  # The machine is shared: the least of the rounds is the cost with the
  # least disturbance, the median what a run usually takes.
  wine_ms=$(median < "$WORK/$b.wine"); start_ms=$(median < "$WORK/$b.start"); linux_ms=$(median < "$WORK/$b.linux")
  wine_min=$(least < "$WORK/$b.wine"); start_min=$(least < "$WORK/$b.start"); linux_min=$(least < "$WORK/$b.linux")
  walk_ms=$(median < "$WORK/$b.walk"); walk_min=$(least < "$WORK/$b.walk")
  copy_min[$b]=$(echo "$wine_min - $walk_min" | bc); copy_median[$b]=$(echo "$wine_ms - $walk_ms" | bc)
  printf 'Windows build under Wine:  %8.0f / %8.0f ms (Wine and the driver starting, to the first dialog: %.0f / %.0f ms)\n' \
    "$wine_min" "$wine_ms" "$start_min" "$start_ms"
  printf 'Linux build:               %8.0f / %8.0f ms\n' "$linux_min" "$linux_ms"
  echo "ratio Wine / Linux, least: $(ratio "$wine_min" "$start_min" "$linux_min"); median: $(ratio "$wine_ms" "$start_ms" "$linux_ms")"
  printf 'all but the copy under Wine (a one-file product): %.0f / %.0f ms; the copy alone under Wine: %.0f / %.0f ms, %.2f / %.2f times the Linux build'"'"'s installation\n' \
    "$walk_min" "$walk_ms" "${copy_min[$b]}" "${copy_median[$b]}" \
    "$(echo "${copy_min[$b]} / $linux_min" | bc -l)" "$(echo "${copy_median[$b]} / $linux_ms" | bc -l)"
  # CPU does not wait for the machine's other work as wall time does.
  copy_cpu[$b]=$(echo "$(median < "$WORK/$b.wine.cpu") - $(median < "$WORK/$b.walk.cpu")" | bc)
  linux_cpu=$(median < "$WORK/$b.linux.cpu")
  printf 'CPU (user and system, medians): the installer under Wine %.0f ms, with the one-file product %.0f ms, so the copy %.0f ms; the Linux build'"'"'s installation %.0f ms; the copy under Wine / the Linux installation: %.2f\n' \
    "$(median < "$WORK/$b.wine.cpu")" "$(median < "$WORK/$b.walk.cpu")" "${copy_cpu[$b]}" "$linux_cpu" \
    "$(echo "${copy_cpu[$b]} / $linux_cpu" | bc -l)"
  printf 'the installer under Wine, at its peak: %.1f MB resident, %.1f MB private and backed by no file\n' \
    "$(echo "$peak_rss / 1024" | bc -l)" "$(echo "$peak_anonymous / 1024" | bc -l)"

  for name in mixed one flat1000; do calls_run "$b-$name.exe" > "$WORK/$b.calls.$name"; done
  # calls_per_file PRODUCT FILES [FILTER]: the calls a file, the C run-time's
  # left out (or only the thread FILTER's).
  calls_per_file() {
    awk -v files="$2" -v thread="${3:-}" -v one="$WORK/$b.calls.one" '
      function take(count, name, t, sign) {
        if (name ~ /^msvcrt\./ || (thread != "" && t != thread)) return
        total += sign * count
      }
      BEGIN { while ((getline line < one) > 0) { split(line, f, " "); take(f[1], f[2], f[3], -1) } }
      { take($1, $2, $3, 1) }
      END { printf "%.2f", total / (files - 1) }' "$WORK/$b.calls.$1"
  }
  crt_per_file() {
    awk -v files="$2" -v one="$WORK/$b.calls.one" '
      BEGIN { while ((getline line < one) > 0) { split(line, f, " "); if (f[2] ~ /^msvcrt\./) total -= f[1] } }
      $2 ~ /^msvcrt\./ { total += $1 }
      END { printf "%.2f", total / (files - 1) }' "$WORK/$b.calls.$1"
  }
  echo "Win32 calls a file (relay trace, the installer's own calls): mixed $(calls_per_file mixed "$files")" \
       "($(calls_per_file mixed "$files" worker) of them on the inflating thread)," \
       "flat 1,000 $(calls_per_file flat1000 "$flat_files"); the C run-time's apart: mixed $(crt_per_file mixed "$files"), flat $(crt_per_file flat1000 "$flat_files")"
  for name in mixed flat1000; do
    n=$files; [ "$name" = flat1000 ] && n=$flat_files
    echo "  a file on $name, by function (0.05 or more): $(awk -v files="$n" -v one="$WORK/$b.calls.one" '
      BEGIN { while ((getline line < one) > 0) { split(line, f, " "); c[f[2]] -= f[1] } }
      $2 !~ /^msvcrt\./ { c[$2] += $1 }
      END { for (k in c) if (c[k] / (files - 1) >= 0.05) printf "%.2f %s\n", c[k] / (files - 1), k }' \
      "$WORK/$b.calls.$name" | sort -rn | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }')"
  done
done
if [ ${#builds[@]} -eq 2 ]; then
  printf 'the copy alone under Wine, now / before: %.2f least, %.2f median\n' \
    "$(echo "${copy_min[now]} / ${copy_min[before]}" | bc -l)" "$(echo "${copy_median[now]} / ${copy_median[before]}" | bc -l)"
  printf 'the copy'"'"'s CPU under Wine, now / before: %.2f (medians)\n' "$(echo "${copy_cpu[now]} / ${copy_cpu[before]}" | bc -l)"
fi
