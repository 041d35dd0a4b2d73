#!/usr/bin/python3
"""A step to the next panorama in the folder against a first open of the same
file, in the same run, for a 12288 x 2048 JPEG strip and an 8192 x 4096
360-degree photo: the first open from the program's start to the trace's
"sharp-frame" line, with the file in the page cache already; the step from the
key press to the next "sharp-frame", after the program has shown the previous
file sharp and had time to decode its neighbour ahead. Both on the monotonic
clock, which the trace prints and this script reads.

  bench_steps.py PROGRAM FLOOR   (FLOOR: bench_startup_floor, which makes the strip)"""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from xsession import XSession  # noqa: E402

RUNS = 3
LIMIT = 0.3
AHEAD_S = 6.0  # time given to the decode ahead before the step


class Traced:
    """The program with ORVALEN_TRACE, its trace lines read as they come."""

    def __init__(self, args, env):
        self.p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.p.stderr:
            if line.startswith("orvalen-trace"):
                _, ms, phase = line.split()[:3]
                self.lines.put((phase, float(ms)))

    def until(self, phase, timeout=120):
        deadline = time.monotonic() + timeout
        while True:
            got, ms = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            if got == phase:
                return ms

    def until_sharp(self):
        return self.until("sharp-frame")

    def close(self):
        self.p.kill()
        self.p.wait()


def cached(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def first_open_ms(program, path, env):
    cached(path)
    start = time.monotonic() * 1000
    t = Traced([program, path], env)
    try:
        return t.until_sharp() - start
    finally:
        t.close()


def step_ms(x, program, first, second, env):
    t = Traced([program, first], env)
    try:
        t.until_sharp()
        wid = x.wait_for_window("^" + os.path.basename(first) + " - ")
        time.sleep(AHEAD_S)
        x.xdotool("windowfocus", "--sync", wid)
        start = time.monotonic() * 1000
        x.xdotool("key", "space")
        ms = t.until_sharp() - start
        x.wait_for_window("^" + os.path.basename(second) + " - ")
        return ms
    finally:
        t.close()


def main():
    program, floor = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="orvalen-bench-steps-")
    strips, photos = os.path.join(work, "strips"), os.path.join(work, "photos")
    os.makedirs(strips)
    os.makedirs(photos)
    subprocess.run([floor, "--make", os.path.join(strips, "a.orvp")], check=True)
    shutil.copy(os.path.join(strips, "a.orvp"), os.path.join(strips, "b.orvp"))
    noise = Image.merge("RGB", [Image.effect_noise((8192, 4096), 40 + 10 * i) for i in range(3)])
    noise = Image.blend(noise, Image.linear_gradient("L").resize((8192, 4096)).convert("RGB"), 0.5)
    noise.save(os.path.join(photos, "a.jpg"), quality=90)
    shutil.copy(os.path.join(photos, "a.jpg"), os.path.join(photos, "b.jpg"))
    ok = True
    with XSession(window_manager=True) as x:
        env = dict(x.env, ORVALEN_TRACE="1", XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        for name, folder, ending in (("12288x2048 JPEG strip", strips, ".orvp"),
                                     ("8192x4096 JPEG photo", photos, ".jpg")):
            a, b = os.path.join(folder, "a" + ending), os.path.join(folder, "b" + ending)
            firsts, steps = [], []
            for _ in range(RUNS):  # alternating, so that neither gets a warmer machine
                firsts.append(first_open_ms(program, b, env))
                steps.append(step_ms(x, program, a, b, env))
            figure, base = min(steps), min(firsts)
            ratio = figure / base
            print(f"{'step to the next, ' + name:44s} {figure:10.2f} ms   first open {base:10.2f} ms   "
                  f"ratio {ratio:.3f} (limit {LIMIT:.2f}) {'ok' if ratio <= LIMIT else 'OVER'}", flush=True)
            ok &= ratio <= LIMIT
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
