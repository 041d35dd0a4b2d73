#!/usr/bin/python3
"""The real program on a desktop: Xvfb with openbox managing the windows,
driven with xdotool as a person acts, checked by screenshots and by the files
the program writes. Keyboard focus after menus and dialogs, drops that do not
block the file manager, a cleared view after a failed open, the window size
on a scaled display, the splash at 16 and 24 bits, the user's default
program, 360° photos beside another JPEG viewer, a dual-lens camera's files
as the viewer's own (its lenses in two files too), plus and minus on German and US layouts, full screen, the arrow and
Home keys."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Checks, Home, Program, XSession, differs, drag, mean_difference, until  # noqa: E402

PROGRAM, SOURCE, XDND_DROP, MAKE_STRIP = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4]
SAMPLE = os.path.join(SOURCE, "sample", "sample.orvp")
NOT_AN_IMAGE = os.path.join(SOURCE, "tests", "fixtures", "containers", "not_an_image.orvp")
STARTUP_IMAGE = os.path.join(SOURCE, "resources", "images", "startup.png")
TITLE = "Tessaly CAD Panorama"
check = Checks("desktop_test")


def start(x, home, *args, env=None):
    p = Program([PROGRAM, *args], dict(x.env, **home.env, **(env or {})))
    try:
        wid = x.wait_for_window(TITLE, 30)
    except RuntimeError:
        p.kill()
        raise RuntimeError(f"no main window; stderr {p.stderr()[-1500:]}")
    return p, wid


def message_box(x, timeout=20):
    """The program's message box; the splash carries the same name, but no
    window class."""
    end = time.time() + timeout
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--all", "--classname", "--name",
                            "^orvalen$"], env=x.env, capture_output=True, text=True)
        if r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.1)
    raise RuntimeError("no message box")


def name_of(x, wid):
    return x.xdotool("getwindowname", wid).strip()


def geometry(x, wid):
    g = x.xdotool("getwindowgeometry", wid)
    px, py = map(int, re.search(r"Position: (-?\d+),(-?\d+)", g).groups())
    w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", g).groups())
    return px, py, w, h


def view(x, wid, still=False, drawn=False):
    """The window's contents below its menu bar; still: once a glide is
    over; drawn: once the window shows something and holds still (its
    opening animation over)."""
    shot = x.drawn(wid) if drawn else x.still(wid) if still else x.screenshot(wid)
    return shot.crop((0, 40, shot.width, shot.height))


def view_differing(x, wid, before, box, threshold=8.0, timeout=30):
    """The first view that differs from before inside box (the last one
    taken, when none did within timeout)."""
    until(lambda: differs(before, view(x, wid), box, threshold), timeout)
    return view(x, wid)


def after_key(x, wid, before, key, timeout=30):
    """The view once the glide that key starts is over: it waits for the
    view to change from before (for up to timeout: a key that must change
    nothing is given a short one), then to hold still."""
    x.xdotool("key", key)
    view_differing(x, wid, before, (0, 0, before.width, before.height), 0.2, timeout)
    return view(x, wid, still=True)


def yellow_share(image):
    """The share of the sample's yellow north face in a picture."""
    small = image.resize((image.width // 4, image.height // 4))
    yellow = sum(1 for r, g, b in small.getdata() if r > 150 and g > 120 and b < 110 and r > b + 80)
    return yellow / (small.width * small.height)


def finish(p, x, timeout=10):
    try:
        return p.finish(timeout)
    except subprocess.TimeoutExpired:
        return None


def keys_reach_the_view(x, root):
    """After a click on the title bar, a menu closed with Escape, the About
    dialog, the Open dialog and a message box, plus and minus still zoom and
    Escape still closes."""
    home = Home(root, "focus")
    p, wid = start(x, home, SAMPLE)
    try:
        x.xdotool("windowsize", "--sync", wid, 800, 600)
        view(x, wid, drawn=True)

        def zooms(key, after):
            before = view(x, wid, still=True)
            now = after_key(x, wid, before, key)
            check(differs(before, now, (0, 0, now.width, now.height - 10)), f"{key} zooms after {after}",
                  [("focus-before.png", before), ("focus-after.png", now)])

        left, top, _, _ = geometry(x, wid)
        x.xdotool("mousemove", left + 300, top - 12)  # on openbox's title bar
        x.xdotool("click", 1)
        time.sleep(0.3)
        zooms("minus", "a click on the title bar")

        pid = p.process.pid
        x.open_menu(wid, pid, "alt+h", focus=False)
        check(x.close_menus(pid), "Escape closes the Hilfe menu")
        zooms("plus", "the Hilfe menu closed with Escape")

        x.open_menu(wid, pid, "alt+h", focus=False)
        x.xdotool("key", "Return")
        about = x.wait_for_window("^Über Panorama$")
        x.press_in(about, "Return")
        check(x.wait_closed(about, 10), "Return closes the About dialog")
        zooms("minus", "the About dialog")

        x.xdotool("key", "ctrl+o")
        dialog = x.wait_for_window("^Öffnen$")
        x.press_in(dialog, "Escape")
        check(x.wait_closed(dialog, 10), "Escape closes the Open dialog")
        zooms("plus", "the Open dialog was cancelled")

        # A file that does not load: its message box, then the view is
        # cleared (no old panorama under the new title), and keys still work.
        x.open_through_dialog(NOT_AN_IMAGE, check.folder)
        box = message_box(x)
        x.press_in(box, "Return")
        named = until(lambda: name_of(x, wid) == f"not_an_image.orvp - {TITLE}")
        check(named, "the failed file's name is the title")
        cleared = view(x, wid, still=True)
        brightest = max(ImageStat.Stat(cleared).extrema, key=lambda e: e[1])[1]
        check(brightest < 16, f"no old panorama under that title: the view is cleared ({brightest})",
              [("cleared.png", cleared)])
        x.xdotool("key", "Escape")
        check(finish(p, x) == 0, "Escape closes the program after the message box")
    finally:
        p.kill()


def drop_does_not_block(x, root):
    home = Home(root, "drop")
    p, wid = start(x, home)
    try:
        left, top, w, h = geometry(x, wid)
        view(x, wid, drawn=True)
        # The drag source ends once it learns the drop finished: while the
        # program's message for the first file has not been answered (a
        # drop that waited for it would keep the source until the timeout).
        r = subprocess.run([XDND_DROP, wid, str(left + w // 2), str(top + h // 2), NOT_AN_IMAGE, SAMPLE],
                           env=x.env, capture_output=True, text=True, timeout=120)
        check(r.returncode == 0, f"the drag source learns the drop finished at once {r.stderr.strip()}")
        box = message_box(x)
        check(bool(box), "the failing file's message comes after that")
        x.press_in(box, "Return")
        until(lambda: name_of(x, wid) == f"sample.orvp - {TITLE}")
        check(name_of(x, wid) == f"sample.orvp - {TITLE}", f"then the next dropped file opens ({name_of(x, wid)})",
              [("drop.png", x.screenshot())])
        x.press_in(wid, "Escape")
        check(finish(p, x) == 0, "the program ends normally")
    finally:
        p.kill()


def size_on_a_scaled_display(x, root):
    home = Home(root, "scaled")
    os.makedirs(os.path.join(home.dir, "config", "TessalyCAD"))
    with open(os.path.join(home.dir, "config", "TessalyCAD", "user.reg"), "w") as f:
        f.write('[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n"WindowWidth"=dword:00000400\n')
    p, wid = start(x, home, env={"QT_SCALE_FACTOR": "2"})
    try:
        until(lambda: geometry(x, wid)[2:] == (1024, 800), 10)
        _, _, w, h = geometry(x, wid)
        check((w, h) == (1024, 800), f"a stored 1024 and the default height are device pixels at scale 2 ({w}x{h})")
        x.press_in(wid, "Escape")
        finish(p, x)
    finally:
        p.kill()
    check('"WindowHeight"=dword:00000320' in home.user_hive(), "the missing height is written as 800")


def splash_at_depth(depth, root):
    expected = Image.open(STARTUP_IMAGE).convert("RGB")
    with XSession(1280, 1024, depth=depth, window_manager=True) as x:
        home = Home(root, f"splash{depth}")
        p = Program([PROGRAM, NOT_AN_IMAGE], dict(x.env, **home.env))
        try:
            box = message_box(x, 30)
            left, top = (1280 - expected.width) // 2, (1024 - expected.height) // 2
            # The message box may lie over the splash: leave its frame out.
            bx, by, bw, bh = geometry(x, box)
            mask = Image.new("L", expected.size, 255)
            mask.paste(0, (bx - left - 10, by - top - 40, bx - left + bw + 10, by - top + bh + 10))
            limit = 5 if depth == 16 else 1.5

            def splash():
                """What shows where the splash lies, and how far it is from the image."""
                shot = x.screenshot()
                got = shot.crop((left, top, left + expected.width, top + expected.height))
                return got, sum(ImageStat.Stat(ImageChops.difference(got, expected), mask).mean) / 3
            until(lambda: splash()[1] <= limit, 10, 0.2)  # once the box and its frame are drawn
            got, mean = splash()
            check(mean <= limit, f"the splash on a {depth}-bit screen shows the image's colours "
                                 f"(mean difference {mean:.2f}, limit {limit})",
                  [(f"splash{depth}-got.png", got), (f"splash{depth}-expected.png", expected)])
            x.press_in(box, "Return")
            wid = x.wait_for_window(TITLE, 30)
            x.press_in(wid, "Escape")
            finish(p, x)
        finally:
            p.kill()


def the_users_default_program(x, root):
    home = Home(root, "default")
    mimeapps = os.path.join(home.env["XDG_CONFIG_HOME"], "mimeapps.list")
    chosen = "[Default Applications]\napplication/x-tessalycad-panorama=other-viewer.desktop\n"
    with open(mimeapps, "w") as f:
        f.write(chosen)
    # Started from a folder whose name holds a '%'.
    folder = os.path.join(root, "100% Panorama")
    os.makedirs(folder)
    program = os.path.join(folder, "orvalen")
    shutil.copy(PROGRAM, program)
    p = Program([program], dict(x.env, **home.env))
    try:
        wid = x.wait_for_window(TITLE, 30)
        x.press_in(wid, "Escape")
        finish(p, x)
    finally:
        p.kill()
    check(open(mimeapps).read() == chosen, "the default the user chose stays")
    desktop = os.path.join(home.env["XDG_DATA_HOME"], "applications", "tessalycad-orvalen.desktop")
    entry = open(desktop).read()
    check('Exec="' + folder.replace("%", "%%") + '/orvalen" %f' in entry, "a '%' in the path is written as %%")
    v = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    check(v.returncode == 0, f"and the entry is valid {v.stdout.strip()}")


def gio_default(env, mime):
    """What gio answers for a type: its default and the programs it knows."""
    r = subprocess.run(["gio", "mime", mime], env=env, capture_output=True, text=True)
    return r.stdout + r.stderr


def photos_leave_the_jpeg_default_alone(x, root):
    """A 360° photo opens from the command line and from the Open dialog;
    with another JPEG viewer on the desktop, the program never becomes the
    default for JPEG: not from the build tree (its own entry for the user),
    nor installed (the package's entry, which offers it for photos)."""
    photo = os.path.join(root, "Rundblick am See.jpg")
    shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "photos", "plain.jpg"), photo)
    second = os.path.join(root, "tilted.JPG")
    shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "photos", "levelled.jpg"), second)
    for installed in (False, True):
        home = Home(root, "photo-installed" if installed else "photo")
        system = os.path.join(home.dir, "system")
        apps = os.path.join(system, "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "other-viewer.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=true %f\n"
                    "MimeType=image/jpeg;image/png;\n")
        if installed:
            entry = open(os.path.join(SOURCE, "packaging", "orvalen.desktop.in")).read()
            with open(os.path.join(apps, "tessalycad-orvalen.desktop"), "w") as f:
                f.write(entry.replace("Exec=orvalen", "Exec=" + PROGRAM))
        subprocess.run(["update-desktop-database", apps], check=True)
        env = dict(os.environ, **home.env, XDG_DATA_DIRS=system + ":/usr/share")
        mimeapps = os.path.join(home.env["XDG_CONFIG_HOME"], "mimeapps.list")
        if not installed:  # a user who has run the program before
            with open(mimeapps, "w") as f:
                f.write("[Default Applications]\napplication/x-tessalycad-panorama=tessalycad-orvalen.desktop\n")
        before = open(mimeapps, "rb").read() if os.path.exists(mimeapps) else None
        jpeg_before = gio_default(env, "image/jpeg")
        what = "installed" if installed else "from the build tree"
        check("other-viewer.desktop" in jpeg_before.splitlines()[0], f"the other viewer is JPEG's default ({what})")

        p, wid = start(x, home, photo, env={"XDG_DATA_DIRS": env["XDG_DATA_DIRS"]})
        try:
            check(name_of(x, wid) == f"Rundblick am See.jpg - {TITLE}", f"the photo's name is the title ({what})")
            x.xdotool("windowsize", "--sync", wid, 640, 480)
            shot = view(x, wid, drawn=True)
            centre = shot.crop((shot.width // 2 - 20, shot.height // 2 - 20, shot.width // 2 + 20,
                                shot.height // 2 + 20)).resize((1, 1)).getpixel((0, 0))
            check(centre[0] > 180 and centre[1] < 90 and centre[2] < 90,
                  f"the photo's centre, red, is ahead ({what}, {centre})", [("photo.png", shot)])
            if not installed:
                # The Open dialog takes a photo too; its ending may be in capitals.
                x.xdotool("windowfocus", "--sync", wid)
                x.open_through_dialog(second, check.folder)
                check(until(lambda: name_of(x, wid) == f"tilted.JPG - {TITLE}"), "a photo opens from the Open dialog")
                tilted = view(x, wid, drawn=True)
                check(not differs(shot, tilted, (0, 0, tilted.width, tilted.height), 6.0),
                      "and the tilted photo is shown level, as the plain one",
                      [("plain.png", shot), ("tilted.png", tilted)])
            x.xdotool("key", "Escape")
            check(finish(p, x) == 0, f"the program ends normally ({what})")
        finally:
            p.kill()
        after = open(mimeapps, "rb").read() if os.path.exists(mimeapps) else None
        check(after == before, f"mimeapps.list is byte for byte as it was ({what})")
        jpeg_after = gio_default(env, "image/jpeg")
        check(jpeg_after == jpeg_before, f"gio answers the same for image/jpeg ({what}): {jpeg_after!r}")
        user_entry = os.path.join(home.env["XDG_DATA_HOME"], "applications", "tessalycad-orvalen.desktop")
        if installed:
            check(not os.path.exists(user_entry), "installed, no entry of the user's hides the package's")
            check("tessalycad-orvalen.desktop" in jpeg_after, "and gio offers the viewer for JPEG")
        else:
            check("image/" not in open(user_entry).read(), "the user's own entry lists no photo type")


def camera_files_are_the_viewers_own(x, root):
    """Installed, the package's types for a dual-lens camera's photos and
    videos have the viewer as their default (no other program opens them),
    while JPEG and MP4 keep theirs; and a camera's photo opens stitched: its
    view's centre is the renderer's."""
    home = Home(root, "camera")
    system = os.path.join(home.dir, "system")
    apps, mime = os.path.join(system, "applications"), os.path.join(system, "mime")
    os.makedirs(apps)
    os.makedirs(os.path.join(mime, "packages"))
    with open(os.path.join(apps, "other-viewer.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=true %f\n"
                "MimeType=image/jpeg;video/mp4;\n")
    entry = open(os.path.join(SOURCE, "packaging", "orvalen.desktop.in")).read()
    with open(os.path.join(apps, "tessalycad-orvalen.desktop"), "w") as f:
        f.write(entry.replace("Exec=orvalen", "Exec=" + PROGRAM))
    shutil.copy(os.path.join(SOURCE, "packaging", "tessalycad-orvalen.xml"), os.path.join(mime, "packages"))
    subprocess.run(["update-mime-database", mime], check=True, capture_output=True)
    subprocess.run(["update-desktop-database", apps], check=True)
    env = dict(os.environ, **home.env, XDG_DATA_DIRS=system + ":/usr/share")
    for mime_type in ("image/x-tessalycad-camera-photo", "video/x-tessalycad-camera-video"):
        answer = gio_default(env, mime_type)
        check("tessalycad-orvalen.desktop" in answer.splitlines()[0], f"the viewer is the default of {mime_type}: "
              f"{answer.splitlines()[0] if answer else answer!r}")
    for mime_type in ("image/jpeg", "video/mp4"):
        answer = gio_default(env, mime_type)
        check("other-viewer.desktop" in answer.splitlines()[0], f"{mime_type} keeps its default")
    # Two lenses' views of a photograph-like scene (an ImageMagick plasma),
    # made by ffmpeg's v360 filter, black outside their discs.
    scene = os.path.join(root, "scene.jpg")
    subprocess.run(["convert", "-size", "1024x512", "-seed", "3", "plasma:fractal", "-blur", "0x2", scene], check=True)
    lenses = os.path.join(root, "lenses.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", scene, "-vf",
                    "v360=input=e:output=dfisheye:h_fov=200:v_fov=200:w=1024:h=512", lenses], check=True)
    picture = Image.open(lenses).convert("RGB")
    mask = Image.new("L", picture.size, 0)
    for left in (0, 512):
        ImageDraw.Draw(mask).ellipse((left, 0, left + 511, 511), fill=255)
    photo = os.path.join(root, "IMG_20261216_dual.insp")
    Image.composite(picture, Image.new("RGB", picture.size), mask).save(photo, "JPEG", quality=92)
    kind = subprocess.run(["gio", "info", "-a", "standard::content-type", photo], env=env, capture_output=True,
                          text=True).stdout
    check("image/x-tessalycad-camera-photo" in kind, f"an .insp is a camera's photo to the desktop ({kind.strip()})")

    rendered = os.path.join(root, "camera-view.png")
    subprocess.run([os.path.join(os.path.dirname(PROGRAM), "..", "cli", "orvalen-render"), "--size", "640x480", photo,
                    "-o", rendered], check=True, capture_output=True)
    p, wid = start(x, home, photo, env={"XDG_DATA_DIRS": env["XDG_DATA_DIRS"]})
    try:
        check(name_of(x, wid) == f"IMG_20261216_dual.insp - {TITLE}", "the camera's photo's name is the title")
        shot = view(x, wid, drawn=True)

        def centre(image):
            return image.convert("RGB").crop((image.width // 2 - 5, image.height // 2 - 5, image.width // 2 + 5,
                                              image.height // 2 + 5)).resize((1, 1)).getpixel((0, 0))
        ours, theirs = centre(shot), centre(Image.open(rendered))
        check(max(abs(a - b) for a, b in zip(ours, theirs)) <= 24,
              f"the view's centre is the stitched photo's ({ours}, the renderer's {theirs})", [("camera.png", shot)])

        # Ansicht, Objektive: a narrower field draws the lenses' pictures
        # larger; it is kept for the camera and holds for its next file.
        # Zoomed out first, so that the view shows more than the middle of
        # the lens ahead, which the field leaves where it is.
        for _ in range(4):
            x.press_in(wid, "minus")
        shot = view_differing(x, wid, shot, (0, 0, shot.width, shot.height))
        shot = view(x, wid, still=True)
        x.through_menu(wid, p.process.pid, "alt+a", "b")
        dialog = x.wait_for_window("^Objektive$", 20)
        x.press_in(dialog, "alt+b", "ctrl+a")
        x.xdotool("type", "--delay", "20", "180")
        x.xdotool("key", "Return")
        check(x.wait_closed(dialog, 10), "the lenses' dialog takes the field and closes")
        # Opened again, the view opens as before: zoomed out the same way,
        # only the field differs.
        view_differing(x, wid, shot, (0, 0, shot.width, shot.height))
        opened = view(x, wid, still=True)
        for _ in range(4):
            x.press_in(wid, "minus")
        view_differing(x, wid, opened, (0, 0, opened.width, opened.height))
        nudged = view(x, wid, still=True)
        check(differs(shot, nudged, (0, 0, shot.width, shot.height), 3.0), "the photo is drawn again with the field set",
              [("before.png", shot), ("nudged.png", nudged)])
        # Kept as its difference from the field found (about 200): about -20.
        # The text holds a tab and a line break, so the hive keeps its
        # UTF-16 bytes in hex.
        stored = re.search(r'"LensNudges"=hex\(1\):((?:[0-9a-f,]|\\\n\s*)*)', home.user_hive())
        text = bytes(int(b, 16) for b in re.sub(r"\\\n\s*", "", stored.group(1)).split(",") if b).decode(
            "utf-16-le") if stored else ""
        kept = re.match(r"(-?[\d.]+) ", text)
        check(kept is not None and -21 < float(kept.group(1)) < -19,
              f"the setting is kept among the preferences, as its difference from what was found "
              f"({kept.group(1) if kept else None})")
        x.xdotool("key", "Escape")
        check(finish(p, x) == 0, "the program ends normally")
    finally:
        p.kill()
    # A camera's video plays stitched in the window.
    video = os.path.join(root, "VID_20261216_dual.insv")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", photo, "-t", "2", "-r", "10", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-f", "mp4", video], check=True)
    p, wid = start(x, home, video, env={"XDG_DATA_DIRS": env["XDG_DATA_DIRS"], "ORVALEN_TRACE": "1"})
    try:
        played = view(x, wid, drawn=True)
        check(until(lambda: "video-frame" in p.stderr(), 20) and "lenses discs found in the picture" in p.stderr(),
              "a camera's video plays, stitched", [("video.png", played)])
        played = view(x, wid, still=True)  # its opening glide over
        x.xdotool("key", "Escape")
        finish(p, x)
    finally:
        p.kill()
    # The same lenses recorded in a file each, opened from the second lens's
    # file: the window shows what the video of both in one picture showed.
    pair = os.path.join(root, "pair")
    os.makedirs(pair)
    lenses = [os.path.join(pair, f"VID_20261216_120000_{n}_001.insv") for n in ("00", "10")]
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", video, "-filter_complex",
                    "[0]split[a][b];[a]crop=512:512:0:0[l];[b]crop=512:512:512:0[r]", "-map", "[l]", "-f", "mp4", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", lenses[0], "-map", "[r]", "-f", "mp4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    lenses[1]], check=True)
    p, wid = start(x, home, lenses[1], env={"XDG_DATA_DIRS": env["XDG_DATA_DIRS"], "ORVALEN_TRACE": "1"})
    try:
        shown = view(x, wid, drawn=True)
        check(until(lambda: "video-frame" in p.stderr(), 20) and "lenses discs found in the picture" in p.stderr(),
              "a camera's lenses in two files play, stitched", [("pair.png", shown)])
        alike = until(lambda: mean_difference(view(x, wid, still=True), played) <= 3, 20)
        shown = view(x, wid)
        check(alike, f"and show what the one picture of both showed (mean difference "
              f"{mean_difference(shown, played):.2f})", [("pair.png", shown), ("one.png", played)])
        check(name_of(x, wid) == f"{os.path.basename(lenses[1])} - {TITLE}", "the file opened names the window")
        x.xdotool("key", "Escape")
        finish(p, x)
    finally:
        p.kill()
    again = os.path.join(root, "IMG_20261217_dual.insp")
    shutil.copy(photo, again)
    p, wid = start(x, home, again, env={"XDG_DATA_DIRS": env["XDG_DATA_DIRS"], "ORVALEN_TRACE": "1"})
    try:
        view(x, wid, drawn=True)
        check(until(lambda: "nudged by the user's setting" in p.stderr(), 20),
              "the camera's next file is stitched with the setting")
        x.xdotool("key", "Escape")
        finish(p, x)
    finally:
        p.kill()


def traced(x, home, *args, env=None):
    """The program with its trace of phases on its standard output."""
    return Program(["/bin/sh", "-c", 'exec "$0" "$@" 2>&1', PROGRAM, *args],
                   dict(x.env, **home.env, ORVALEN_TRACE="1", **(env or {})))


def trace_ms(p, phase, timeout=60):
    return float(p.wait_line(" " + phase, timeout, within=True).split()[1])


def long_loads(x, root):
    """A strip that takes seconds to load: its window shows it before it is
    all in and answers meanwhile (a drag turns, the wheel zooms, Escape
    closes at once), another file opened meanwhile takes over, and one too
    large for the memory budget opens reduced, saying so in the title."""
    big, packed = os.path.join(root, "gross.orvp"), os.path.join(root, "gepackt.orvp")
    subprocess.run([MAKE_STRIP, "49152", "8192", big], check=True)
    subprocess.run([MAKE_STRIP, "49152", "8192", packed, "--restarts"], check=True)
    home = Home(root, "long")

    p = traced(x, home, big)
    try:
        wid = x.wait_for_window(TITLE, 30)
        x.xdotool("windowsize", "--sync", wid, 800, 600)
        first = trace_ms(p, "first-frame")
        a = view(x, wid)
        left, top, _, _ = geometry(x, wid)
        box = (0, 0, a.width, a.height - 10)
        drag(x, (left + 300, top + 300), 150, steps=3)
        b = view_differing(x, wid, a, box)
        x.xdotool("click", "4")
        x.xdotool("click", "4")
        c = view_differing(x, wid, b, box)
        during = not any(" sharp-frame" in line for line in p.lines)
        sharp = trace_ms(p, "sharp-frame")
        check(sharp > first, f"the strip shows before it is all in ({first:.0f} ms, all in at {sharp:.0f} ms)")
        check(during, "the drag and the wheel came while it loaded")
        check(differs(a, b, box), "a drag turns the view during the load", [("load-a.png", a), ("load-b.png", b)])
        check(differs(b, c, box), "the wheel zooms during the load", [("load-b.png", b), ("load-c.png", c)])
        x.xdotool("key", "Escape")
        check(finish(p, x) == 0, "the program ends normally after the load")
    finally:
        p.kill()

    p = traced(x, home, packed)
    try:
        wid = x.wait_for_window(TITLE, 30)
        trace_ms(p, "first-frame")
        x.press_in(wid, "Escape")
        code = finish(p, x, 60)
        # At once: before the load, which takes seconds more, has ended.
        loaded = any(" sharp-frame" in line for line in p.lines)
        check(code == 0 and not loaded,
              f"Escape during the load closes at once (exit {code}, load ended first: {loaded})")
    finally:
        p.kill()

    p = traced(x, home, big)
    try:
        wid = x.wait_for_window(TITLE, 30)
        x.xdotool("windowsize", "--sync", wid, 640, 480)
        trace_ms(p, "first-frame")
        x.xdotool("windowfocus", "--sync", wid)
        x.open_through_dialog(SAMPLE, check.folder)
        check(until(lambda: name_of(x, wid) == f"sample.orvp - {TITLE}"), "a file opened during a load takes over")
        until(lambda: yellow_share(view(x, wid)) > 0.3, 30, 0.3)
        shot = view(x, wid, still=True)
        check(yellow_share(shot) > 0.3, f"and is shown ({yellow_share(shot):.2f} yellow)", [("took-over.png", shot)])
        x.press_in(wid, "Escape")
        check(finish(p, x) == 0, "the program ends normally")
    finally:
        p.kill()

    # The sample's faces with their mip levels take 33 MiB.
    p = traced(x, home, SAMPLE, env={"ORVALEN_MEMORY_BUDGET_MB": "16"})
    try:
        wid = x.wait_for_window(TITLE, 30)
        trace_ms(p, "sharp-frame")
        check(name_of(x, wid) == f"sample.orvp (verkleinert auf 1/2) - {TITLE}",
              f"reduced to fit the memory, the title says so ({name_of(x, wid)})")
        check(any("faces 512 tiles 1x1" in line for line in p.lines), "at faces of half the size")
        x.press_in(wid, "Escape")
        finish(p, x)
    finally:
        p.kill()
    for f in (big, packed):
        os.remove(f)


def plus_and_minus_on_layouts(x, root):
    """Zoom follows the plus and minus keys of the layout: a wide window shows
    the north face's edges, so zooming in shows more of its yellow. The
    program starts after each layout is set: a layout changed under a
    running program reaches it at a time no test can see."""
    home = Home(root, "layouts")
    cases = {"de": [("plus", "in"), ("asterisk", "in"), ("minus", "out"), ("underscore", "out"), ("equal", "none")],
             "us": [("equal", "in"), ("plus", "in"), ("minus", "out"), ("underscore", "out")]}
    try:
        for layout, keys in cases.items():
            subprocess.run(["setxkbmap", layout], env=x.env, check=True)
            p, wid = start(x, home, SAMPLE)
            try:
                x.xdotool("windowsize", "--sync", wid, 1200, 440)
                view(x, wid, drawn=True)
                for key, expected in keys:
                    x.xdotool("windowfocus", "--sync", wid)
                    before = view(x, wid, still=True)
                    after = after_key(x, wid, before, key, 30 if expected != "none" else 5)
                    a, b = yellow_share(before), yellow_share(after)
                    zoom = "in" if b > a + 0.005 else "out" if b < a - 0.005 else "none"
                    check(zoom == expected, f"layout {layout}: '{key}' zooms {expected} ({zoom}: {a:.3f} -> {b:.3f})",
                          [(f"layout-{layout}-{key}-before.png", before), (f"layout-{layout}-{key}-after.png", after)])
                x.xdotool("key", "Escape")
                finish(p, x)
            finally:
                p.kill()
    finally:
        subprocess.run(["setxkbmap", "us"], env=x.env, check=True)


def full_screen_arrows_and_home(x, root):
    home = Home(root, "fullscreen")
    p, wid = start(x, home, SAMPLE)
    try:
        x.xdotool("windowsize", "--sync", wid, 800, 600)
        opening = view(x, wid, drawn=True)
        x.xdotool("key", "F11")
        until(lambda: geometry(x, wid)[2:] == (1600, 1200))
        _, _, w, h = geometry(x, wid)
        check((w, h) == (1600, 1200), f"F11 fills the screen ({w}x{h})")
        x.xdotool("key", "Escape")
        until(lambda: geometry(x, wid)[2:] == (800, 600))
        _, _, w, h = geometry(x, wid)
        check((w, h) == (800, 600) and p.process.poll() is None, f"Escape leaves full screen first ({w}x{h})")

        before = view(x, wid, still=True)
        box = (0, 0, before.width, before.height - 10)
        x.xdotool("key", "Right")
        time.sleep(0.15)
        gliding = view(x, wid)
        view_differing(x, wid, before, box)
        turned = view(x, wid, still=True)
        check(differs(before, turned, box), "the right arrow turns the view")
        check(differs(gliding, turned, box, 1.0), "and the camera glides there")
        # Turned to the right, the east face (red) comes in at the right edge.
        def red_at_right(image):
            c = image.getpixel((image.width - 5, image.height // 3))
            return c[0] > 150 and c[1] < 120
        check(not red_at_right(before) and red_at_right(turned), "to the right: the east face comes in at the right",
              [("arrow-before.png", before), ("arrow-after.png", turned)])
        x.xdotool("key", "Up")
        view(x, wid, still=True)
        x.xdotool("key", "Home")
        time.sleep(0.15)
        swinging = view(x, wid)
        view_differing(x, wid, swinging, box)
        home_view = view(x, wid, still=True)
        check(differs(swinging, home_view, box), "Home swings in with the opening animation")
        check(not differs(opening, home_view, box, 3.0), "and comes back to the opening view",
              [("home-opening.png", opening), ("home-after.png", home_view)])
        x.xdotool("key", "Escape")
        check(finish(p, x) == 0, "Escape outside full screen closes the program")
    finally:
        p.kill()


def main():
    root = tempfile.mkdtemp(prefix="orvalen-desktop-homes-")
    steps = [keys_reach_the_view, drop_does_not_block, size_on_a_scaled_display, the_users_default_program,
             photos_leave_the_jpeg_default_alone, camera_files_are_the_viewers_own, long_loads, plus_and_minus_on_layouts, full_screen_arrows_and_home]
    with XSession(1600, 1200, window_manager=True) as x:
        for step in steps:
            check.step(step, x, root, session=x)
    for depth in (16, 24):
        check.step(splash_at_depth, depth, root)
    shutil.rmtree(root, ignore_errors=True)
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
