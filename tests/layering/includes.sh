#!/usr/bin/env bash
# The layering of docs/architecture.md, checked on every source file of the
# tree (.c .cpp .h .inc .rc outside build folders): what each folder may
# include. Prints every include that breaks a rule, and every source file in
# a folder that has no rule, and fails when there is one.
#   the installer (startup/ wizard/ payload/ shell/ settings/ fs/): of ours,
#     platform/win16.h, resources/resource.h, the installer's own headers and
#     the two formats it shares (formats/ansi_case.h, the case rule, and
#     formats/windows_names.h, the name rule); of the system, the C library,
#     zlib, isa-l's inflate and the compiler's SSE2 and AVX2 intrinsics, no
#     operating-system header;
#   the uninstaller (uninstall/): the same, with its own headers in place of
#     the installer's;
#   platform/win16.h: nothing of ours; of the system, the C library;
#   the other headers of platform/ (shared by both platforms): nothing of
#     ours; of the system, the C++ library;
#   platform/dos/ and platform/strings/: of ours, platform/win16.h and their
#     own headers;
#   platform/emulated/ (the emulated Windows): platform/win16.h, the headers of
#     platform/, platform/dos/, platform/strings/ and formats/, and its own;
#   platform/win32/ (real Windows): the same with its own in place of
#     platform/emulated/'s, and <windows.h>; a file includes <windows.h> or
#     platform/win16.h but never both (the two declare the same names with
#     other types: the bridge files speak Win32, the rest Win16);
#   formats/: of ours, its own headers; of the system, the C++ library only,
#     and the C library only in the two headers the installer includes;
#   tools/vlrkpack/: formats/, payload/archive.h and its own headers;
#   tools/wine-driver/: formats/ and its own headers;
#   resources/: its own files, by their bare names as windres reads them;
#   tools/progman/ (vlrk-progman): the emulated Windows' headers and its own;
#   sample/ (the product): its own headers, and the uninstaller it carries
#     (uninstall/) with the emulated machine that runs it
#     (platform/emulated/machine.h) or platform/win16.h, the byte writer (formats/little_endian.h);
#     nothing of the installer's.
# Tests and what only tests use (*_test.cpp, *_fixture.h, tests/, fuzz/,
# bench/) drive a platform and may include anything; nothing else may
# include a test fixture or a file of tests/.
set -uo pipefail
cd "${1:-${VLRK_SOURCE_DIR:-$(dirname "$0")/../..}}" || exit 2

installer='startup|wizard|payload|shell|settings|fs'
name='[A-Za-z0-9_]+'
c_library='c(assert|ctype|errno|limits|stdarg|stddef|stdint|stdio|stdlib|string)'
cpp_library='[a-z_]+'
# The formats the installer shares with the machine and vlrkpack: the case
# rule and the name rule, header-only and held to the C library.
installer_formats='formats/(ansi_case|windows_names)\.h'
platform_shared="platform/win16\.h|platform/$name\.h|platform/(dos|strings)/$name\.h|formats/$name\.h"
broken=0

# check WHAT OURS SYSTEM FILE: each "..." include of FILE must match OURS and
# each <...> include SYSTEM (extended regular expressions over the name
# between the quotes or brackets). Test fixtures and tests/ are refused
# whatever OURS says.
check() {
  local what=$1 ours=$2 system=$3 file=$4 line name written
  while IFS= read -r line; do
    name=${line#*include}
    name=${name#"${name%%[!$' \t']*}"}
    written=${name%%[$' \t']*}
    case $name in
      \"*)
        name=${name#\"}
        name=${name%%\"*}
        if [[ $name =~ (^|/)tests/|_fixture\.h$ ]]; then
          echo "$file: $what may not include the test fixture $written" >&2
          broken=1
          continue
        fi
        [[ $name =~ ^($ours)$ ]] && continue
        ;;
      \<*)
        name=${name#<}
        name=${name%%>*}
        [[ $name =~ ^($system)$ ]] && continue
        ;;
      *) continue ;;
    esac
    echo "$file: $what may not include $written" >&2
    broken=1
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
}

# one_side FILE: FILE includes <windows.h> or platform/win16.h, not both.
one_side() {
  local includes='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
  if grep -Eq "$includes<windows\.h>" "$1" && grep -Eq "$includes\"platform/win16\.h\"" "$1"; then
    echo "$1: a platform/win32/ file includes <windows.h> or platform/win16.h, not both" >&2
    broken=1
  fi
}

no_rule() {
  echo "$1: no layering rule for its folder (add one here and in docs/architecture.md)" >&2
  broken=1
}

while IFS= read -r file; do
  file=${file#./}
  case $file in
    *_test.cpp | *_fixture.h | tests/* | fuzz/* | bench/*) ;;
    startup/* | wizard/* | payload/* | shell/* | settings/* | fs/*)
      check "the installer" \
        "platform/win16\.h|resources/resource\.h|($installer)/$name\.(h|inc)|$installer_formats" \
        "$c_library|zlib\.h|isa-l/igzip_lib\.h|emmintrin\.h|immintrin\.h" "$file" ;;
    uninstall/*)
      check "the uninstaller" "platform/win16\.h|resources/resource\.h|uninstall/$name\.(h|inc)" \
        "$c_library" "$file" ;;
    platform/win16.h) check "platform/win16.h" "" "$c_library" "$file" ;;
    platform/dos/*)
      check "platform/dos/" "platform/win16\.h|platform/dos/$name\.h" "$cpp_library" "$file" ;;
    platform/strings/*)
      check "platform/strings/" "platform/win16\.h|platform/strings/$name\.h" "$cpp_library" "$file" ;;
    platform/emulated/*)
      check "platform/emulated/" "$platform_shared|platform/emulated/($name/)?$name\.h" ".+" "$file" ;;
    platform/win32/*)
      check "platform/win32/" "$platform_shared|platform/win32/$name\.h" ".+" "$file"
      one_side "$file" ;;
    platform/*/*) no_rule "$file" ;;
    platform/*) check "platform/'s shared headers" "" "$cpp_library" "$file" ;;
    formats/ansi_case.h | formats/windows_names.h)
      check "a format the installer includes" "$installer_formats" "$c_library" "$file" ;;
    formats/*) check "formats/" "formats/$name\.h" "$cpp_library" "$file" ;;
    tools/vlrkpack/*)
      check "tools/vlrkpack/" \
        "formats/$name\.h|payload/archive\.h|tools/vlrkpack/$name\.h" \
        ".+" "$file" ;;
    tools/wine-driver/*)
      check "tools/wine-driver/" "formats/$name\.h|tools/wine-driver/$name\.h" ".+" "$file" ;;
    resources/*) check "resources/" "$name\.(h|rc)" "$name\.h" "$file" ;;
    sample/*)
      check "sample/" "sample/($name/)?$name\.h|uninstall/$name\.h|platform/win16\.h|platform/emulated/machine\.h|formats/little_endian\.h" ".+" \
        "$file" ;;
    tools/progman/*)
      check "tools/progman/" "platform/emulated/($name/)?$name\.h|tools/progman/$name\.h" ".+" "$file" ;;
    *) no_rule "$file" ;;
  esac
done < <(find . -type d \( -name 'build*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
  -o -name '*.inc' -o -name '*.rc' \) -print | sort)

[ "$broken" -eq 0 ] && echo "includes: every folder keeps to its rule"
exit "$broken"
