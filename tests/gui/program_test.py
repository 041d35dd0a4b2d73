#!/usr/bin/python3
"""The real program under Xvfb with temporary XDG folders, driven with
xdotool and checked by screenshots and by the files it writes."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Checks, Home, Program, XSession, differs, drag, mean_difference, until  # noqa: E402

PROGRAM, SOURCE, XDND_DROP, RENDER, CLIPBOARD = sys.argv[1:6]
SAMPLE = os.path.join(SOURCE, "sample", "sample.orvp")
NOT_AN_IMAGE = os.path.join(SOURCE, "tests", "fixtures", "containers", "not_an_image.orvp")
MIME = "application/x-tessalycad-panorama"
check = Checks("program_test")


def run(x, home, *args):
    return Program([PROGRAM, *args], dict(x.env, **home.env))


def window_name(x, wid):
    return x.xdotool("getwindowname", wid).strip()


def main_window(x, timeout=30, program=None):
    try:
        return x.wait_for_window("Tessaly CAD Panorama", timeout)
    except RuntimeError:
        if program:
            state = program.process.poll()
            stacks = program.keep_stacks()
            program.kill()
            raise RuntimeError(f"no main window; program exit {state}; its threads' stacks: {stacks}; "
                               f"stderr {program.stderr()[-1500:]}")
        raise


def placed_window(x, p):
    """The program's main window, at the top left, 640 x 480, its opening animation over."""
    wid = main_window(x, program=p)
    x.xdotool("windowmove", wid, 0, 0)
    x.xdotool("windowsize", wid, 640, 480)
    # On a loaded machine the animation can take longer than its time.
    x.drawn(wid)
    return wid


def close(x, p, wid):
    """Escape in the view closes the program. On a loaded machine the first
    press can come before the view takes keys; a user would press again."""
    for _ in range(3):
        x.xdotool("mousemove", "--window", wid, 200, 200)
        x.xdotool("click", 1)
        x.xdotool("key", "Escape")
        try:
            return p.finish(10)
        except subprocess.TimeoutExpired:
            continue
    return p.finish(10)


def start_and_close(x, home, *args):
    """Starts the program, waits for its main window and closes it again."""
    p = run(x, home, *args)
    try:
        close(x, p, main_window(x, program=p))
    finally:
        p.kill()


def first_start(x, root):
    home = Home(root, "first")
    p = run(x, home)
    try:
        wid = main_window(x, program=p)
        check(window_name(x, wid) == "Unbenannt - Tessaly CAD Panorama", "an empty start is titled Unbenannt")
        check(close(x, p, wid) == 0, "Escape closes the empty window")
    finally:
        p.kill()
    user = home.user_hive()
    expected = ('"WindowWidth"=dword:00000320\n"WindowHeight"=dword:00000320\n"EnableMipmaps"=dword:00000001\n'
                '"MouseDrag"="0.3000000000"\n"MouseInertia"="0.1500000000"\n"MouseLockDrag"="0.3500000000"\n'
                '"LogoSize"="100.0000000000"\n"Projection"="auto"\n"AutoRotateDelay"=dword:00000000\n'
                '"AutoRotateSpeed"="5.0000000000"\n')
    check("[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n" + expected in user,
          "the ten preferences with their exact encodings")
    classes = home.classes_hive()
    keys = [line for line in classes.splitlines() if line.startswith("[") and "\\shell]" not in line
            and not line.endswith("\\open]") and not line.endswith("\\print]") and not line.endswith("\\printto]")]
    check([k.split("\\", 1)[1].rstrip("]") for k in keys] ==
          ["TessalyCAD.Orvalen.Document", "TessalyCAD.Orvalen.Document\\DefaultIcon",
           "TessalyCAD.Orvalen.Document\\shell\\open\\command", "TessalyCAD.Orvalen.Document\\shell\\print\\command",
           "TessalyCAD.Orvalen.Document\\shell\\printto\\command", ".orvp", ".orvp\\ShellNew", ".orvp2",
           ".orvp2\\ShellNew"], "the nine classes entries in order")
    env = dict(os.environ, **home.env)
    for name in ("sample.orvp", "sample.orvp2"):
        t = subprocess.run(["xdg-mime", "query", "filetype", os.path.join(SOURCE, "sample", name)], env=env,
                           capture_output=True, text=True).stdout.strip()
        check(t == MIME, f"xdg-mime gives {name} our type ({t})")
    desktop = os.path.join(home.env["XDG_DATA_HOME"], "applications", "tessalycad-orvalen.desktop")
    v = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    check(v.returncode == 0, f"the desktop entry is valid {v.stdout.strip()}")
    d = subprocess.run(["xdg-mime", "query", "default", MIME], env=env, capture_output=True, text=True).stdout.strip()
    check(d == "tessalycad-orvalen.desktop", f"xdg-mime names the program the default ({d})")


def extension_of_another_type(x, root):
    home = Home(root, "other")
    pkg = os.path.join(home.env["XDG_DATA_HOME"], "mime", "packages")
    os.makedirs(pkg)
    with open(os.path.join(pkg, "other.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">'
                '<mime-type type="application/x-other-viewer"><glob pattern="*.orvp"/></mime-type></mime-info>\n')
    subprocess.run(["update-mime-database", os.path.join(home.env["XDG_DATA_HOME"], "mime")], check=True)
    start_and_close(x, home)
    classes = home.classes_hive()
    check("[HKEY_CLASSES_ROOT\\.orvp]" not in classes and "[HKEY_CLASSES_ROOT\\.orvp2]" in classes,
          "an extension of another MIME type is left alone")
    env = dict(os.environ, **home.env)
    t = subprocess.run(["xdg-mime", "query", "filetype", SAMPLE], env=env, capture_output=True, text=True).stdout
    check(t.strip() == "application/x-other-viewer", "the other type keeps .orvp")


def open_and_navigate(x, root):
    home = Home(root, "navigate")
    p = run(x, home, SAMPLE)
    try:
        wid = main_window(x, program=p)
        check(window_name(x, wid) == "sample.orvp - Tessaly CAD Panorama", "the title names the file")
        x.xdotool("windowmove", wid, 0, 0)
        x.xdotool("windowsize", wid, 640, 480)
        shot = x.drawn(box=(0, 40, 640, 470))
        shot.save(os.path.join(root, "opened.png"))
        # The north face's yellow fills the middle (its grid lines are darker).
        area = shot.crop((280, 100, 360, 180)).resize((1, 1)).getpixel((0, 0))
        check(area[0] > 150 and area[1] > 120 and area[2] < 110 and area[0] > area[2] + 80,
              f"the sample's north face is in front ({area})", [("opened.png", shot)])
        corner = shot.getpixel((600, 440))
        check(sum(corner) > 550, f"the overlay sits at the bottom right ({corner})", [("opened.png", shot)])
        box = (0, 40, 640, 470)
        drag(x, (300, 250), 120)
        turned = x.changed(shot, box)
        check(differs(shot, turned, box), "a drag turns the view", [("before-drag.png", shot), ("after-drag.png", turned)])
        drag(x, (300, 250), 100, steps=5, modifier="ctrl")
        # Once the spin has begun, it goes on: a later screenshot differs.
        a = x.differing(turned, box, threshold=2.0)
        b = x.differing(a, box, threshold=2.0)
        check(differs(a, b, box, 2.0), "a Ctrl drag keeps spinning", [("spin-a.png", a), ("spin-b.png", b)])
        x.xdotool("click", 1)
        # Come to rest, it stays.
        a = x.still(box=box)
        time.sleep(0.5)
        b = x.screenshot()
        check(not differs(a, b, box, 0.5), "a plain click lets the spin glide to a stop",
              [("stopped-a.png", a), ("stopped-b.png", b)])
        x.xdotool("click", 4)
        x.xdotool("click", 4)
        zoomed = x.changed(b, box)
        check(differs(b, zoomed, box), "the wheel zooms", [("before-zoom.png", b), ("after-zoom.png", zoomed)])
        check(close(x, p, wid) == 0, "Escape closes the program")
    finally:
        p.kill()


def projections(x, root):
    """The projections from the keys and the Ansicht menu, the little planet and Home, looking straight up."""
    home = Home(root, "projections")
    p = run(x, home, SAMPLE)
    try:
        wid = placed_window(x, p)
        x.xdotool("windowfocus", "--sync", wid)
        opened = x.screenshot()
        box = (0, 40, 640, 470)

        def zoom_out(presses, before):
            """The view once presses of minus have zoomed it out from before
            and it has come to rest."""
            for _ in range(presses):
                x.xdotool("key", "minus")
                time.sleep(0.02)
            return x.changed(before, box)

        def dark(px):
            return sum(px) < 30

        # F, zoomed out all the way: the whole sphere as a disc, the corners the background.
        x.xdotool("key", "f")
        fisheye = zoom_out(40, opened)
        # (The overlay sits at the bottom right.)
        corners = [fisheye.getpixel(c) for c in ((4, 44), (635, 44), (4, 465), (100, 465))]
        middle = fisheye.crop((200, 150, 440, 360)).resize((1, 1)).getpixel((0, 0))
        check(all(dark(c) for c in corners) and not dark(middle),
              f"F draws the fisheye's disc with black corners ({corners}, middle {middle})", [("fisheye.png", fisheye)])

        # The menu: Ansicht, Projektion, Geradlinig: the flat view, as wide as it goes.
        x.through_menu(wid, p.process.pid, "alt+a", "p", "g")
        flat = x.changed(fisheye, box)
        corners = [flat.getpixel(c) for c in ((4, 44), (4, 465))]
        check(not any(dark(c) for c in corners) and differs(fisheye, flat, box),
              f"the menu's Geradlinig draws the flat view ({corners})", [("flat.png", flat)])

        # L: the little planet, zoomed out: the ground in the middle, the sky-blue top face in the corners.
        x.xdotool("key", "l")
        planet = zoom_out(20, flat)
        sky = [planet.getpixel(c) for c in ((6, 46), (633, 46), (6, 463))]
        check(all(c[2] > 180 and c[2] > c[0] + 40 for c in sky) and differs(flat, planet, box),
              f"L draws the little planet with the sky around it ({sky})", [("planet.png", planet)])

        # Home leaves the planet for the opening view.
        x.xdotool("key", "Home")
        back = x.changed(planet, box)
        check(not differs(opened, back, box, 3.0), "Home returns to the opening view",
              [("opened.png", opened), ("home.png", back)])

        # Up, held: straight up at the zenith, the top face fills the view.
        for _ in range(14):
            x.xdotool("key", "Up")
            time.sleep(0.03)
        up = x.changed(back, box)
        zenith = up.crop((200, 150, 440, 360)).resize((1, 1)).getpixel((0, 0))
        check(zenith[2] > 180 and zenith[2] > zenith[0] + 40, f"the view looks straight up at the sky ({zenith})",
              [("zenith.png", up)])
        check(close(x, p, wid) == 0, "Escape closes the program")
    finally:
        p.kill()


def turning_by_itself(x, root):
    """D and the Ansicht menu switch the turn by itself on and off; a click stops it until its delay is over."""
    home = Home(root, "turning")
    p = run(x, home, SAMPLE)
    try:
        wid = placed_window(x, p)
        x.xdotool("windowfocus", "--sync", wid)
        box = (0, 40, 640, 470)
        shots = {}

        def shot(name, after=0.0):
            """A screenshot after a look of after seconds at a view that
            must not move meanwhile."""
            time.sleep(after)
            shots[name] = x.screenshot()
            return shots[name]

        def turned(name, since):
            """The first screenshot that has moved from since's."""
            shots[name] = x.differing(shots[since], box, threshold=0.5)

        def rested(name):
            """The screenshot once the view has come to rest."""
            shots[name] = x.still(box=box)

        def moved(a, b):
            return differs(shots[a], shots[b], box, 0.5)

        shot("opened")
        shot("idle", 2.0)
        check(not moved("opened", "idle"), "by default the view does not turn by itself")
        x.xdotool("key", "d")
        turned("d", "idle")
        check(moved("idle", "d"), "D sets the view turning", [("idle.png", shots["idle"]), ("d.png", shots["d"])])
        x.xdotool("key", "d")
        rested("off")
        shot("off-later", 1.5)
        check(not moved("off", "off-later"), "D again stops it")
        x.through_menu(wid, p.process.pid, "alt+a", "d")
        turned("menu", "off-later")
        check(moved("off-later", "menu"), "the menu's Automatisch drehen sets it turning",
              [("menu.png", shots["menu"])])
        x.xdotool("mousemove", "--window", wid, 320, 240, "click", "1")
        rested("clicked")
        shot("clicked-later", 1.5)
        check(not moved("clicked", "clicked-later"), "a click stops the turn at once")
        check(close(x, p, wid) == 0, "Escape closes the program")
    finally:
        p.kill()


def title_after(x, wid, keys, expected, timeout=30):
    """The window's title once a key or a button has taken the view to another file."""
    x.xdotool("mousemove", "--window", wid, 320, 240)
    for key in keys.split():
        if key.startswith("button"):
            x.xdotool("click", key[len("button"):])
        else:
            x.xdotool("key", key)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        name = window_name(x, wid)
        if name == expected:
            return name
        time.sleep(0.1)
    return window_name(x, wid)


def folder_steps(x, root):
    """Space, Page Down, the forward button step to the next panorama of the folder, Backspace,
    Page Up, the back button to the previous, in the file manager's order, wrapping around, past
    files that are no panoramas, finding files added and passing over files gone."""
    home = Home(root, "folder")
    folder = os.path.join(root, "folder-steps")
    os.makedirs(folder)
    photos = os.path.join(SOURCE, "tests", "fixtures", "photos")
    for name, source in (("Bild 2.orvp", SAMPLE), ("bild 10.orvp", SAMPLE), ("Äpfel.jpg", os.path.join(photos, "plain.jpg")),
                         ("foto.jpg", os.path.join(photos, "not_panorama.jpg")), ("notiz.orvp", None), ("liste.txt", None)):
        if source:
            shutil.copy(source, os.path.join(folder, name))
        else:
            with open(os.path.join(folder, name), "w") as f:
                f.write("kein Panorama\n")
    p = run(x, home, os.path.join(folder, "Bild 2.orvp"))
    try:
        wid = placed_window(x, p)
        x.xdotool("windowfocus", "--sync", wid)
        title = lambda name: f"{name} - Tessaly CAD Panorama"  # noqa: E731
        steps = [("space", "bild 10.orvp", "Space: the next by number, not by letters"),
                 ("Next", "Äpfel.jpg", "Page Down passes over the files that are no panoramas and wraps to the first"),
                 ("BackSpace", "bild 10.orvp", "Backspace goes back, wrapping the other way"),
                 ("Prior", "Bild 2.orvp", "Page Up goes back"),
                 ("button9", "bild 10.orvp", "the mouse's forward button goes on"),
                 ("button8", "Bild 2.orvp", "and its back button back")]
        for keys, name, what in steps:
            check(title_after(x, wid, keys, title(name)) == title(name), what)
        os.remove(os.path.join(folder, "bild 10.orvp"))
        shutil.copy(SAMPLE, os.path.join(folder, "Bild 3.orvp"))
        check(title_after(x, wid, "space", title("Bild 3.orvp")) == title("Bild 3.orvp"),
              "a file added meanwhile is found, one removed passed over")
        os.remove(os.path.join(folder, "Bild 3.orvp"))
        check(title_after(x, wid, "space", title("Äpfel.jpg")) == title("Äpfel.jpg"),
              "the open file itself gone, the step goes on from where it was")
        boxes = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^orvalen$"], env=x.env,
                               capture_output=True, text=True).stdout.split()
        check(not boxes, "no message box came up")
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def saved_view(x, root):
    """Ctrl+S writes the view as orvalen-render draws it; Ctrl+C and Ctrl+Insert put it on the
    clipboard."""
    home = Home(root, "saved-view")
    p = run(x, home, SAMPLE)
    try:
        wid = placed_window(x, p)
        # The camera glides towards the opening view without ever being
        # snapped onto it, and under the sanitizers a tick can take long
        # enough that two screenshots agree while it still glides: the view
        # is saved once the screen shows what orvalen-render draws (the view
        # is the window below its menu bar of 19 pixels).
        drawn = os.path.join(root, "rendered-view.png")
        subprocess.run([RENDER, "--size", "640x461", SAMPLE, "-o", drawn], check=True, env=dict(x.env, **home.env),
                       timeout=120)
        opening = Image.open(drawn).convert("RGB")
        until(lambda: mean_difference(x.screenshot().crop((0, 19, 640, 480)), opening) < 0.5, 60, 0.5)
        x.xdotool("windowfocus", "--sync", wid)
        saved = os.path.join(root, "saved-view.png")
        x.through_dialog("ctrl+s", "Ansicht speichern unter", saved, check.folder)
        deadline = time.monotonic() + 30
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.1)
        check(os.path.exists(saved), "Ctrl+S and a typed name write the view")
        mine = None
        if os.path.exists(saved):
            mine = Image.open(saved).convert("RGB")
            if mine.size != opening.size:  # a view of another size than expected
                subprocess.run([RENDER, "--size", f"{mine.width}x{mine.height}", SAMPLE, "-o", drawn], check=True,
                               env=dict(x.env, **home.env), timeout=120)
            theirs = Image.open(drawn).convert("RGB")
            # The two differ by a trace of a pixel's shift of the glide's end
            # (offscreen_frame_test holds them equal at the same camera).
            mean = sum(ImageStat.Stat(ImageChops.difference(mine, theirs)).mean) / 3
            check(mean < 1.0, f"the saved view, at the view's size {mine.size}, is orvalen-render's picture of the "
                  f"opening view (mean difference {mean:.2f})", [("saved-view.png", mine), ("rendered-view.png", theirs)])
        for keys in ("ctrl+c", "ctrl+Insert"):
            x.xdotool("windowfocus", "--sync", wid)
            subprocess.run([CLIPBOARD, "--clear"], env=x.env, timeout=20)
            x.xdotool("key", keys)
            out = os.path.join(root, "clipboard.png")
            got = until(lambda: subprocess.run([CLIPBOARD, out], env=x.env, timeout=20).returncode == 0, 20, 0.2)
            size = Image.open(out).size if got else None
            check(got and mine is not None and size == mine.size, f"{keys} puts the view on the clipboard ({size})")
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def load_failure(x, root):
    home = Home(root, "failure")
    p = run(x, home, NOT_AN_IMAGE)
    try:
        box = x.wait_for_window("^orvalen$")
        until(lambda: all(c > 230 for c in x.screenshot().getpixel((740, 440))), 10)
        shot = x.screenshot()
        shot.save(os.path.join(root, "message.png"))
        # The message comes while the splash still shows, centred on the
        # 1024 x 768 screen at (257, 313); its light background is beside the box.
        px = shot.getpixel((740, 440))
        check(all(c > 230 for c in px), f"the splash shows while the command line is processed ({px})",
              [("message.png", shot)])
        # Without a window manager a click gives the box the focus. On a
        # loaded machine the keys can come before the box takes them: while
        # it stays, a user would click and press again.
        for _ in range(3):
            x.xdotool("mousemove", "--window", box, 20, 20)
            x.xdotool("click", 1)
            x.xdotool("key", "Return")
            if x.wait_closed(box, 10):
                break
        wid = main_window(x, program=p)
        check(window_name(x, wid) == "not_an_image.orvp - Tessaly CAD Panorama",
              "after the message the program goes on with the file as open")
        check(close(x, p, wid) == 0, "and ends normally")
    finally:
        p.kill()


def print_form(x, root):
    home = Home(root, "print")
    p = run(x, home, "/p", SAMPLE)
    try:
        code = p.finish(30)
    finally:
        p.kill()
    r = subprocess.run(["xdotool", "search", "--name", "Tessaly CAD Panorama"], env=x.env, capture_output=True)
    check(code != 0 and r.returncode != 0, f"/p ends without a window (exit {code})")


def recent_files(x, root):
    home = Home(root, "recent")
    files = []
    for n in "abcde":
        path = os.path.join(root, f"{n} mit Leer $zeichen'.orvp")
        shutil.copy(SAMPLE, path)
        files.append(path)
    for path in files:
        start_and_close(x, home, path)
    hive = home.user_hive()
    section = hive.split("Recent File List]\n", 1)[1].split("\n\n", 1)[0]
    expected = "".join(f'"File{i + 1}"="{files[4 - i]}"\n' for i in range(4))
    check(section + "\n" == expected, "the fifth opened file pushes the oldest out")


def open_dialog_and_unknown_extension(x, root):
    home = Home(root, "dialog")
    other = os.path.join(root, "notiz.txt")
    with open(other, "w") as f:
        f.write("kein Panorama\n")
    p = run(x, home, SAMPLE)
    try:
        wid = placed_window(x, p)
        before = x.screenshot()
        x.xdotool("windowfocus", "--sync", wid)
        try:
            x.open_through_dialog(other, check.folder)
            taken = True
        except RuntimeError as e:
            print("    ", e, flush=True)
            taken = False
        check(taken, "Ctrl+O shows the dialog titled Öffnen, which takes a typed path")
        box = (0, 40, 640, 470)
        moving = x.differing(before, box)
        after = x.still(box=box)
        check(window_name(x, wid) == "notiz.txt - Tessaly CAD Panorama", "the unrecognised file is the open one")
        check(differs(before, moving, box), "the opening animation runs again",
              [("before-open.png", before), ("opening.png", moving)])
        check(not differs(before, after, box, 3.0), "and the scene stays as it was",
              [("before-open.png", before), ("after-open.png", after)])
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def about_from_menu(x, wid, pid, title):
    """Help, then its one entry: the About dialog titled title. Return is
    pressed once the menu is on screen (a letter, if the menu came late,
    would reach the view as a projection key)."""
    x.open_menu(wid, pid, "alt+h")
    x.xdotool("key", "Return")
    return x.wait_for_window(title, 10)


def about_dialog(x, root):
    home = Home(root, "about")
    p = run(x, home)
    try:
        wid = main_window(x, program=p)
        about = about_from_menu(x, wid, p.process.pid, "^Über Panorama$")
        check(bool(about), "the About dialog opens from the Help menu")

        def blue(shot):
            return sum(1 for px in shot.getdata() if px[2] > 200 and px[0] < 60 and px[1] < 60)
        until(lambda: blue(x.screenshot()) > 40, 10, 0.2)  # once the dialog is drawn
        shot = x.screenshot()
        shot.save(os.path.join(root, "about.png"))
        check(blue(shot) > 40, f"the link is drawn in blue ({blue(shot)} pixels)", [("about.png", shot)])
        x.xdotool("key", "Return")
        check(x.wait_closed(about, 10), "OK closes it")
        close(x, p, wid)
    finally:
        p.kill()


def closed_by_key(x, window, key, tries=3):
    """The key sent to a dialog itself (which may take the focus late), again
    while it stays; whether it closed."""
    for _ in range(tries):
        x.press_in(window, key)
        if x.wait_closed(window, 5):
            return True
    return False


def english(x, root):
    """Under a locale that is not German the program speaks English: its
    menus (by their English mnemonics), its dialogs and their titles."""
    home = Home(root, "english")
    for lang in ("en_US.UTF-8", "C"):
        env = dict(x.env, LANG=lang, **home.env)
        env.pop("LANGUAGE")
        p = Program([PROGRAM, SAMPLE], env)
        try:
            wid = main_window(x, program=p)
            x.xdotool("windowfocus", "--sync", wid)
            x.xdotool("key", "ctrl+o")
            dialog = x.wait_for_window("^Open$")
            check(bool(dialog), f"{lang}: Ctrl+O opens the dialog \"Open\"")
            check(closed_by_key(x, dialog, "Escape"), f"{lang}: Escape closes it")
            # Help, About Panorama: the Help menu by its English mnemonic.
            about = about_from_menu(x, wid, p.process.pid, "^About Panorama$")
            check(bool(about), f"{lang}: Help, About Panorama opens \"About Panorama\"")
            check(closed_by_key(x, about, "Return"), f"{lang}: Return closes the About dialog")
            close(x, p, wid)
        finally:
            p.kill()


def dropped_files(x, root):
    home = Home(root, "drop")
    orientation = os.path.join(SOURCE, "tests", "fixtures", "containers", "orientation.orvp")
    drops = [os.path.join(root, "erste Datei.orvp"), os.path.join(root, "zweite Ä.orvp2"),
             os.path.join(root, "dritte $Datei.orvp")]
    shutil.copy(SAMPLE, drops[0])
    shutil.copy(os.path.join(SOURCE, "sample", "sample.orvp2"), drops[1])
    shutil.copy(orientation, drops[2])
    p = run(x, home)
    try:
        wid = main_window(x, program=p)
        x.xdotool("windowmove", "--sync", wid, 0, 0)
        x.xdotool("windowsize", "--sync", wid, 640, 480)
        r = subprocess.run([XDND_DROP, wid, "300", "250", *drops], env=x.env, capture_output=True, text=True)
        check(r.returncode == 0, f"the window takes the drop {r.stderr.strip()}")
        until(lambda: window_name(x, wid) == "dritte $Datei.orvp - Tessaly CAD Panorama", 20)
        check(window_name(x, wid) == "dritte $Datei.orvp - Tessaly CAD Panorama",
              f"the last dropped file is the open one ({window_name(x, wid)})")

        # On a loaded machine the three loads take their time: the last
        # file's face shows once its load is through.
        def shown():
            px = x.screenshot().getpixel((560, 120))
            return px[0] > 220 and px[1] > 220 and px[2] < 40
        until(shown, 30, 0.5)
        shot = x.screenshot()
        px = shot.getpixel((560, 120))
        check(px[0] > 220 and px[1] > 220 and px[2] < 40, f"and it is shown ({px})", [("dropped.png", shot)])
        recent = home.user_hive().split("Recent File List]\n", 1)[1].split("\n\n", 1)[0]
        check(recent.startswith('"File1"="' + drops[2].replace("$", "$") + '"'), "each drop went into the recent files")
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def main():
    root = tempfile.mkdtemp(prefix="orvalen-program-")
    print("screenshots in", root)
    with XSession() as x:
        for step in (first_start, extension_of_another_type, open_and_navigate, projections, turning_by_itself, folder_steps,
                     saved_view,
                     load_failure, print_form,
                     recent_files, open_dialog_and_unknown_extension, about_dialog, english, dropped_files):
            check.step(step, x, root, session=x)
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
