#!/usr/bin/env bash
# The layering check against includes planted where they break a rule, and
# beside them the includes each folder may make: every plant must fail the
# check (naming its file), every allowed include pass it. Each case is a tree
# of one file in a scratch folder; "\n" in a case starts another line.
set -uo pipefail
check=$(cd "$(dirname "$0")" && pwd)/includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# verdict  file  include line
cases=(
  'fails platform/emulated/paths.cpp #include "startup/setup.h"'
  'fails tools/vlrkpack/list.cpp #include "startup/setup.h"'
  'fails wizard/path.cpp #include "wizard/wizard_fixture.h"'
  'fails wizard/path.cpp #include "tests/unit/machine_fixture.h"'
  'fails uninstall/files.cpp #include "shell/log.h"'
  'fails uninstall/files.cpp #include <unistd.h>'
  'fails platform/win32/dde_bridge.cpp #include "platform/emulated/machine.h"'
  'fails platform/emulated/kernel.cpp #include "platform/win32/bridge.h"'
  'fails platform/win32/bridge.cpp #include <windows.h>\n#include "platform/win16.h"'
  'fails platform/win32/dde_win32.cpp #include "platform/win16.h"\n  #  include <windows.h>'
  'fails platform/emulated/user/dialog.cpp #include "wizard/path.h"'
  'fails platform/dos/dos.cpp #include "formats/res_image.h"'
  'fails platform/ansi_case.h #include "platform/win16.h"'
  'fails platform/win16.h #include <string>'
  'fails formats/script.cpp #include <unistd.h>'
  'fails formats/script.cpp #include "platform/win16.h"'
  'fails tools/wine-driver/main.cpp #include "payload/archive.h"'
  'fails sample/vlrk/main.cpp #include "payload/archive.h"'
  'fails shell/log.cpp #include <windows.h>'
  'fails newfolder/thing.cpp #include <cstdio>'
  'fails payload/copy.cpp #include "formats/script.h"'
  'fails formats/windows_names.h #include <string>'
  'fails formats/ansi_case.h #include "formats/script.h"'
  'passes wizard/path.cpp #include "startup/setup.h"'
  'passes payload/payload.cpp #include <zlib.h>'
  'passes uninstall/files.cpp #include "uninstall/steps.h"'
  'passes uninstall/files.cpp #include "platform/win16.h"'
  'passes platform/emulated/user/dialog.cpp #include "platform/emulated/user/controls.h"'
  'passes platform/emulated/paths.cpp #include "formats/ansi_case.h"'
  'passes payload/archive.h #include "formats/windows_names.h"'
  'passes formats/windows_names.h #include "formats/ansi_case.h"'
  'passes platform/emulated/paths.cpp #include "platform/ansi_case.h"'
  'passes platform/win32/bridge.cpp #include "platform/dos/dos.h"'
  'passes platform/win32/bridge.cpp #include <windows.h>\n#include "platform/dos/dos.h"'
  'passes platform/win32/dde_win32.cpp #include "platform/win16.h"'
  'passes tools/vlrkpack/list.cpp #include "payload/archive.h"'
  'passes tools/vlrkpack/embed.cpp #include "formats/installer_mark.h"'
  'passes wizard/wizard_test.cpp #include "wizard/wizard_fixture.h"'
  'passes fuzz/x_fuzz.cpp #include "tests/unit/dialogs.h"'
  'passes resources/vlrk.rc #include "resource.h"'
  'passes sample/vlrk/main.cpp #include "uninstall/uninstall.h"'
  'passes sample/vlrk/main.cpp #include "sample/vlrk/options.h"'
)

failed=0
n=0
for entry in "${cases[@]}"; do
  read -r verdict file include <<<"$entry"
  n=$((n + 1))
  tree=$scratch/$n
  mkdir -p "$tree/$(dirname "$file")"
  printf '%b\n' "$include" >"$tree/$file" # \n: a file of more lines
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$verdict" = fails ] && { [ "$status" -eq 0 ] || [[ $out != *"$file"* ]]; }; then
    echo "not refused: $include in $file" >&2
    failed=1
  elif [ "$verdict" = passes ] && [ "$status" -ne 0 ]; then
    echo "refused: $include in $file: $out" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "plants: every plant refused, every allowed include kept"
exit "$failed"
