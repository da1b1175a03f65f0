#!/usr/bin/env bash
# What ./run tells a newcomer: --help explains it without building or
# starting anything; the closing summary fits an 80-column terminal, each
# path whole on a line of its own however long, and says how to remove the
# demo machine; the Linux build's packages are the only ones ./run installs.
source "$(dirname "$0")/lib/common.bash"

help=$(bash "$VLRK_SOURCE_DIR/run" --help) || fail "./run --help failed"
for text in "Usage: ./run" "WIN16_PREFIX" "-noautorun" "-language=X" "English only" "build/release-build.log"; do
  grep -qF -- "$text" <<<"$help" || fail "./run --help does not say: $text"
done
[ "$(awk 'length > 80' <<<"$help" | wc -l)" -eq 0 ] || fail "./run --help is wider than 80 columns"

listing=$(bash "$VLRK_SOURCE_DIR/scripts/deps.sh" --dry-run build) || fail "deps.sh --dry-run build failed"
packages=${listing%%$'\n'*} # its first line: the group's packages
! grep -qE 'mingw|clang|gtest|tmux|wine' <<<"$packages" || fail "./run would install more than the build: $packages"

# An installation into a machine whose path is longer than the terminal is wide.
deep="$WORK/a-demo-machine-in-a-folder-whose-name-alone-is-wider-than-half-of-the-terminal"
export WIN16_PREFIX="$deep/vlrk-demo.Ab12Cd"
mkdir -p "$WIN16_PREFIX/drive_c"
touch "$WIN16_PREFIX/.run-started"
sleep 1 # what the installer writes is newer than the mark
run_installer "$VLRKSETUP" $'key Enter\nkey Enter\nclick 1\nkey Tab\nkey Enter\n' -noautorun
expect_status 0
bash "$VLRK_SOURCE_DIR/scripts/run-summary.sh" "$WIN16_PREFIX" "$WIN16_PREFIX/.run-started" 0 1 80 \
  > "$WORK/summary"
cat "$WORK/summary"

dest="$WIN16_PREFIX/drive_c/VLRK"
files=$(find "$PRODUCT" -type f | wc -l)
grep -qxF "  Files: $files installed in C:\\VLRK, that is" "$WORK/summary" || fail "no line for the files"
for alone in "$dest" "$WIN16_PREFIX/registry.reg" "$WIN16_PREFIX/progman/viewlark.grp" "rm -rf $WIN16_PREFIX"; do
  grep -qxF "    $alone" "$WORK/summary" || fail "not whole on a line of its own: $alone"
done
grep -qF 'Program Manager group "Viewlark", 7 items:' "$WORK/summary" || fail "no line for the group"
# Only the lines of those paths are wider than the terminal.
wide=$(awk 'length > 80' "$WORK/summary" | grep -vxF -e "    $dest" -e "    $WIN16_PREFIX/registry.reg" \
         -e "    $WIN16_PREFIX/progman/viewlark.grp" -e "    rm -rf $WIN16_PREFIX" || true)
[ -z "$wide" ] || fail "wider than 80 columns: $wide"
grep -qF 'HKEY_CLASSES_ROOT\Viewlark\installed' "$WORK/summary" || fail "the install log's key is not named"
grep -qxF 'Viewlark Setup ended with exit status 0: installed.' "$WORK/summary" || fail "the status is not read"

# Laid out for the terminal it is shown in: in a 60-column terminal no word
# breaks and only the paths' lines are wider (-J joins what the terminal wrapped).
if command -v tmux >/dev/null; then
  sock="$WORK/tmux.sock"
  tmux -S "$sock" -f /dev/null new-session -d -s summary -x 60 -y 50 \
    "bash '$VLRK_SOURCE_DIR/scripts/run-summary.sh' '$WIN16_PREFIX' '$WIN16_PREFIX/.run-started' 0 1; echo '[done]'; sleep 30"
  for ((i = 0; i < 100; i++)); do
    tmux -S "$sock" capture-pane -J -p -t summary > "$WORK/summary60"
    grep -qxF '[done]' "$WORK/summary60" && break
    sleep 0.1
  done
  tmux -S "$sock" kill-server
  grep -qxF '[done]' "$WORK/summary60" || { cat "$WORK/summary60" >&2; fail "the summary never ended in tmux"; }
  wide=$(awk 'length > 60' "$WORK/summary60" | grep -vxF -e "    $dest" -e "    $WIN16_PREFIX/registry.reg" \
           -e "    $WIN16_PREFIX/progman/viewlark.grp" -e "    rm -rf $WIN16_PREFIX" || true)
  [ -z "$wide" ] || { cat "$WORK/summary60" >&2; fail "wider than the 60-column terminal: $wide"; }
  grep -qF 'Program Manager group "Viewlark", 7 items:' "$WORK/summary60" || fail "a line broke at 60 columns"
fi

# A failed installation (a full disk: writes past a size limit come up
# short) leaves a partial one, and the summary says how to remove it.
fresh_prefix
touch "$WIN16_PREFIX/.run-started"
sleep 1
full_disk_installer "$WORK/full"
run_installer "$WORK/full" $'key Enter\nkey Enter\nclick 1\nok\n'
expect_status 2
bash "$VLRK_SOURCE_DIR/scripts/run-summary.sh" "$WIN16_PREFIX" "$WIN16_PREFIX/.run-started" 2 0 80 \
  > "$WORK/summary"
cat "$WORK/summary"
grep -qF 'exit status 2: the installation failed' "$WORK/summary" || fail "the failure is not read"
grep -qF 'A partial installation is on the machine' "$WORK/summary" || fail "the partial installation is not named"
grep -qxF '    C:\VLRK\VLRK.EXE . -u' "$WORK/summary" || fail "the uninstall command is not given whole"
echo ok
