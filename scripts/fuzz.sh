#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each one for a bounded time, all at
# once, from its committed seed corpus in fuzz/corpus/<target>/. Exits
# non-zero when a target crashes or breaks one of its invariants; the input
# that did it is kept in build/fuzz/findings/<target>/, and
#   build/fuzz/fuzz/<target> build/fuzz/findings/<target>/crash-...
# runs it again.
#
# VLRK_FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${VLRK_FUZZ_SECONDS:-20}
jobs=$(nproc)
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_targets

findings=build/fuzz/findings
rm -rf "$findings"
mkdir -p "$findings"
# Every target builds its emulated machine under here; libFuzzer ends a run
# without the exit handlers that would remove it.
# tmpfs when there is one: the registry syncs every change.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/vlrk-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

declare -A max_len=([payload_fuzz]=65536 [options_fuzz]=40000 [paths_fuzz]=600
  [registry_fuzz]=8192 [progman_fuzz]=4096 [group_file_fuzz]=4096
  [resources_fuzz]=65536 [script_fuzz]=4096 [personality_fuzz]=4096 [pe_image_fuzz]=65536
  [vlrkpack_list_fuzz]=65536 [vlrk_options_fuzz]=4096)
# Every target the build makes (one for each fuzz/*_fuzz.cpp) is run.
targets=()
for source in fuzz/*_fuzz.cpp; do
  name=${source##*/}
  targets+=("${name%.cpp}")
done
pids=()
for target in "${targets[@]}"; do
  work="$findings/$target.corpus"
  mkdir -p "$work" "$findings/$target"
  VLRK_FUZZ_SCRATCH="$scratch" build/fuzz/fuzz/$target \
    -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$target/" "$work" "fuzz/corpus/$target" \
    >"$findings/$target.log" 2>&1 &
  pids+=("$!")
done

status=0
i=0
for target in "${targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o '^Done [0-9]* runs' "$findings/$target.log" | tail -1 || true)
    echo "fuzz: $target: ${runs:-done}, nothing found"
  else
    status=1
    echo "fuzz: $target FAILED; the input is in $findings/$target/" >&2
    grep -E 'invariant broken|ERROR:|SUMMARY:|^#[0-9]+ 0x' "$findings/$target.log" | head -30 >&2 || true
  fi
  i=$((i + 1))
done
exit $status
