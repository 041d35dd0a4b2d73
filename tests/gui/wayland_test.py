#!/usr/bin/python3
"""The real program as a native Wayland client, on sway's headless backend
with no X server at all: its window and picture, the zoom keys, a drag and
the wheel from a virtual pointer, full screen on and off, and Escape closing
it; checked by grim's screenshots and the compositor's own tree."""
import os
import shutil
import sys
import tempfile
import time

from PIL import ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from waylandsession import WaylandSession  # noqa: E402
from xsession import Checks, Home, Program, until  # noqa: E402

PROGRAM, SOURCE, POINTER, DRAG_SOURCE = sys.argv[1:5]
SAMPLE = os.path.join(SOURCE, "sample", "sample.orvp")
YELLOW = (222, 186, 72)  # the sample panorama's ground colour
check = Checks("wayland_test")


def yellow_share(image):
    near = sum(1 for p in image.getdata() if sum(abs(a - b) for a, b in zip(p, YELLOW)) < 60)
    return near / (image.width * image.height)


def difference(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


def still(w, timeout=30):
    """A screenshot once two in a row agree: the camera's glide is over."""
    end = time.time() + timeout
    last = w.screenshot()
    while time.time() < end:
        time.sleep(0.5)
        shot = w.screenshot()
        if difference(last, shot) < 0.5:
            return shot
        last = shot
    return last


def changed_by(w, before, what, act, name):
    """Acts, and waits for the screen to change from before (the program
    may take the input late on a loaded machine) and to come to rest."""
    act()
    until(lambda: difference(before, w.screenshot()) > 5, 30, 0.2)
    after = still(w)
    d = difference(before, after)
    check(d > 5, f"{what} (mean difference {d:.1f})", [(f"{name}-before.png", before), (f"{name}-after.png", after)])
    return after


def dropped_file(w, root):
    """A file dragged from another client and dropped on the view opens, as
    from a file manager. The compositor tiles the two windows side by side,
    the viewer on the left."""
    dropped = os.path.join(root, "gezogen Ä.orvp")
    shutil.copy(SAMPLE, dropped)
    source = Program([DRAG_SOURCE, dropped], w.env)
    try:
        w.wait_for_window("drag source")
        # Once the compositor has tiled it beside the viewer and it is drawn.
        until(lambda: w.screenshot().getpixel((w.width * 3 // 4, w.height // 2)) == (40, 90, 200), 30, 0.2)
        y = w.height // 2
        w.pointer("move", w.width * 3 // 4, y, "wait", 200, "press", "wait", 300,
                  *[a for step in range(1, 11) for a in ("move", w.width * 3 // 4 - step * w.width // 20, y, "wait", 40)],
                  "wait", 300, "release")
        try:
            line = source.wait_line("", timeout=10)
        except AssertionError as e:
            line = str(e)[:300]
        check(line.strip() == "dropped", f"the drag source says the viewer took the drop ({line.strip()!r})")
        try:
            w.wait_for_window("gezogen Ä.orvp - Tessaly CAD Panorama", 15)
            opened = True
        except RuntimeError as e:
            print("    ", e)
            opened = False
        check(opened, "the dropped file is the one open")
    finally:
        source.kill()


def the_program_on_sway(w, root):
    """The program's window, keys, pointer, drop and full screen, one after the
    other in one start of the program."""
    home = Home(root, "wayland")
    p = Program([PROGRAM, SAMPLE], dict(w.env, **home.env))
    try:
        window = w.wait_for_window("sample.orvp - Tessaly CAD Panorama")
        check(window["shell"] == "xdg_shell",
              f"the program is a native Wayland client (its shell: {window['shell']}), with no X server")
        until(lambda: yellow_share(w.screenshot()) > 0.4, 30, 0.3)
        shot = still(w)
        share = yellow_share(shot)
        check(share > 0.4, f"its window shows the panorama ({share:.0%} of the screen its ground colour)",
              [("opening.png", shot)])

        w.pointer("move", w.width // 2, w.height // 2)
        shot = changed_by(w, shot, "minus zooms out", lambda: w.keys("minus", "minus"), "minus")
        shot = changed_by(w, shot, "plus zooms in", lambda: w.keys("plus", "plus"), "plus")
        shot = changed_by(w, shot, "a drag turns the view",
                          lambda: w.pointer("drag", 500, 400, 700, 420, 12), "drag")
        shot = changed_by(w, shot, "the wheel zooms", lambda: w.pointer("wheel", 3), "wheel")
        dropped_file(w, root)

        def viewer():
            return [x for x in w.windows() if "Tessaly CAD Panorama" in x["name"]]
        w.keys("F11")
        until(lambda: viewer() and viewer()[0]["fullscreen"], 15, 0.2)
        full = viewer()
        check(bool(full) and full[0]["fullscreen"], "F11 makes the window full screen")
        shot = still(w)
        dark = sum(1 for p in shot.getdata() if sum(p) < 60) / (shot.width * shot.height)
        check(dark < 0.05, f"and the view still draws the panorama ({dark:.0%} of the screen black)",
              [("fullscreen.png", shot)])
        w.keys("Escape")
        until(lambda: viewer() and not viewer()[0]["fullscreen"], 15, 0.2)
        full = viewer()
        check(bool(full) and not full[0]["fullscreen"], "Escape leaves full screen")
        w.keys("Escape")
        try:
            code = p.finish(15)
        except Exception:
            code = None
        check(code == 0, f"a second Escape closes the program (exit {code})")
        if code != 0:
            print("compositor:", w.compositor_log()[-2000:])
            print("program:", p.stderr()[-2000:])
    finally:
        p.kill()


def main():
    root = tempfile.mkdtemp(prefix="orvalen-wayland-")
    print("the program's home in", root)
    with WaylandSession(POINTER) as w:
        check.step(the_program_on_sway, w, root, session=w)
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
