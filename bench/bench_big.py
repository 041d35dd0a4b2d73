#!/usr/bin/python3
"""Large stitched panoramas against plain decoding, whole processes, medians
of alternating runs:

- a 49152 x 8192 baseline JPEG strip made elsewhere (no restart markers):
  orvalen-render against djpeg of the same file, and its peak resident
  size against its textures with their mip levels;
- the same faces written by orvalen-pack (restart markers, decoded on both
  cores): orvalen-render against djpeg of that file;
- a 65496 x 10916 strip, the widest libjpeg writes: it opens;
- in the program under Xvfb: the first frame of the large strip against the
  first frame of a 12288 x 2048 strip, and its sharp frame against the
  headless time;
- the spread of orvalen-render over 7 runs of a 24576 x 4096 strip.

and bench_tiles on the packed strip: the frame rate of its faces in tiles.

  bench_big.py BUILD_DIR"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from xsession import XSession  # noqa: E402

from bench_processes import run  # noqa: E402  (beside this script)

RUNS = 3


def frames_ms(program, path, env):
    """Start to first frame and to sharp frame, on the monotonic clock."""
    start = time.monotonic() * 1000
    p = subprocess.Popen([program, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    first = sharp = None
    try:
        for line in p.stderr:
            fields = line.split()
            if len(fields) >= 3 and fields[0] == "orvalen-trace":
                if fields[2] == "first-frame" and first is None:
                    first = float(fields[1]) - start
                if fields[2] == "sharp-frame":
                    sharp = float(fields[1]) - start
                    break
    finally:
        p.kill()
        p.wait()
    if first is None or sharp is None:
        raise RuntimeError(f"{path} showed no frame")
    return first, sharp


def report(name, figure, floor, limit, unit="ms"):
    ratio = figure / floor
    ok = ratio <= limit
    print(f"{name:56s} {figure:9.1f} {unit}   against {floor:9.1f} {unit}   ratio {ratio:.3f} "
          f"(limit {limit:.2f}) {'ok' if ok else 'OVER'}", flush=True)
    return ok


def main():
    build = sys.argv[1]
    render, pack, program, make = (os.path.join(build, "cli", "orvalen-render"), os.path.join(build, "cli", "orvalen-pack"),
                                   os.path.join(build, "app", "orvalen"), os.path.join(build, "tests", "gui", "make_strip"))
    work = tempfile.mkdtemp(prefix="orvalen-bench-big-")
    strip, packed, small, widest, medium = (os.path.join(work, n) for n in
                                            ("strip.orvp", "packed.orvp", "small.orvp", "widest.orvp", "medium.orvp"))
    out = os.path.join(work, "out.png")
    subprocess.run([make, "49152", "8192", strip], check=True)
    subprocess.run([make, "12288", "2048", small], check=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("GLIBC_TUNABLES", None)
    subprocess.run([pack, strip, "-o", packed], check=True, env=env)
    ok = True

    # A first run of each warms the page cache and the allocator's view of memory.
    renders, decodes, peaks, packed_renders, packed_decodes = [], [], [], [], []
    run([render, "--size", "800x600", strip, "-o", out], env)
    for _ in range(RUNS):
        decodes.append(run(["djpeg", "-outfile", "/dev/null", strip], env)[0])
        wall, peak = run([render, "--size", "800x600", strip, "-o", out], env)
        renders.append(wall)
        peaks.append(peak)
        packed_decodes.append(run(["djpeg", "-outfile", "/dev/null", packed], env)[0])
        packed_renders.append(run([render, "--size", "800x600", packed, "-o", out], env)[0])
    textures = 6 * 8192 * 8192 * 4 * 4 / 3 / 2**20
    headless = statistics.median(renders) * 1000
    ok &= report("49152x8192 strip from elsewhere: orvalen-render / djpeg", headless,
                 statistics.median(decodes) * 1000, 1.5)
    ok &= report("  its peak resident size / its textures with mip levels", max(peaks), textures, 1.15, "MiB")
    ok &= report("the same faces by orvalen-pack: orvalen-render / djpeg", statistics.median(packed_renders) * 1000,
                 statistics.median(packed_decodes) * 1000, 1.1)
    print(f"{'  files':56s} {os.path.getsize(strip) / 2**20:9.1f} MiB and {os.path.getsize(packed) / 2**20:.1f} MiB")

    r = subprocess.run([os.path.join(build, "bench", "bench_tiles"), packed], env=env)
    ok &= r.returncode == 0

    subprocess.run([make, "65496", "10916", widest], check=True)
    wall, peak = run([render, "--size", "800x600", widest, "-o", out], env)
    print(f"{'65496x10916 strip: opens':56s} {wall * 1000:9.1f} ms   peak {peak:.0f} MiB   ok", flush=True)
    os.remove(widest)

    with XSession() as x:
        genv = dict(x.env, XDG_CONFIG_HOME=env["XDG_CONFIG_HOME"], XDG_DATA_HOME=env["XDG_DATA_HOME"],
                    ORVALEN_TRACE="1")
        big_first, big_sharp, small_first = [], [], []
        frames_ms(program, small, genv)
        for _ in range(RUNS):
            small_first.append(frames_ms(program, small, genv)[0])
            first, sharp = frames_ms(program, strip, genv)
            big_first.append(first)
            big_sharp.append(sharp)
    ok &= report("first frame: the 49152x8192 strip / a 12288x2048 strip", statistics.median(big_first),
                 statistics.median(small_first), 2.0)
    # Without restart markers the rows the opening view needs (down to 85%
    # of the faces' height) come after as much of plain decoding: the least
    # the first frame can take, printed beside the figure.
    print(f"{'  the opening view rows alone: 0.85 x djpeg of the strip':56s} "
          f"{0.85 * statistics.median(decodes) * 1000:9.1f} ms", flush=True)
    sharp = statistics.median(big_sharp)
    ok &= report("its sharp frame / the headless time + 300 ms", sharp, headless + 300, 1.0)

    subprocess.run([make, "24576", "4096", medium], check=True)
    spread = sorted(run([render, "--size", "800x600", medium, "-o", out], env)[0] * 1000 for _ in range(7))
    print(f"{'24576x4096 strip, 7 runs of orvalen-render':56s} min {spread[0]:.0f} ms, median {spread[3]:.0f} ms, "
          f"max {spread[-1]:.0f} ms", flush=True)
    for f in (strip, packed, small, medium, out):
        if os.path.exists(f):
            os.remove(f)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
