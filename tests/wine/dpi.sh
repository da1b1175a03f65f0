#!/usr/bin/env bash
# The path dialog and the agreement on screens of 96, 144 and 192 DPI (the
# prefix's LogPixels): the installer tells Windows it knows the DPI, so
# Windows does not stretch a 96 DPI picture of its dialogs; they are laid
# out larger instead, their text and the agreement's text as sharp as at 96.
# Pictures kept in build/windows/screenshots/dpi-N-dialog200.png, ...
# Dialogs of twice the size need a desktop that holds them.
export VLRK_SCREEN=2048x1536
source "$(dirname "$0")/lib/common.bash"

OUT="$VLRK_WINDOWS_BUILD/screenshots"
mkdir -p "$OUT"
size() { identify -format '%w %h\n' "$1"; }
# The height in pixels of the agreement's first line of text (capitals), cut
# from the picture where the field's first line stands at every DPI.
first_line() {
  local w h; read -r w h < <(size "$1")
  convert "$1" -crop "$((w * 50 / 100))x$((h * 35 / 1000))+$((w * 7 / 100))+$((h * 300 / 1000))" +repage \
    -colorspace gray -threshold 50% -trim -format '%h\n' info:
}

declare -A width height line
for dpi in 96 144 192; do
  fresh_prefix
  reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
  reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 2000x1500
  wineserver -w
  rm -rf "$SETUP/shots"; mkdir -p "$SETUP/shots"
  DRIVER_FLAGS="--shots C:\\setup\\shots" run_setup close_agreement.script
  for bmp in "$SETUP"/shots/*.bmp; do
    name=$(basename "$bmp" .bmp); name=${name#*-}
    convert "$bmp" -strip "$OUT/dpi-$dpi-$name.png"
  done
  [ -s "$OUT/dpi-$dpi-dialog200.png" ] || fail "no picture of the path dialog at $dpi DPI"
  read -r width[$dpi] height[$dpi] < <(size "$OUT/dpi-$dpi-dialog200.png")
  line[$dpi]=$(first_line "$OUT/dpi-$dpi-dialog210.png")
done
# The dialog grows with the DPI (dialog units follow the font), and so does
# the agreement's text, whose font the installer makes in pixels of a 96 DPI
# screen: within a fifth of the ratio. (A dialog Windows stretched as a
# bitmap would grow too, blurred; Wine stretches none, and there the text
# of an installer that does not scale its font stays at 96 DPI's size.)
for dpi in 144 192; do
  want=$((width[96] * dpi / 96))
  [ "${width[$dpi]}" -ge $((want * 8 / 10)) ] && [ "${width[$dpi]}" -le $((want * 12 / 10)) ] ||
    fail "the path dialog is ${width[$dpi]} pixels wide at $dpi DPI, ${width[96]} at 96"
  want=$((line[96] * dpi / 96))
  [ "${line[$dpi]}" -ge $((want * 8 / 10)) ] && [ "${line[$dpi]}" -le $((want * 12 / 10 + 1)) ] ||
    fail "the agreement's text is ${line[$dpi]} pixels high at $dpi DPI, ${line[96]} at 96"
done
echo "path dialog: ${width[96]}x${height[96]} at 96 DPI, ${width[144]}x${height[144]} at 144," \
  "${width[192]}x${height[192]} at 192; the agreement's first line ${line[96]}, ${line[144]}, ${line[192]} pixels high"
echo ok
