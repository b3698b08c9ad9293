#!/usr/bin/python3
"""Times whole runs of the program without a display against a decode-only program of
ours on the same file, alternating, and prints medians of the wall and CPU time, their
ratios, the peak resident memory of each and whether each target is met.

JPEG and PNG are measured against the streaming decoder (bench/stream_decode.c: rows
into one reused strip, the file mapped); WebP, AVIF and HEIF, whose libraries decode
whole images only, against the decode into one buffer (bench/decode_only.c). The
batch runs twenty different 12 MP JPEGs two at a time (xargs -P 2) with each program.

usage: bench/compare_runs.py BUILD_DIR INPUTS_DIR [RUNS]

INPUTS_DIR is what bench/make_inputs.py made. With KALVETTA_BASELINE naming another
build of the program, the 1024 x 768 file of every format is also timed against it.
With KALVETTA_PAUSE set to a number of seconds, each single run waits that long first:
a picture opened on its own. On the virtual machines measured here, memory freed a
second or more before costs about 1.4 ms per MiB to touch again, against 0.06 when it
was freed just before, so runs back to back favour the program that needs more memory."""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Label, file, yardstick, and the targets: largest wall ratio, CPU ratio, peak MiB.
INPUTS = [("JPEG 4000x3000", "photo-12mp.jpg", "stream-decode", 1.3, 1.6, 48),
          ("WebP 4000x3000", "photo-12mp.webp", "decode-only", 1.3, None, None),
          ("AVIF 4000x3000", "photo-12mp.avif", "decode-only", 1.3, None, None),
          ("HEIF 4000x3000", "photo-12mp.heic", "decode-only", 1.3, None, None),
          ("PNG 1920x1080", "photo-1920x1080.png", "stream-decode", 1.1, 1.3, None),
          ("PNG 256x256", "photo-256.png", "stream-decode", 2.0, None, None)]
BATCH_TARGET = 1.5
STAGES = ["stage.bmp", "stage.dib", "stage.dds", "stage.jpg", "stage.png", "stage.ppm",
          "stage.tga"]


def headless_env():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


PAUSE = float(os.environ.get("KALVETTA_PAUSE", "0"))


def timed_run(command, env):
    """Wall time and CPU time in seconds and peak resident memory in KiB of one run."""
    time.sleep(PAUSE)
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed on {command[-1]}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def alternate(first, second, runs):
    """Medians of wall, CPU and the largest peak of each command, run in turn; the
    first round only warms the page cache."""
    env = headless_env()
    results = ([], []), ([], [])
    peaks = [0, 0]
    for i in range(runs + 1):
        for side, command in enumerate((first, second)):
            wall, cpu, peak = timed_run(command, env)
            if i == 0:
                continue
            results[side][0].append(wall)
            results[side][1].append(cpu)
            peaks[side] = max(peaks[side], peak)
    return [(statistics.median(w), statistics.median(c), p / 1024)
            for (w, c), p in zip(results, peaks)]


def verdict(value, limit):
    if limit is None:
        return "       "
    return " (ok)  " if value <= limit else " (OVER)"


def compare(label, path, kalvetta, yardstick, targets, runs, folder):
    copy = os.path.join(folder, "run" + os.path.splitext(path)[1])
    shutil.copy(path, copy)  # the program writes its bitmap beside the picture
    (a, ac, ap), (b, bc, bp) = alternate([kalvetta, copy], [yardstick, path], runs)
    wall_limit, cpu_limit, peak_limit = targets
    print(f"{label:15} kalvetta {a * 1000:7.1f} ms cpu {ac * 1000:7.1f} ms {ap:5.1f} MiB"
          f"{verdict(ap, peak_limit)} | {os.path.basename(yardstick):13} {b * 1000:7.1f} ms"
          f" cpu {bc * 1000:7.1f} ms {bp:5.1f} MiB | wall {a / b:4.2f}{verdict(a / b, wall_limit)}"
          f" cpu {ac / bc:4.2f}{verdict(ac / bc, cpu_limit)}")


def batch_time(command, files):
    """Wall time of the command on every file, two at a time."""
    start = time.perf_counter()
    subprocess.run(["xargs", "-0", "-n", "1", "-P", "2", command],
                   input=b"\0".join(f.encode() for f in files), env=headless_env(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def compare_batch(inputs, kalvetta, yardstick, runs, folder):
    pictures = sorted(glob.glob(os.path.join(inputs, "batch", "*.jpg")))
    copies = []
    for picture in pictures:
        copies.append(os.path.join(folder, "batch-" + os.path.basename(picture)))
        shutil.copy(picture, copies[-1])
    ours, theirs = [], []
    for i in range(runs + 1):
        t, u = batch_time(kalvetta, copies), batch_time(yardstick, pictures)
        if i > 0:
            ours.append(t)
            theirs.append(u)
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"batch of {len(pictures)} 12 MP JPEGs, xargs -P 2: kalvetta {a * 1000:7.1f} ms | "
          f"stream-decode {b * 1000:7.1f} ms | ratio {a / b:4.2f}{verdict(a / b, BATCH_TARGET)}")


def compare_stages(inputs, kalvetta, baseline, runs, folder):
    print(f"1024 x 768 in every format against {baseline}:")
    for name in STAGES:
        path = os.path.join(inputs, name)
        ours, theirs = (os.path.join(folder, side + os.path.splitext(name)[1])
                        for side in ("ours", "theirs"))
        shutil.copy(path, ours)
        shutil.copy(path, theirs)
        (a, ac, ap), (b, bc, bp) = alternate([kalvetta, ours], [baseline, theirs], runs)
        print(f"  {name:10} {a * 1000:7.1f} ms cpu {ac * 1000:7.1f} ms {ap:5.1f} MiB | baseline "
              f"{b * 1000:7.1f} ms cpu {bc * 1000:7.1f} ms {bp:5.1f} MiB | wall {a / b:4.2f} "
              f"cpu {ac / bc:4.2f}")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, inputs = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 11
    kalvetta = os.path.join(build, "kalvetta")
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    with tempfile.TemporaryDirectory() as folder:
        pause = f", {PAUSE:g} s before each" if PAUSE else ""
        print(f"{runs} alternating runs each{pause}, medians; peak resident memory; load {load}")
        for label, name, yardstick, *targets in INPUTS:
            compare(label, os.path.join(inputs, name), kalvetta,
                    os.path.join(build, "bench", yardstick), targets, runs, folder)
        compare_batch(inputs, kalvetta, os.path.join(build, "bench", "stream-decode"),
                      max(3, runs // 3), folder)
        if os.environ.get("KALVETTA_BASELINE"):
            compare_stages(inputs, kalvetta, os.environ["KALVETTA_BASELINE"], runs, folder)


main()
