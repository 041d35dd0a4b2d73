#!/usr/bin/python3
"""A 360° photo opened directly against the same photo packed first, for an
8192 x 4096 baseline JPEG (smooth colours with fine noise, as a photograph
has): orvalen-render of the photo against orvalen-pack followed by
orvalen-render of its strip, whole processes, medians of alternating runs;
the photo's peak resident size measured from outside (the software GL's
textures included) against a fixed ceiling; and, under Xvfb, the program's
start to its first full-resolution frame of the photo against the same for
the packed strip.

  bench_photo.py BUILD_DIR"""
import os
import queue
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageFilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from xsession import XSession  # noqa: E402

from bench_processes import run  # noqa: E402  (beside this script)

RUNS = 3
TIME_LIMIT = 0.5     # the photo against packing and rendering it
MEMORY_LIMIT = 768   # MiB: the photo, 4096-pixel faces with mip levels, the GL context
FRAME_LIMIT = 1.2    # start to first frame, the photo against its packed strip


def make_photo(path):
    w, h = 8192, 4096
    bands = [Image.linear_gradient("L").resize((w, h)), Image.radial_gradient("L").resize((w, h)),
             Image.effect_noise((w, h), 40).filter(ImageFilter.GaussianBlur(1.2))]
    noise = Image.effect_noise((w, h), 25)
    photo = Image.merge("RGB", [Image.blend(b, noise, 0.3) for b in bands])
    photo.save(path, "JPEG", quality=90)


def first_frame_ms(args, env, wait_for_sharp=5.0):
    """Start to the frame that shows the panorama at full resolution: the
    sharp frame of a program that paints in progressively, else its first."""
    start = time.monotonic() * 1000
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in p.stderr] + [lines.put(None)], daemon=True).start()
    try:
        first, deadline = None, time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                line = lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            fields = line.split()
            if len(fields) >= 3 and fields[0] == "orvalen-trace":
                if fields[2] == "sharp-frame":
                    return float(fields[1]) - start
                if fields[2] == "first-frame" and first is None:
                    first = float(fields[1]) - start
                    deadline = time.monotonic() + wait_for_sharp
        if first is None:
            raise RuntimeError(f"{args[0]} showed no frame")
        return first
    finally:
        p.kill()
        p.wait()


def report(name, figure, floor, limit, unit):
    ratio = figure / floor
    ok = ratio <= limit
    print(f"{name:52s} {figure:9.1f} {unit}   against {floor:9.1f} {unit}   ratio {ratio:.3f} "
          f"(limit {limit:.2f}) {'ok' if ok else 'OVER'}")
    return ok


def main():
    build = sys.argv[1]
    render, pack, program = (os.path.join(build, "cli", "orvalen-render"), os.path.join(build, "cli", "orvalen-pack"),
                             os.path.join(build, "app", "orvalen"))
    work = tempfile.mkdtemp(prefix="orvalen-bench-photo-")
    photo, packed, out = (os.path.join(work, "photo.jpg"), os.path.join(work, "photo.orvp"),
                          os.path.join(work, "out.png"))
    make_photo(photo)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("GLIBC_TUNABLES", None)

    direct, pair, peaks, pair_peaks = [], [], [], []
    for _ in range(RUNS):  # alternating, so that neither gets a warmer machine
        wall, peak = run([render, "--size", "800x600", photo, "-o", out], env)
        direct.append(wall)
        peaks.append(peak)
        pack_wall, pack_peak = run([pack, photo, "-o", packed], env)
        render_wall, render_peak = run([render, "--size", "800x600", packed, "-o", out], env)
        pair.append(pack_wall + render_wall)
        pair_peaks.append(max(pack_peak, render_peak))
    ok = report("orvalen-render of the photo / pack + render", statistics.median(direct) * 1000,
                statistics.median(pair) * 1000, TIME_LIMIT, "ms")
    ok &= report("  its peak resident size / the ceiling", max(peaks), MEMORY_LIMIT, 1.0, "MiB")
    print(f"{'  (pack + render peaked at':52s} {max(pair_peaks):9.1f} MiB)")

    with XSession() as x:
        genv = dict(x.env, **{k: env[k] for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME")}, ORVALEN_TRACE="1")
        ours, strip = [], []
        for _ in range(RUNS):
            ours.append(first_frame_ms([program, photo], genv))
            strip.append(first_frame_ms([program, packed], genv))
    ok &= report("start to first full frame: the photo / its strip", statistics.median(ours),
                 statistics.median(strip), FRAME_LIMIT, "ms")
    for f in (photo, packed, out):
        os.remove(f)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
