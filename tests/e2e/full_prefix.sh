#!/usr/bin/env bash
# A prefix on a full disk (a small tmpfs, filled up; drive C: elsewhere, with
# room): the installation writes its files, but neither the registration
# database nor the group can be saved. The machine says what it could not
# save and where, on standard error and in the transcript, and the run ends
# with status 2. With room again, the next installation saves everything.
# Needs a tmpfs of its own (root); exits 77 (skipped) where it cannot mount.
source "$(dirname "$0")/lib/common.bash"

disk="$WORK/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=256k tmpfs "$disk" 2>/dev/null || { echo "skipped: cannot mount a tmpfs here"; exit 77; }
trap 'umount "$disk" 2>/dev/null || true; rm -rf "$WORK"' EXIT

export WIN16_PREFIX="$disk/prefix"
mkdir -p "$WIN16_PREFIX" "$WORK/drive_c"
ln -s "$WORK/drive_c" "$WIN16_PREFIX/drive_c"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true # until the disk is full

ANSWERS=$'expect dialog 200\nkey Enter\nexpect dialog 210\nkey Enter\n'
ANSWERS+=$'expect dialog 240\nclick 1\nexpect dialog 230\nclick 2\n'
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 2
cmp -s "$PRODUCT/VLRK.EXE" "$WORK/drive_c/VLRK/VLRK.EXE" || fail "the files were not written"
for what in 'changes to [0-9]+ keys of the registration database could not be saved in '"$WIN16_PREFIX/registry.reg \\(No space left on device\\)" \
            'Program Manager group file could not be written in '"$WIN16_PREFIX/progman \\(viewlark.grp: No space left on device\\)"; do
  grep -Eq "^win16: [0-9]+ $what" "$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "not on standard error: $what"; }
  grep -Eq "^notice \"[0-9]+ $what" "$WORK/transcript" || { cat "$WORK/transcript" >&2; fail "not in the transcript: $what"; }
done

rm "$disk/filler"
run_installer "$VLRKSETUP" "$ANSWERS"
expect_status 0
expect_reg 'Viewlark\installed\VLRK.EXE' '""'
[ "$(tail -n +2 "$WIN16_PREFIX/progman/viewlark.grp" | wc -l)" -eq 7 ] || fail "the group is not whole"
