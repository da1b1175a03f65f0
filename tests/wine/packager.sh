#!/usr/bin/env bash
# A packager's path, on Linux with no compiler: a product folder of their own
# becomes a Windows installer by `vlrkpack build` and `vlrkpack embed` into
# the bare vlrksetup.exe alone, and installs that product byte for byte, its
# log read back through HKCR. Signed afterwards with a throwaway certificate,
# the installer passes `osslsigncode verify`, still finds its payload and
# still installs; embedding into the signed one drops the signature with a
# warning.
source "$(dirname "$0")/lib/common.bash"

VLRKPACK="${VLRK_HOST_BUILD:-}/vlrkpack"
[ -x "$VLRKPACK" ] || fail "no host vlrkpack in VLRK_HOST_BUILD"
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/wine-deps.sh installs it)"
done
BARE="$VLRK_WINDOWS_BUILD/bare/vlrksetup.exe"
PACK="$WORK/pack"
mkdir -p "$PACK/product/FILTERS"

# The product: a main program that reports how it was started, a binary of
# random bytes, a text, and a subfolder.
PRODUCT="$PACK/product"
cp "$VLRK_WINDOWS_BUILD/sample/VLRK.exe" "$PRODUCT/VLRK.EXE"
head -c 300000 /dev/urandom > "$PRODUCT/DATA.BIN"
printf 'Our own product.\r\n' > "$PRODUCT/README.TXT"
head -c 4097 /dev/urandom > "$PRODUCT/FILTERS/EDGE.FLT"
: > "$PRODUCT/FILTERS/EMPTY.FLT"

"$VLRKPACK" build "$PRODUCT" --main VLRK.EXE -o "$PACK/product.vlp" >/dev/null
"$VLRKPACK" embed --installer "$BARE" --payload "$PACK/product.vlp" -o "$PACK/setup.exe" \
  >/dev/null 2>"$PACK/embed.err"
[ ! -s "$PACK/embed.err" ] || { cat "$PACK/embed.err" >&2; fail "embed into the bare installer warned"; }
"$VLRKPACK" list "$PACK/setup.exe" > "$PACK/list" || fail "vlrkpack list cannot read the Windows installer"
grep -qE '^ +300000  DATA.BIN$' "$PACK/list" || { cat "$PACK/list" >&2; fail "list misses DATA.BIN"; }

# install_packaged EXE: installs EXE with the defaults in a fresh prefix and
# checks the files and the install log.
install_packaged() {
  fresh_prefix
  cp "$1" "$SETUP/vlrksetup.exe"
  run_setup install_all.script
  expect_status 0
  # This small product copies faster than the driver counts a window as
  # shown: the copy dialog may or may not be in the transcript.
  grep -v '^dialog 220 ' "$WORK/transcript" > "$WORK/seen" || true
  diff - "$WORK/seen" >&2 <<'SEEN' || fail "the driver's transcript differs"
dialog 200 "VLRK Install - Windows"
dialog 210 "Viewlark License Agreement"
dialog 240 "Viewlark Installation"
dialog 230 "Installation Complete"
winexec "C:\\VLRK\\VLRK.EXE" 1
SEEN
  expect_product_in "$DRIVE_C/VLRK"
  diff <(reg_subkeys 'HKCR\Viewlark\installed') \
       <( (cd "$PRODUCT" && find . -type f | sed 's|^\./||; s|/|$|'; echo DEF.VKD) | sort ) >&2 ||
    fail "install log differs"
}
install_packaged "$PACK/setup.exe"

# Signed with a throwaway self-signed certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Viewlark Setup test signer" \
  -keyout "$PACK/key.pem" -out "$PACK/cert.pem" >/dev/null 2>&1
osslsigncode sign -certs "$PACK/cert.pem" -key "$PACK/key.pem" -n "Viewlark Setup" \
  -in "$PACK/setup.exe" -out "$PACK/signed.exe" >/dev/null
osslsigncode verify -CAfile "$PACK/cert.pem" "$PACK/signed.exe" > "$PACK/verify" 2>&1 ||
  { cat "$PACK/verify" >&2; fail "osslsigncode does not accept the signature"; }
"$VLRKPACK" list "$PACK/signed.exe" >/dev/null || fail "vlrkpack list cannot read the signed installer"
install_packaged "$PACK/signed.exe"

# Embedding into the signed installer: a warning, and no signature left.
"$VLRKPACK" embed --installer "$PACK/signed.exe" --payload "$PACK/product.vlp" \
  -o "$PACK/resigned.exe" >/dev/null 2>"$PACK/embed.err"
grep -q 'warning: .*signed.exe was signed; its signature .* is dropped' "$PACK/embed.err" ||
  { cat "$PACK/embed.err" >&2; fail "no warning for the dropped signature"; }
! osslsigncode verify -CAfile "$PACK/cert.pem" "$PACK/resigned.exe" >/dev/null 2>&1 ||
  fail "a signature is left over the new payload"
# osslsigncode pads the file to 8 bytes before the signature; the padding stays.
[ "$(stat -c %s "$PACK/resigned.exe")" -le $(($(stat -c %s "$PACK/setup.exe") + 7)) ] ||
  fail "the dropped signature left more than its alignment behind"
echo ok
