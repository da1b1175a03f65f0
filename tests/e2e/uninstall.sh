#!/usr/bin/env bash
# The group's "Uninstall Viewlark", opened as Program Manager opens it (the
# program, then ". -u" as one argument): on a machine with classes, a group
# and a program of its own, installing with every format and uninstalling
# gives back that machine, registry and drive; what the user made and what
# another program took since stays. An installation killed halfway goes the
# same way. A second run finds nothing to remove and changes nothing.
source "$(dirname "$0")/lib/common.bash"

PROGMAN="$VLRK_BUILD_DIR/vlrk-progman"
INSTALL=$'expect dialog 200\nkey Enter\nexpect dialog 210\nkey Enter\n'
INSTALL+=$'expect dialog 240\nexpect checked 103\nexpect checked 112\nclick 1\nexpect dialog 230\nkey Escape\n'
YES=$'expect message Remove Viewlark from C:\\VLRK\nkey Enter\nexpect message has been removed\nok\n'

seed() {
  fresh_prefix
  printf 'REGEDIT4\r\n\r\n' > "$WIN16_PREFIX/registry.reg"
  printf '[HKEY_CLASSES_ROOT\\%s]\r\n@="%s"\r\n\r\n' \
    .jpg jpegfile jpegfile 'JPEG Image' 'jpegfile\shell\open\command' 'C:\\PAINT\\PAINT.EXE %1' \
    .bmp Paint.Picture Paint.Picture 'Paintbrush Picture' \
    'Paint.Picture\shell\open\command' 'C:\\PAINT\\PAINT.EXE %1' >> "$WIN16_PREFIX/registry.reg"
  mkdir -p "$WIN16_PREFIX/drive_c/PAINT" "$WIN16_PREFIX/progman"
  printf 'a paint program\r\n' > "$WIN16_PREFIX/drive_c/PAINT/PAINT.EXE"
  { printf 'Accessories\n'
    printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' 'C:\PAINT\PAINT.EXE' Paint '' ''
  } > "$WIN16_PREFIX/progman/accessories.grp"
}

# The registry as sorted key/value lines, every key with the keys above it
# (a file may leave those out) and in one case (Windows compares them so);
# the drive and the groups as files by content.
registry_pairs() {
  registry | awk '
    /^\[-/ { print "a deletion is left in the file: " $0; next }
    /^\[/ {
      key = toupper(substr($0, 2, length($0) - 2))
      path = key
      while (path != "") { print path; if (!sub(/\\[^\\]*$/, "", path)) path = "" }
      next
    }
    /^@=/ { print key " " $0 }' | sort -u
}
machine_state() {
  registry_pairs
  (cd "$WIN16_PREFIX" && find drive_c progman -type d | sort &&
     find drive_c progman -type f -exec sha1sum {} + | sort -k2)
}
expect_machine() {
  machine_state > "$WORK/now"
  diff "$1" "$WORK/now" >&2 || fail "the machine differs: $2"
}

# uninstall SCRIPT [ARGUMENTS]: the group's item, or C:\VLRK\VLRK.EXE . -u
# ARGUMENTS opened from Program Manager's File, Run.
uninstall() {
  if [ $# -eq 1 ]; then
    run_installer "$PROGMAN" "$1" Viewlark 'Uninstall Viewlark'
  else
    run_installer "$PROGMAN" "$1" --run "C:\\VLRK\\VLRK.EXE . -u $2"
  fi
}

# Every format, then the group's item: the seeded machine again, with the
# one message that tells what went.
seed
machine_state > "$WORK/seeded"
run_installer "$VLRKSETUP" "$INSTALL"
expect_status 0
expect_reg .jpg '"Viewlark"'
uninstall "$YES"
expect_status 0
expect_line 'message "Uninstall Viewlark" "Viewlark has been removed from C:\\VLRK.\n\nRemoved: 103 files and the folder; 10 file associations (2 given back to the program that had them before); 7 Program Manager items and the group \"Viewlark\"."'
expect_machine "$WORK/seeded" "after the uninstall"
expect_reg .jpg '"jpegfile"'

# Run again: not installed, nothing changes, a status that says so.
uninstall $'expect message not installed\nok\n'
expect_status 2
expect_machine "$WORK/seeded" "after a second uninstall"

# A file and an item of the user's stay, and so do C:\VLRK and the group; .gif
# taken by another program keeps it. "No" first changes nothing.
seed
run_installer "$VLRKSETUP" "$INSTALL"
printf 'my notes\r\n' > "$WIN16_PREFIX/drive_c/VLRK/NOTES.TXT"
printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' 'C:\VLRK\NOTES.TXT' 'My Notes' '' '' \
  >> "$WIN16_PREFIX/progman/viewlark.grp"
printf '[HKEY_CLASSES_ROOT\\.gif]\r\n@="giffile"\r\n\r\n' >> "$WIN16_PREFIX/registry.reg"
"$PROGMAN" >/dev/null # a machine that starts writes its registry anew, the change in place
machine_state > "$WORK/installed"
uninstall $'expect message Remove Viewlark\nkey Tab\nkey Enter\n'
expect_status 1
expect_machine "$WORK/installed" "after No"
uninstall "${YES%ok$'\n'}"$'expect message NOTES.TXT\nok\n'
expect_status 0
expect_line 'message "Uninstall Viewlark" "Viewlark has been removed from C:\\VLRK.\n\nRemoved: 103 files; 9 file associations (2 given back to the program that had them before); 7 Program Manager items.\n\nKept:\n1 file Viewlark did not install, in C:\\VLRK: NOTES.TXT\n.gif, which another program has taken since\nthe group \"Viewlark\", which holds items that are not Viewlark'"'"'s"'
[ "$(cat "$WIN16_PREFIX/drive_c/VLRK/NOTES.TXT")" = $'my notes\r' ] || fail "the user's file went"
[ "$(ls "$WIN16_PREFIX/drive_c/VLRK")" = NOTES.TXT ] || fail "more than the user's file stayed"
{ printf 'Viewlark\n'; printf '%s\t%s\t%s\t%s\t\t\t\t\t\n' 'C:\VLRK\NOTES.TXT' 'My Notes' '' ''; } \
  > "$WORK/group"
expect_group Viewlark "$WORK/group"
expect_reg .gif '"giffile"'
expect_reg .jpg '"jpegfile"'
expect_reg .bmp '"Paint.Picture"'
expect_reg .png '(none)'
expect_reg Viewlark '(none)'

# Stopped before its 400th write and killed: the log names what was
# written, the partly written file too; -s removes it without a word.
seed
printf '[dos]\r\nstop_before_write=400\r\n' > "$WIN16_PREFIX/win16.ini"
printf '%s' "$INSTALL" > "$WORK/script"
WIN16_SCRIPT="$WORK/script" "$VLRKSETUP" </dev/null >/dev/null 2>&1 &
installer_pid=$!
for ((i = 0; i < 300; i++)); do
  [ "$(awk '{ print $3 }' "/proc/$installer_pid/stat" 2>/dev/null)" = T ] && break
  sleep 0.1
done
[ "$(awk '{ print $3 }' "/proc/$installer_pid/stat" 2>/dev/null)" = T ] ||
  fail "the installer never stopped before its 400th write"
kill -KILL "$installer_pid"
wait "$installer_pid" 2>/dev/null || true
rm "$WIN16_PREFIX/win16.ini"
logged=$(registry | grep -c '^\[HKEY_CLASSES_ROOT\\Viewlark\\installed\\' || true)
[ "$logged" -gt 1 ] && [ "$logged" -lt 103 ] || fail "not killed halfway: $logged files logged"
uninstall '' -s
expect_status 0
expect_no_message
expect_machine "$WORK/seeded" "after uninstalling a killed installation"
echo ok
