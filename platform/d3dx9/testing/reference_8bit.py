"""Decodes an image with Pillow for the newer readers' tests, 16-bit samples scaled.

Usage: reference_8bit.py IMAGE
Writes width and height (two little-endian 32-bit words) and then the pixels as 8-bit
R, G, B, A, top row first, to standard output; of an animation, the first frame.
Pillow's own conversion clips 16-bit grey to 255; here it is scaled as
round(v * 255 / 65535). Exits non-zero when Pillow cannot read the file.
"""
import struct
import sys

import numpy
from PIL import Image


def main():
    with Image.open(sys.argv[1]) as image:
        image.load()
        if image.mode in ("I;16", "I;16B", "I;16L", "I"):
            grey = numpy.asarray(image, dtype=numpy.uint32)
            grey = ((grey * 255 + 32767) // 65535).astype(numpy.uint8)
            rgba = numpy.dstack([grey, grey, grey, numpy.full(grey.shape, 255, numpy.uint8)])
            width, height, pixels = image.width, image.height, rgba.tobytes()
        else:
            rgba = image.convert("RGBA")
            width, height, pixels = rgba.width, rgba.height, rgba.tobytes()
        sys.stdout.buffer.write(struct.pack("<II", width, height))
        sys.stdout.buffer.write(pixels)


if __name__ == "__main__":
    main()
