#!/usr/bin/env bash
# Cross-builds Debian's own source of isa-l (source package libisal, the
# version of the installed libisal-dev where there is one) with mingw-w64 and
# nasm into a static library for the Windows build:
#
#   scripts/isal-mingw.sh OUT
#
# OUT (a folder inside a build folder; the Windows build's configure passes
# build/windows/isal) gets include/isa-l/*.h and lib/libisal.a. Only the
# inflate and its CRCs are built (isa-l's own Makefile.unx, arch=mingw), with
# no patch of ours. The source comes through apt-get source, from the
# archives this machine's apt already uses, with a list of its own in OUT:
# the machine's apt configuration is not changed. Exits 0 when the library is
# there, 2 when it cannot be had here (the Windows build then inflates with
# zlib and says so).
set -uo pipefail
out=${1:?usage: scripts/isal-mingw.sh OUT}
mkdir -p "$out" && out=$(cd "$out" && pwd)
say() { echo "isal-mingw: $*" >&2; }
[ -f "$out/lib/libisal.a" ] && [ -f "$out/include/isa-l/igzip_lib.h" ] && exit 0
for tool in x86_64-w64-mingw32-gcc x86_64-w64-mingw32-ar nasm make apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { say "no $tool (scripts/deps.sh windows installs it)"; exit 2; }
done

work="$out/work"
rm -rf "$work" && mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
# The machine's binary archives, as source archives.
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && sed -E 's/^Types:.*/Types: deb-src/' "$file" > "$work/parts/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && sed -nE 's/^deb[[:space:]]+/deb-src /p' "$file" >> "$work/sources.list"
done
touch "$work/sources.list"
apt=(apt-get -qq -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >/dev/null 2>&1 || { say "apt-get update of the source archives failed"; exit 2; }
version=$(dpkg-query -W -f='${Version}' libisal-dev 2>/dev/null || true)
(cd "$work/src" && "${apt[@]}" source "libisal${version:+=$version}" >/dev/null 2>&1) ||
  { say "apt-get source libisal${version:+=$version} failed"; exit 2; }
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libisal-*' | head -n 1)
[ -n "$source_dir" ] || { say "no libisal source unpacked"; exit 2; }

# DEBUG= : no debug records (the installer is stripped; none would ship).
if ! make -C "$source_dir" -f Makefile.unx -j"${JOBS:-4}" arch=mingw AS=nasm DEBUG= DEBUG_nasm= \
       units=igzip lib > "$work/make.log" 2>&1; then
  tail -n 20 "$work/make.log" >&2
  say "the mingw build of $(basename "$source_dir") failed (log: $work/make.log)"
  exit 2
fi
mkdir -p "$out/include/isa-l" "$out/lib"
cp "$source_dir"/include/*.h "$out/include/isa-l/"
cp "$source_dir/bin/isa-l.a" "$out/lib/libisal.a"
echo "$(basename "$source_dir")${version:+ ($version)}" > "$out/source"
rm -rf "$work"
say "built $(cat "$out/source") for mingw into $out"
