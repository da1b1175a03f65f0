#!/usr/bin/env bash
# vlrksetup.exe under Wine, the defaults all the way: the product lands in
# C:\VLRK byte for byte, the install log and the ten associations are in the
# classes root (with the class each extension had before), Wine's Program
# Manager service makes the group folder, and VLRK.EXE is started. Then a
# second installation over the first replaces the files and keeps the backups.
source "$(dirname "$0")/lib/common.bash"

EXTENSIONS=(.gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd)
DEST="$DRIVE_C/VLRK"

# Before: .jpg belongs to another program, .png is ours already.
reg_add 'HKCR\.jpg' /ve /d jpegfile
reg_add 'HKCR\.png' /ve /d Viewlark

run_setup install_all.script
expect_status 0
expect_transcript "${ALL_DIALOGS[@]}" \
  'winexec "C:\\VLRK\\VLRK.EXE" 1'
expect_same_as_emulated
expect_product_in "$DEST"
[ ! -e "$DEST/vlrk.opt" ] || fail "vlrk.opt written without options"

# The product ran as the installer started it; no options reached it.
grep -qxF 'started as: C:\VLRK\VLRK.EXE' "$WORK/report" || fail "VLRK.EXE was started otherwise: $(cat "$WORK/report")"
grep -qxF 'show: 1' "$WORK/report" || fail "VLRK.EXE was not shown normally"
grep -qxF 'vlrk.opt: none beside the program' "$WORK/report" || fail "VLRK.EXE found options"

# The install log: every installed file and the data file's record.
diff <(reg_subkeys 'HKCR\Viewlark\installed') \
     <( (cd "$PRODUCT" && find . -type f | sed 's|^\./||; s|/|$|'; echo DEF.VKD) | sort ) >&2 ||
  fail "install log differs"

# The class, its open command, the extensions and their backups.
keys=('HKCR\Viewlark' 'HKCR\Viewlark\shell\open\command')
for ext in "${EXTENSIONS[@]}"; do keys+=("HKCR\\$ext" "HKCR\\Viewlark\\license\\install\\$ext"); done
reg_defaults "${keys[@]}" > "$WORK/classes"
expected() {
  printf 'HKCR\\Viewlark\tViewlark\n'
  printf 'HKCR\\Viewlark\\shell\\open\\command\tC:\\VLRK\\VLRK.EXE "%%1"\n'
  for ext in "${EXTENSIONS[@]}"; do
    printf 'HKCR\\%s\tViewlark\n' "$ext"
    case $ext in
      .jpg) printf 'HKCR\\Viewlark\\license\\install\\%s\tjpegfile\n' "$ext" ;;
      .png) ;; # already "Viewlark": no backup
      *) printf 'HKCR\\Viewlark\\license\\install\\%s\t\n' "$ext" ;;
    esac
  done
}
diff <(expected) "$WORK/classes" >&2 || fail "classes root differs"

# The group: Wine's AddItem refuses a command line with arguments (the
# uninstall item's "C:\VLRK\VLRK.EXE . -u" fails with DMLERR_NOTPROCESSED),
# so under Wine the group holds the viewer item alone and the conversation
# ends there, as the installer's rules say for a failed AddItem. That is
# Wine's Program Manager, not the installer: the emulated Windows, whose
# Program Manager takes arguments, gets all seven items.
group=$(group_folder Viewlark)
[ -n "$group" ] || fail "no Start Menu folder for the group"
[ "$(ls "$group")" = "Viewlark Viewer.lnk" ] || fail "group holds: $(ls "$group")"
grep -qaF 'C:\VLRK\VLRK.EXE' "$group/Viewlark Viewer.lnk" || fail "the viewer item does not start C:\\VLRK\\VLRK.EXE"

# Again, over an altered read-only file: every file is replaced; the
# backups made by the first installation stay; Exit starts nothing.
victim="$DEST/README.TXT"
printf 'changed' > "$victim"
wine cmd /c attrib +r 'C:\VLRK\README.TXT' >/dev/null 2>&1
run_setup install_again.script
expect_status 0
expect_transcript "${ALL_DIALOGS[@]}"
expect_same_as_emulated
expect_product_in "$DEST"
reg_defaults 'HKCR\Viewlark\license\install\.jpg' 'HKCR\.jpg' > "$WORK/classes"
diff <(printf 'HKCR\\Viewlark\\license\\install\\.jpg\tjpegfile\nHKCR\\.jpg\tViewlark\n') "$WORK/classes" >&2 ||
  fail "the second installation changed the backups"
[ "$(ls "$group")" = "Viewlark Viewer.lnk" ] || fail "group after the second run holds: $(ls "$group")"
echo ok
