#!/usr/bin/env bash
# Runs the built program without a display, as a script or a server would, and
# checks what it writes and says.
set -euo pipefail
kalvetta=$1
fixture=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# An image path: the run ends by itself with 0 and writes the bitmap next to it.
cp "$fixture" "$work/photo.jpg"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$kalvetta" "$work/photo.jpg" 2> "$work/stderr" \
  || fail "exit code $? with an image"
[ ! -s "$work/stderr" ] || fail "unexpected output: $(cat "$work/stderr")"
/usr/bin/python3 - "$work/photo_new.bmp" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 196662, len(data)
assert data[:2] == b"BM"
size, r1, r2, offset, hsize, w, h, planes, bpp, comp, isize = struct.unpack_from("<IHHIIiiHHII", data, 2)
assert (size, r1, r2, offset, hsize, w, h, planes, bpp, comp, isize) == \
    (196662, 0, 0, 54, 40, 256, 256, 1, 24, 0, 196608), (size, offset, w, h, bpp, isize)
# The picture is the sample's: not a black frame.
assert max(data[54:]) > 100
PY
cmp -s "$fixture" "$work/photo.jpg" || fail "the input was changed"

# No argument: one line on standard error, no file, exit 0.
mkdir "$work/empty"
(cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$kalvetta" 2> ../stderr) \
  || fail "exit code $? without an argument"
[ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "expected one line: $(cat "$work/stderr")"
grep -qx 'Kalvetta: Btimap ファイルの Drag & Drop 専用です' "$work/stderr" \
  || fail "unexpected message: $(cat "$work/stderr")"
[ -z "$(ls -A "$work/empty")" ] || fail "files written without an argument"

echo "e2e headless: ok"
