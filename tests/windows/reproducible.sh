#!/usr/bin/env bash
# Two clean Windows builds of the same sources, in two folders of different
# names, give the same bytes for every program that ships: no time stamp, no
# path of the machine that built them, nothing left to chance.
# Usage: reproducible.sh [HOST-BUILD]  (default: VLRK_HOST_BUILD; the host
# build's vlrkpack and sample product make the sample's installer).
set -euo pipefail
source_dir=${VLRK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
host=${1:-${VLRK_HOST_BUILD:-}}
[ -x "$host/vlrkpack" ] || { echo "reproducible: no host build with vlrkpack" >&2; exit 2; }
work=$(mktemp -d /tmp/vlrk-reproducible-XXXXXX)
trap 'rm -rf "$work"' EXIT

shipped=(bare/vlrksetup.exe vlrksetup.exe sample/VLRK.exe)
build() {
  cmake -S "$source_dir" -B "$1" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVLRK_HOST_BUILD="$host" -DVLRK_PAYLOAD= >/dev/null
  cmake --build "$1" -j"${JOBS:-4}" --target sample_installer >/dev/null
}
build "$work/one"
build "$work/second-build"
status=0
for file in "${shipped[@]}"; do
  if cmp -s "$work/one/$file" "$work/second-build/$file"; then
    echo "same: $file ($(stat -c %s "$work/one/$file") bytes, sha256 $(sha256sum < "$work/one/$file" | cut -c1-16))"
  else
    echo "DIFFERENT: $file: $(cmp -l "$work/one/$file" "$work/second-build/$file" | wc -l) bytes differ" >&2
    status=1
  fi
  # Neither folder's name may be in the file.
  for dir in "$work/one" "$work/second-build" "$source_dir"; do
    if grep -qaF "$dir" "$work/one/$file" "$work/second-build/$file"; then
      echo "PATH: $file holds $dir" >&2
      status=1
    fi
  done
done
exit "$status"
