#!/usr/bin/python3
"""Times whole runs of the program without a display against a decode-only program
of ours on the same file, alternating, and prints medians, the ratio and the peak
resident memory of each.

usage: bench/compare_runs.py BUILD_DIR INPUTS_DIR [RUNS]

INPUTS_DIR is what bench/make_inputs.py made."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

INPUTS = [("JPEG 4000x3000", "photo-12mp.jpg"), ("WebP 4000x3000", "photo-12mp.webp"),
          ("AVIF 4000x3000", "photo-12mp.avif"), ("HEIF 4000x3000", "photo-12mp.heic"),
          ("PNG 1920x1080", "photo-1920x1080.png"), ("PNG 256x256", "photo-256.png")]


def timed_run(command, env):
    """Wall time in seconds and peak resident memory in KiB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed on {command[-1]}")
    return elapsed, usage.ru_maxrss


def compare(label, path, kalvetta, decode_only, runs, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    copy = os.path.join(folder, "run" + os.path.splitext(path)[1])
    shutil.copy(path, copy)
    ours, theirs, our_rss, their_rss = [], [], 0, 0
    for i in range(runs + 1):
        t, rss = timed_run([kalvetta, copy], env)
        u, rss2 = timed_run([decode_only, path], env)
        if i == 0:
            continue  # warms the page cache for both
        ours.append(t)
        theirs.append(u)
        our_rss, their_rss = max(our_rss, rss), max(their_rss, rss2)
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"{label:16} kalvetta {a * 1000:8.1f} ms {our_rss / 1024:6.1f} MiB   "
          f"decode-only {b * 1000:8.1f} ms {their_rss / 1024:6.1f} MiB   ratio {a / b:5.2f}")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, inputs = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 11
    kalvetta = os.path.join(build, "kalvetta")
    decode_only = os.path.join(build, "bench", "decode-only")
    with tempfile.TemporaryDirectory() as folder:
        print(f"{runs} alternating runs each, medians; peak resident memory")
        for label, name in INPUTS:
            compare(label, os.path.join(inputs, name), kalvetta, decode_only, runs, folder)


main()
