#!/usr/bin/python3
"""Times how long the program takes to map its window on a virtual X display with a
window manager (Xvfb, openbox), and its peak resident memory over the whole run
(the window shown, the bitmap written, then Esc), as /usr/bin/time reports it. Also
times the 256 x 256 run without a display. Prints medians of RUNS runs.

usage: bench/window_start.py KALVETTA [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image


def wait_until(test, seconds):
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        if test():
            return True
        time.sleep(0.001)
    return False


def start_display(folder):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0",
                               "800x600x24", "-nolisten", "tcp"], pass_fds=(write,),
                              stderr=subprocess.DEVNULL)
    os.close(write)
    display = ":" + os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    wait_until(lambda: subprocess.run(["xprop", "-root"], env=env,
                                      capture_output=True).returncode == 0, 10)
    manager = subprocess.Popen(["openbox"], env=env, stderr=subprocess.DEVNULL)
    wait_until(lambda: b"window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True).stdout, 10)
    return env, [server, manager]


def mapped_windows(env):
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=env,
                         capture_output=True, text=True).stdout
    return out.count("0x")


def peak_kib(report):
    with open(report) as f:
        return int(f.read().split()[-1])


def window_run(kalvetta, picture, env):
    """Seconds until the window manager manages the window, and peak KiB."""
    before = mapped_windows(env)
    report = picture + ".time"
    start = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report, kalvetta, picture],
                             env=env, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: mapped_windows(env) > before, 20):
        sys.exit("no window")
    mapped = time.perf_counter() - start
    output = picture.rsplit(".", 1)[0] + "_new.bmp"
    wait_until(lambda: os.path.exists(output) and os.path.getsize(output) == 196662, 20)
    window = subprocess.run(["xdotool", "search", "--name", "^Kalvetta$"], env=env,
                            capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env)
    subprocess.run(["xdotool", "keydown", "Escape"], env=env)
    subprocess.run(["xdotool", "keyup", "Escape"], env=env)
    if child.wait() != 0:
        sys.exit("the windowed run failed")
    os.remove(output)
    # The window manager forgets the window a moment after it is gone.
    wait_until(lambda: mapped_windows(env) == before, 10)
    return mapped, peak_kib(report)


def headless_run(kalvetta, picture):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    report = picture + ".time"
    start = time.perf_counter()
    if subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, kalvetta, picture],
                      env=env).returncode != 0:
        sys.exit("the headless run failed")
    return time.perf_counter() - start, peak_kib(report)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    kalvetta = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 11
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "photo.png")
        Image.open(os.path.join(here, "..", "samples", "sample.jpg")).convert("RGB").resize(
            (256, 256)).save(picture)
        env, servers = start_display(folder)
        try:
            runs_x = [window_run(kalvetta, picture, env) for _ in range(runs + 1)][1:]
        finally:
            for server in reversed(servers):
                server.terminate()
                server.wait()
        runs_h = [headless_run(kalvetta, picture) for _ in range(runs + 1)][1:]
    print(f"{runs} runs each, medians")
    print(f"X window mapped  {statistics.median(t for t, _ in runs_x) * 1000:7.1f} ms  "
          f"peak {statistics.median(m for _, m in runs_x) / 1024:6.1f} MiB")
    print(f"headless 256     {statistics.median(t for t, _ in runs_h) * 1000:7.1f} ms  "
          f"peak {statistics.median(m for _, m in runs_h) / 1024:6.1f} MiB")


if __name__ == "__main__":
    main()
