#!/usr/bin/env bash
# A whole installation answered as a person would: the files, the Program
# Manager group, every association with its backup, the product started; then
# the same in German, which hands the language to the product in vlrk.opt.
source "$(dirname "$0")/lib/common.bash"

DEST="$WIN16_PREFIX/drive_c/VLRK"
EXTENSIONS=".gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd"

# Enter takes the offered path and the agreement, every format is associated,
# Enter starts the product.
ANSWERS=$'expect dialog 200\nexpect text 101 C:\\VLRK\nkey Enter\nexpect dialog 210\nkey Enter\n'
ANSWERS+=$'expect dialog 240\nexpect checked 103\nexpect checked 112\nclick 1\n'
ANSWERS+=$'expect dialog 230\nexpect focus 1\nkey Enter\n'

# The options file in the destination, whatever case DOS gave its name.
product_options() { find "$DEST" -maxdepth 1 -iname vlrk.opt; }

check_complete_install() {
  expect_status 0
  expect_no_message
  expect_dialogs "200 210 240 220 230"
  expect_line 'end 230 0'
  for f in $(cd "$PRODUCT" && find . -type f); do
    cmp -s "$PRODUCT/$f" "$DEST/$f" || fail "not installed: $f"
  done

  # The group and its seven items: command line, name, icon file, icon index.
  { printf 'Viewlark\n'; group_items; } > "$WORK/group"
  expect_group Viewlark "$WORK/group"

  # The class, its open command, and every extension with its (empty) backup.
  expect_reg Viewlark '"Viewlark"'
  expect_reg 'Viewlark\shell\open\command' '"C:\\VLRK\\VLRK.EXE \"%1\""'
  for ext in $EXTENSIONS; do
    expect_reg "$ext" '"Viewlark"'
    expect_reg "Viewlark\\license\\install\\$ext" '""'
  done

  expect_line 'winexec "C:\\VLRK\\VLRK.EXE" 1'
  expect_product_said 'Viewlark sample viewer started'
  expect_product_said 'command line: ""'
}

# English, no options file: nothing to hand over, so no vlrk.opt.
run_installer "$VLRKSETUP" "$ANSWERS"
check_complete_install
[ -z "$(product_options)" ] || fail "a product options file was written"
expect_reg 'Viewlark\installed\vlrk.opt' '(none)'
expect_product_said 'vlrk.opt: none beside VLRK.EXE'

# German: vlrk.opt holds the one pair prefLanguage=71 (the code of "G"),
# 18 bytes, and is logged like an installed file.
fresh_prefix
run_installer "$VLRKSETUP" "$ANSWERS" -language=G
check_complete_install
opt=$(product_options)
[ -n "$opt" ] || fail "no product options file"
diff <(od -An -tx1 -v "$opt" | tr -s ' \n' ' ') \
     <(printf '\001\000prefLanguage\00071\000' | od -An -tx1 -v | tr -s ' \n' ' ') ||
  fail "vlrk.opt bytes"
[ "$(stat -c %s "$opt")" = 18 ] || fail "vlrk.opt is not 18 bytes"
expect_reg "Viewlark\\installed\\$(basename "$opt")" '""'
expect_product_said 'vlrk.opt: 1 pairs'
expect_product_said '  prefLanguage=71'
echo ok
