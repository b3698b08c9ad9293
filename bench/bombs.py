#!/usr/bin/python3
"""Makes small hostile files, each under 64 KiB, whose headers claim far more than their
data holds, runs the program without a display on each and prints the wall time, the
peak resident memory and what it said. Fails when any run takes 0.5 s or more, 128 MiB
or more, or ends by a signal: what a file costs must follow its data.

usage: bench/bombs.py KALVETTA [RUNS]"""
import io
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from PIL import Image

LIMIT_SECONDS = 0.5
LIMIT_MIB = 128


def bmp_rle(width, height, bits, ends_at_once=True):
    """An RLE bitmap whose stream is an end of bitmap: sound, all unset."""
    pixels = b"\x00\x01" if ends_at_once else b"\xff\x00" * 20000
    palette = b"\x10\x20\x30\x00"
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2,
                       len(pixels), 0, 0, 1, 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def dib_rle(width, height):
    return bmp_rle(width, height, 8)[14:]


def tga_rle(width, height, size):
    """Grey RLE packets of 128 pixels each, as many as fit in `size` bytes."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 11, 0, 0, 0, 0, 0, width, height, 8, 0)
    return header + b"\xff\x80" * ((size - len(header)) // 2)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# Adam7: each pass's first column, first row, column step and row step.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(width, height, colour_type, interlace, rows=None):
    """A PNG of zero bytes, its rows deflated a row at a time (so that this script stays
    small), all of them or only the first `rows` of the image."""
    channels = {0: 1, 2: 3, 6: 4}[colour_type]
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    deflate = zlib.compressobj(9)
    idat = []
    written = 0
    for x0, y0, dx, dy in passes:
        pass_width = (width - x0 + dx - 1) // dx
        pass_height = (height - y0 + dy - 1) // dy
        if pass_width == 0:
            continue
        row = b"\x00" * (1 + pass_width * channels)
        for _ in range(pass_height):
            if rows is not None and written == rows:
                break
            idat.append(deflate.compress(row))
            written += 1
    idat.append(deflate.flush())
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", b"".join(idat)) + png_chunk(b"IEND", b""))


def jpeg(width, height, progressive, repeat_last_scan=0):
    """A small JPEG of Pillow's with its frame size rewritten to width x height."""
    out = io.BytesIO()
    Image.new("RGB", (16, 16), (200, 80, 40)).save(out, "JPEG", progressive=progressive)
    data = bytearray(out.getvalue())
    sof = data.find(b"\xff\xc2" if progressive else b"\xff\xc0")
    struct.pack_into(">HH", data, sof + 5, height, width)
    if repeat_last_scan:
        last = data.rfind(b"\xff\xda")
        scan = bytes(data[last:-2])
        data = data[:-2] + scan * repeat_last_scan + b"\xff\xd9"
    return bytes(data)


BOMBS = [
    ("BMP RLE8 16384x16384, ends at once", "bmp", lambda: bmp_rle(16384, 16384, 8)),
    ("BMP RLE8 2048x2048, ends at once", "bmp", lambda: bmp_rle(2048, 2048, 8)),
    ("BMP RLE4 16384x16384, ends at once", "bmp", lambda: bmp_rle(16384, 16384, 4)),
    ("BMP RLE8 16384x16384, runs", "bmp", lambda: bmp_rle(16384, 16384, 8, False)),
    ("DIB RLE8 16384x16384, ends at once", "dib", lambda: dib_rle(16384, 16384)),
    ("DIB RLE8 2048x2048, ends at once", "dib", lambda: dib_rle(2048, 2048)),
    ("Targa RLE 4096x4096, 64 KiB of runs", "tga", lambda: tga_rle(4096, 4096, 65000)),
    ("Targa RLE 2048x2030, 64 KiB of runs", "tga", lambda: tga_rle(2048, 2030, 65000)),
    ("PNG 16384x16384 interlaced, one row", "png", lambda: png(16384, 16384, 2, 1, rows=1)),
    ("PNG 16384x16384, one row", "png", lambda: png(16384, 16384, 2, 0, rows=1)),
    ("PNG 4096x4096 RGB, all zero", "png", lambda: png(4096, 4096, 2, 0)),
    ("PNG 2048x2048 grey interlaced, all zero", "png", lambda: png(2048, 2048, 0, 1)),
    ("PNG 2048x2048 RGB, all zero", "png", lambda: png(2048, 2048, 2, 0)),
    ("JPEG progressive 16384x16384", "jpg", lambda: jpeg(16384, 16384, True)),
    ("JPEG progressive 2048x2048, 500 scans", "jpg", lambda: jpeg(2048, 2048, True, 500)),
    ("JPEG baseline 16384x16384", "jpg", lambda: jpeg(16384, 16384, False)),
    ("JPEG baseline 2048x2048", "jpg", lambda: jpeg(2048, 2048, False)),
]


def timed_run(command, env):
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    said = child.stderr.read().decode(errors="replace").strip()
    child.stderr.close()
    return elapsed, usage.ru_maxrss / 1024, status, said


def main():
    kalvetta = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        print(f"{'file':44} {'bytes':>6} {'ms':>7} {'MiB':>6}  said")
        for label, extension, make in BOMBS:
            data = make()
            assert len(data) < 64 * 1024, (label, len(data))
            path = os.path.join(folder, "bomb." + extension)
            with open(path, "wb") as out:
                out.write(data)
            results = [timed_run([kalvetta, path], env) for _ in range(runs)]
            seconds = statistics.median(r[0] for r in results)
            mib = max(r[1] for r in results)
            status = results[-1][2]
            said = results[-1][3].replace(path, "FILE") or "(decoded)"
            signalled = any(os.WIFSIGNALED(r[2]) for r in results)
            bad = seconds >= LIMIT_SECONDS or mib >= LIMIT_MIB or signalled
            failed |= bad
            print(f"{label:44} {len(data):6} {seconds * 1000:7.1f} {mib:6.1f}  "
                  f"{said}{'  <-- OVER THE LIMIT' if bad else ''}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
