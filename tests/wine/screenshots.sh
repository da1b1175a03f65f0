#!/usr/bin/env bash
# A picture of every dialog as Wine draws it from the templates, kept in
# build/windows/screenshots/ (the CI artifact; docs/screenshots/ holds the
# README's copies, refreshed by scripts/update-screenshots.sh). The driver
# runs the copy in slow motion so that its bar is caught midway.
source "$(dirname "$0")/lib/common.bash"

OUT="$VLRK_WINDOWS_BUILD/screenshots"
mkdir -p "$SETUP/shots"
DRIVER_FLAGS="--shots C:\\setup\\shots --slow-motion" run_setup screenshots.script
expect_status 0
rm -rf "$OUT"; mkdir -p "$OUT"
for bmp in "$SETUP"/shots/*.bmp; do
  name=$(basename "$bmp" .bmp); name=${name#*-}        # 03-dialog210 -> dialog210
  [ "$name" = message ] && name=message-badpath
  convert "$bmp" -strip "$OUT/$name.png"
done
for name in dialog200 message-badpath dialog210 dialog240 dialog220 dialog230 product; do
  [ -s "$OUT/$name.png" ] || fail "no picture of $name"
done

pixel() { convert "$OUT/$1.png" -format "%[pixel:p{$2}]" info:; }
share() { # share COLOUR IMAGE: the part of the image in that exact colour, in percent
  convert "$OUT/$2.png" -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:int(100*mean)]' info:
}
# Light grey behind the dialogs and their texts, from WM_CTLCOLOR (the
# agreement's large text field keeps its own colour, so its share is lower).
for name in dialog200 dialog210 dialog240 dialog220 dialog230; do
  [ "$(share 'rgb(192,192,192)' "$name")" -ge 30 ] || fail "$name is not grey"
done
# The agreement text is an edit, read-only or not: never painted grey.
[ "$(pixel dialog210 300,250)" != "srgb(192,192,192)" ] &&
  [ "$(pixel dialog210 500,200)" != "srgb(192,192,192)" ] || fail "the agreement text is grey"

# The bar of the copy dialog: black done, white still to do.
[ "$(share 'rgb(0,0,0)' dialog220)" -ge 3 ] && [ "$(share 'rgb(255,255,255)' dialog220)" -ge 1 ] ||
  fail "the copy dialog's bar is not caught midway"
echo "screenshots: $OUT"
ls "$OUT"
echo ok
