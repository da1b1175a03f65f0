# The packager's road as the README writes it (the code blocks between its
# "packager road" marks), walked with an installed vlrkpack from a folder
# outside the checkout, and what it must leave: a Linux installer that
# installs its product byte for byte on an emulated machine, a signed
# Windows installer that installs its product byte for byte under Wine, the
# third-party notices to ship with them, and a package whose dependencies
# name every library its programs link.
# Sourced after tests/wine/lib/common.bash (Wine, Xvfb, the booted template).

# readme_road README ROOT: the road's commands, one a line, with /usr/
# turned into ROOT/usr/ (a package unpacked there; empty: installed). The
# installation of the package itself is done by the caller, and the
# timestamp server cannot be reached offline: those lines are left out.
readme_road() {
  awk '/^<!-- packager road -->$/ { on = 1; next }
       /^<!-- end of the packager road -->$/ { on = 0 }
       on && /^    / { print substr($0, 5) }' "$1" |
    grep -v -e '^sudo dpkg -i ' -e ' -t http' |
    ROOT=$2 awk '{ if (ENVIRON["ROOT"] != "") gsub("/usr/", ENVIRON["ROOT"] "/usr/"); print }'
}

# expect_depends DEB ROOT: every library that the package's ELF programs
# (unpacked under ROOT) need comes from a package its Depends names. The
# test build's sanitizer run-times are no part of a release.
expect_depends() {
  local deb=$1 root=$2 depends file lib path owner
  depends=$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
  for file in "$root/usr/bin/vlrkpack" "$root/usr/lib/vlrkpack/vlrksetup-bare"; do
    for lib in $(objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }'); do
      case $lib in libasan.so.* | libubsan.so.*) continue ;; esac
      path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib && /x86-64/ && !found { print $NF; found = 1 }')
      [ -n "$path" ] || fail "$file needs $lib, which this machine lacks"
      owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
      [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
      grep -qxF "$owner" <<<"$depends" ||
        fail "$(basename "$file") needs $lib (package $owner), which the package's Depends leave out: $(paste -sd' ' <<<"$depends")"
    done
  done
}

# walk_road README ROOT DEB: walks the road in a folder of its own under
# /tmp and checks what it made.
walk_road() {
  local readme=$1 root=$2 deb=$3
  local road="$WORK/road"
  rm -rf "$road"
  mkdir -p "$road"
  # The two product folders the README names: the Windows sample, and the
  # Linux one beside it.
  cp -a "$VLRK_WINDOWS_BUILD/product" "$road/my-product"
  cp -a "${VLRK_HOST_BUILD:?}/product" "$road/my-product-linux"
  readme_road "$readme" "$root" > "$WORK/road.sh"
  grep -q 'embed --target windows' "$WORK/road.sh" && grep -q 'embed --target linux' "$WORK/road.sh" &&
    grep -q 'wine-try' "$WORK/road.sh" || { cat "$WORK/road.sh" >&2; fail "the README's road is not all there"; }
  local bin="$root/usr/bin"
  [ -n "$root" ] || bin=/usr/bin
  local status=0
  (
    cd "$road"
    # A person answers the dialogs; here an action script does, on both.
    export WIN16_SCRIPT="$SCRIPTS/install_all.script"
    export VLRK_WINE_DRIVER="$VLRK_WINDOWS_BUILD/vlrk-driver.exe" VLRK_WINE_SCRIPT="$SCRIPTS/install_all.script"
    export VLRK_WINE_TEMPLATE="$TEMPLATE"
    PATH="$bin:$PATH" bash -euo pipefail -x "$WORK/road.sh"
  ) >"$WORK/road.out" 2>"$WORK/road.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || { tail -n 30 "$WORK/road.err" >&2; fail "the README's road stopped with status $status"; }
  expect_no_crash "$WORK/road.err"
  cmp -s "$road/THIRD-PARTY-NOTICES.txt" "$VLRK_SOURCE_DIR/THIRD-PARTY-NOTICES.txt" ||
    fail "the road's vlrkpack notices did not write the third-party notices"

  diff -r --exclude=vlrk.opt "$road/my-product-linux" "$road/machine/drive_c/VLRK" >&2 ||
    fail "the Linux installer did not install its product byte for byte"
  local tried
  tried=$(sed -n 's/^  The prefix stays for a look: \([^ ]*\) .*/\1/p' "$WORK/road.err")
  [ -n "$tried" ] && [ -d "$tried" ] || { cat "$WORK/road.err" >&2; fail "vlrkpack-wine-try named no prefix it kept"; }
  local installed=0
  diff -r --exclude=vlrk.opt "$road/my-product" "$tried/drive_c/VLRK" >&2 || installed=1
  rm -rf "$tried"
  [ "$installed" -eq 0 ] || fail "the signed Windows installer did not install its product byte for byte"
  expect_depends "$deb" "${root:-}"
}
