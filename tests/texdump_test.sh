#!/usr/bin/env bash
# Runs kalvetta-texdump on a file of each texture format the loader makes, each 64 x 64
# so that the level ends exactly on a page: the tool must read only the level's own bytes
# (the sanitizer build catches any read past them) and write what the texture holds.
set -euo pipefail
texdump=$1
testdata=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 - "$work" <<'PY'
import struct, sys
from PIL import Image
work = sys.argv[1]
# An asymmetric picture: red rises to the right, green downwards.
rgb = Image.new("RGB", (64, 64))
rgb.putdata([(x * 4, y * 4, 128) for y in range(64) for x in range(64)])
rgb.convert("L").save(f"{work}/grey.png")
rgba = rgb.copy()
rgba.putalpha(Image.linear_gradient("L").resize((64, 64)))
rgba.save(f"{work}/alpha.png")
rgb.save(f"{work}/colour.png")
rgb.save(f"{work}/colour.jpg", quality=95)
# A 16-bit 5-5-5 bitmap, bottom-up.
rows = b"".join(struct.pack("<64H", *[(x // 2) << 10 | (y // 2) << 5 | 16 for x in range(64)])
                for y in reversed(range(64)))
info = struct.pack("<IiiHHIIiiII", 40, 64, 64, 1, 16, 0, len(rows), 0, 0, 0, 0)
with open(f"{work}/x1r5g5b5.bmp", "wb") as out:
    out.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + info + rows)
PY

# check FILE FORMAT: the tool loads FILE into a 64 x 64 texture of FORMAT.
check() {
  local said
  said=$("$texdump" "$1" "$work/out.pam") || fail "$(basename "$1"): exit code $?"
  [ "$said" = "64x64 $2 7" ] || fail "$(basename "$1"): said '$said', not '64x64 $2 7'"
}
# same FILE: the PAM holds exactly the pixels Pillow reads from FILE.
same() {
  /usr/bin/python3 - "$1" "$work/out.pam" <<'PY' || fail "$(basename "$1"): the PAM differs from the file"
import sys
from PIL import Image
want = Image.open(sys.argv[1]).convert("RGBA").tobytes()
data = open(sys.argv[2], "rb").read()
header = b"P7\nWIDTH 64\nHEIGHT 64\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
assert data.startswith(header), data[:80]
assert data[len(header):] == want
PY
}

check "$work/grey.png" D3DFMT_L8 && same "$work/grey.png"
check "$work/alpha.png" D3DFMT_A8R8G8B8 && same "$work/alpha.png"
check "$work/colour.png" D3DFMT_X8R8G8B8 && same "$work/colour.png"
check "$work/colour.jpg" D3DFMT_X8R8G8B8
check "$work/x1r5g5b5.bmp" D3DFMT_X1R5G5B5
echo "texdump: ok"
