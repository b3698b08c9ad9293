#!/usr/bin/python3
"""Times the start with a display: from the start of the program until its picture is
on the screen of a virtual X display with a window manager (Xvfb, openbox), against a
minimal SDL2 program that shows the same 256 x 256 bitmap (bench/sdl_show.c).
Alternating runs; prints medians.

usage: bench/picture_start.py BUILD_DIR [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageGrab

from window_start import start_display, wait_until

# A flat colour no desktop shows: the sphere over a flat picture is flat too.
COLOUR = (23, 201, 87)


def picture_shown(display):
    """True once a quarter of the picture is on the screen (its window may be placed partly
    off it)."""
    screen = ImageGrab.grab(xdisplay=display)
    return screen.getcolors(1 << 20) is not None and any(
        count >= 128 * 128 and colour[:3] == COLOUR for count, colour in screen.getcolors(1 << 20))


def shown_after(command, env):
    """Seconds from the start until the picture is on the screen; then ends the program."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: picture_shown(env["DISPLAY"]), 20):
        sys.exit(f"{command[0]}: no picture")
    shown = time.perf_counter() - start
    child.terminate()
    child.wait()
    wait_until(lambda: not picture_shown(env["DISPLAY"]), 10)
    return shown


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 11
    kalvetta = os.path.join(build, "kalvetta")
    minimal = os.path.join(build, "bench", "sdl-show")
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "flat.bmp")
        Image.new("RGB", (256, 256), COLOUR).save(picture)
        env, servers = start_display(folder)
        try:
            ours, theirs = [], []
            for i in range(runs + 1):
                t = shown_after([kalvetta, picture], env)
                u = shown_after([minimal, picture], env)
                if i > 0:
                    ours.append(t)
                    theirs.append(u)
        finally:
            for server in reversed(servers):
                server.terminate()
                server.wait()
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"{runs} alternating runs each, medians: start to picture on screen (Xvfb, openbox)")
    print(f"kalvetta {a * 1000:7.1f} ms | sdl-show {b * 1000:7.1f} ms | ratio {a / b:4.2f}")


main()
