#!/usr/bin/env bash
# The layering of docs/architecture.md, checked on every source file: what
# each layer may include. Prints every include that breaks a rule and fails
# when there is one.
#   the installer (startup/ wizard/ payload/ shell/ settings/ fs/): of ours,
#     platform/win16.h, resources/resource.h and the installer's own headers;
#     of the system, the C library, zlib and the compiler's SSE2 intrinsics,
#     no operating-system header;
#   platform/dos/: of ours, platform/win16.h and its own headers;
#   formats/: of ours, its own headers; of the system, the C++ library only.
# Tests and their fixtures (*_test.cpp, *_fixture.h) drive a platform and
# are not held to their folder's rule.
set -uo pipefail
cd "${1:-${VLRK_SOURCE_DIR:-$(dirname "$0")/../..}}" || exit 2

installer='startup|wizard|payload|shell|settings|fs'
broken=0

# check WHAT OURS_ALLOWED SYSTEM_ALLOWED FILE...: each "..." include must
# match OURS_ALLOWED and each <...> include SYSTEM_ALLOWED (extended regular
# expressions over the name between the quotes or brackets).
check() {
  local what=$1 ours=$2 system=$3 file line name written
  shift 3
  for file in "$@"; do
    case $file in *_test.cpp | *_fixture.h) continue ;; esac
    [ -f "$file" ] || continue
    while IFS= read -r line; do
      name=${line#*include}
      name=${name#"${name%%[!$' \t']*}"}
      written=${name%%[$' \t']*}
      case $name in
        \"*) name=${name#\"}; name=${name%%\"*}; [[ $name =~ ^($ours)$ ]] && continue ;;
        \<*) name=${name#<}; name=${name%%>*}; [[ $name =~ ^($system)$ ]] && continue ;;
        *) continue ;;
      esac
      echo "$file: $what may not include $written" >&2
      broken=1
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
  done
}

shopt -s nullglob
check "the installer" "platform/win16\.h|resources/resource\.h|($installer)/[A-Za-z0-9_]+\.(h|inc)" \
  "c(assert|ctype|errno|limits|stdarg|stddef|stdint|stdio|stdlib|string)|zlib\.h|emmintrin\.h" \
  startup/* wizard/* payload/* shell/* settings/* fs/*
check "platform/dos/" "platform/win16\.h|platform/dos/[A-Za-z0-9_]+\.h" "[a-z_]+" platform/dos/*
check "formats/" "formats/[A-Za-z0-9_]+\.h" "[a-z_]+" formats/*

[ "$broken" -eq 0 ] && echo "includes: every layer keeps to its rule"
exit "$broken"
