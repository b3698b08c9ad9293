"""Decodes an image with Pillow for the reader tests.

Usage: reference_decode.py IMAGE
Writes width and height (two little-endian 32-bit words) and then the pixels as 8-bit
R, G, B, A, top row first, to standard output. Exits non-zero when Pillow cannot read it.
"""
import struct
import sys

from PIL import Image


def main():
    with Image.open(sys.argv[1]) as image:
        rgba = image.convert("RGBA")
        sys.stdout.buffer.write(struct.pack("<II", rgba.width, rgba.height))
        sys.stdout.buffer.write(rgba.tobytes())


if __name__ == "__main__":
    main()
