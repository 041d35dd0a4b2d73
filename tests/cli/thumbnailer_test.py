#!/usr/bin/python3
"""The installed thumbnailer run as a file manager runs it: the Exec line of
the .thumbnailer file with its placeholders filled, without a display, in a
home whose every file is compared before and after (CI runs as root, so a
read-only home would not stop a write: the comparison does), with GL drivers
out of reach: the thumbnailer draws on the CPU and loads no GL or toolkit
library."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

BUILD, SOURCE = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def snapshot(root):
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            state[path] = (st.st_size, st.st_mtime_ns)
    return state


def main():
    work = tempfile.mkdtemp(prefix="orvalen-thumbnailer-")
    prefix = os.path.join(work, "prefix")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    entry = {}
    with open(os.path.join(prefix, "share", "thumbnailers", "tessalycad-orvalen.thumbnailer")) as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    check(entry.get("MimeType") == "application/x-tessalycad-panorama;image/x-tessalycad-camera-photo;"
          "video/x-tessalycad-camera-video;", "the thumbnailer names our MIME types, the cameras' among them")

    thumbnailer = os.path.join(prefix, "bin", "orvalen-thumbnailer")
    libraries = subprocess.run(["ldd", thumbnailer], capture_output=True, text=True, check=True).stdout
    loaded = [line.split()[0] for line in libraries.splitlines() if line.strip()]
    gui = [name for name in loaded if name.startswith(("libGL", "libEGL", "libOpenGL", "libGLX", "libQt6", "libX11"))]
    check(not gui, f"orvalen-thumbnailer links no GL, EGL, X or Qt library {gui}")

    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config"))
    os.chmod(home, 0o555)
    no_drivers = os.path.join(work, "no-drivers")
    os.makedirs(no_drivers)
    # No display, no EGL_PLATFORM, and Mesa's drivers looked for in an empty
    # folder: a GL context could not come up.
    env = {"HOME": home, "PATH": os.path.join(prefix, "bin") + ":" + os.environ["PATH"],
           "LIBGL_DRIVERS_PATH": no_drivers}
    # The sanitizer build's settings are the test machine's, not the file manager's.
    env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})

    def run_entry(source, out):
        args = [a.replace("%s", "256").replace("%i", source).replace("%o", out) for a in shlex.split(entry["Exec"])]
        return subprocess.run(args, env=env, capture_output=True, text=True)

    # A BMP strip (without the overlay a BMP cannot carry) is drawn by the
    # thumbnailer itself, as every other strip.
    bmp = os.path.join(work, "bmp-strip.orvp")
    with Image.open(os.path.join(SOURCE, "sample", "sample.orvp")) as im:
        im.convert("RGB").save(bmp, format="BMP")
    cases = [(os.path.join(SOURCE, "sample", name), True) for name in ("sample-jpeg.orvp", "sample.orvp2", "sample.orvp")]
    cases.append((bmp, False))
    for source, has_overlay in cases:
        name = os.path.basename(source)
        out = os.path.join(work, name + ".png")
        before = snapshot(home)
        r = run_entry(source, out)
        check(r.returncode == 0, f"{name}: the Exec line succeeds {r.stderr.strip()}")
        if r.returncode != 0:
            continue
        with Image.open(out) as im:
            check(max(im.size) <= 256 and im.size[0] == 256, f"{name}: at most the size asked for ({im.size})")
            centre = im.convert("RGB").getpixel((im.size[0] // 2, im.size[1] // 3))
            check(centre[0] > 150 and centre[2] < 120, f"{name}: the panorama's north face ({centre})")
            if has_overlay:
                corner = im.convert("RGB").getpixel((im.size[0] - 20, im.size[1] - 12))
                check(sum(corner) > 550, f"{name}: with its overlay ({corner})")
        check(snapshot(home) == before, f"{name}: nothing written in the home folder")

    # A dual-lens camera's photo and video: the opening view, stitched, as
    # the renderer draws it; an ordinary photo given a camera's ending is
    # refused, and so is an ordinary photo (the desktop never asks for it).
    photo = os.path.join(work, "IMG_dual_fisheye.insp")
    shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "cameras", "dual_fisheye.jpg"), photo)
    video = os.path.join(work, "VID_dual_fisheye.insv")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", photo, "-t", "0.5", "-r", "10", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", "-f", "mp4", video], check=True)
    view = os.path.join(work, "view.png")
    subprocess.run([os.path.join(prefix, "bin", "orvalen-render"), "--size", "256x192", photo, "-o", view],
                   check=True, capture_output=True)
    for source in (photo, video):
        name = os.path.basename(source)
        out = os.path.join(work, name + ".png")
        before = snapshot(home)
        r = run_entry(source, out)
        if not check(r.returncode == 0, f"{name}: the Exec line succeeds {r.stderr.strip()}"):
            continue
        with Image.open(out) as im, Image.open(view) as drawn:
            diff = ImageChops.difference(im.convert("RGB"), drawn.convert("RGB"))
            d = sum(ImageStat.Stat(diff).mean) / 3
            check(im.size == (256, 192) and d <= 6, f"{name}: the stitched opening view ({im.size}, mean difference "
                  f"{d:.2f} from the renderer's)")
        check(snapshot(home) == before, f"{name}: nothing written in the home folder")
    for name, source in (("plain.insp", os.path.join(SOURCE, "tests", "fixtures", "photos", "plain.jpg")),
                         ("plain.jpg", os.path.join(SOURCE, "tests", "fixtures", "photos", "plain.jpg"))):
        copy = os.path.join(work, name)
        shutil.copy(source, copy)
        out = copy + ".png"
        r = run_entry(copy, out)
        check(r.returncode != 0 and not os.path.exists(out), f"{name}: no thumbnail ({r.stderr.strip()})")

    # Files that do not load: the Exec line fails and leaves no output.
    with open(os.path.join(SOURCE, "sample", "sample-jpeg.orvp"), "rb") as f:
        jpeg = f.read()
    broken = {"kaputt.orvp": b"kein Bild", "cut-off.orvp": jpeg[: len(jpeg) // 3], "empty.orvp2": b""}
    for name, content in broken.items():
        source = os.path.join(work, name)
        with open(source, "wb") as f:
            f.write(content)
        out = os.path.join(work, name + ".png")
        r = run_entry(source, out)
        check(r.returncode != 0 and not os.path.exists(out),
              f"{name}: no thumbnail, exit {r.returncode}, output {'left' if os.path.exists(out) else 'absent'}")
    os.chmod(home, 0o755)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
