#!/usr/bin/python3
"""Renders doc/orvalen.png, the README's picture: the program on the sample
panorama in a window managed by openbox on a virtual screen, a little turned
from its opening view, scaled down and reduced to a small palette.

  make_readme_picture.py BUILD_DIR     (run by hand after the build)"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
from xsession import Home, Program, XSession, drag, settle  # noqa: E402


def main():
    program = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"), "app", "orvalen")
    with XSession(1280, 900, window_manager=True) as x:
        home = Home(tempfile.mkdtemp(prefix="orvalen-picture-"), "home")
        p = Program([program, os.path.join(ROOT, "sample", "sample.orvp")], dict(x.env, **home.env))
        try:
            wid = x.wait_for_window("Tessaly CAD Panorama", 30)
            x.xdotool("windowsize", "--sync", wid, 960, 600)
            x.xdotool("windowmove", "--sync", wid, 100, 100)
            settle(2.0)
            g = x.xdotool("getwindowgeometry", wid)
            left, top = map(int, re.search(r"Position: (-?\d+),(-?\d+)", g).groups())
            w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", g).groups())
            drag(x, (left + 400, top + 300), -150, steps=8)
            x.xdotool("mousemove", left + w + 50, top + h + 50)
            settle(2.5)
            # The window manager's frame around the window, title bar included.
            tree = subprocess.run(["xwininfo", "-tree", "-id", wid], env=x.env, capture_output=True,
                                  text=True).stdout
            frame = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            shot = x.screenshot(frame)
        finally:
            p.kill()
    small = shot.resize((shot.width * 2 // 3, shot.height * 2 // 3))
    out = os.path.join(ROOT, "doc", "orvalen.png")
    small.quantize(colors=128, dither=0).save(out, optimize=True)
    print(out, os.path.getsize(out), "bytes")


if __name__ == "__main__":
    main()
