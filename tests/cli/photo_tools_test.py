#!/usr/bin/python3
"""360° photos through the command-line tools as a user runs them: the
renderer draws a photo's own opening view, refuses a picture that is no
panorama with one English line and no file, draws a photo opened directly
as it draws the same photo packed by orvalen-pack, and agrees with an
independent renderer, ffmpeg's v360 filter, on a photograph-like picture
(an ImageMagick plasma, made afresh with a fixed seed), in the flat view and
in the stereographic and both fisheye projections."""
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageFilter, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import Checks  # noqa: E402

BUILD, SOURCE = sys.argv[1], sys.argv[2]
RENDER = os.path.join(BUILD, "cli", "orvalen-render")
PACK = os.path.join(BUILD, "cli", "orvalen-pack")
PHOTOS = os.path.join(SOURCE, "tests", "fixtures", "photos")
check = Checks("photo_tools_test")


def render(path, out, *camera, size="320x240"):
    r = subprocess.run([RENDER, "--size", size, *camera, path, "-o", out], capture_output=True, text=True)
    return r


def mean_difference(a, b):
    diff = ImageChops.difference(Image.open(a).convert("RGB"), Image.open(b).convert("RGB"))
    return sum(ImageStat.Stat(diff).mean) / 3


def opening_view(tmp):
    # 90 right, 20 up, 100 degrees across: at 320 x 240 a vertical half-angle
    # of atan(tan(50) * 3 / 4).
    photo = os.path.join(PHOTOS, "view_attribute.jpg")
    own, given = os.path.join(tmp, "own.png"), os.path.join(tmp, "given.png")
    r = render(photo, own)
    check(r.returncode == 0, f"the renderer opens a photo ({r.stderr.strip()})")
    half = math.degrees(math.atan(math.tan(math.radians(50)) * 240 / 320))
    render(photo, given, "--yaw", "90", "--pitch", "20", "--half-fov", repr(half))
    check(mean_difference(own, given) == 0, "without a camera it draws the photo's opening view",
          [("own.png", Image.open(own)), ("given.png", Image.open(given))])
    render(photo, given, "--yaw", "90", "--pitch", "20")
    check(mean_difference(own, given) == 0, "a camera given in part takes the rest from the opening view")


def refusal(tmp):
    for name, reason in (("not_panorama.jpg", "not twice as wide as high"),
                         ("cylindrical.png", "its projection is cylindrical")):
        path = os.path.join(PHOTOS, name)
        out = os.path.join(tmp, "refused.png")
        check.refused("orvalen-render", render(path, out), path, reason, out)


def packed_and_direct(tmp):
    cameras = [("0", "0", "30"), ("100", "-25", "40"), ("250", "35", "20"), ("-45", "55", "50")]
    for name in ("plain.jpg", "partial.png", "partial_quarter.png", "levelled.jpg", "view_element.webp"):
        photo = os.path.join(PHOTOS, name)
        packed = os.path.join(tmp, name + ".orvp")
        r = subprocess.run([PACK, "--png", photo, "-o", packed], capture_output=True, text=True)
        check(r.returncode == 0, f"orvalen-pack packs {name} ({r.stderr.strip()})")
        worst = 0.0
        for yaw, pitch, half in cameras:
            a, b = os.path.join(tmp, "direct.png"), os.path.join(tmp, "packed.png")
            render(photo, a, "--yaw", yaw, "--pitch", pitch, "--half-fov", half)
            render(packed, b, "--yaw", yaw, "--pitch", pitch, "--half-fov", half)
            worst = max(worst, mean_difference(a, b))
        check(worst <= 1.0, f"{name} opened directly and packed draw the same frames (worst mean {worst:.3f})",
              [("direct.png", Image.open(a)), ("packed.png", Image.open(b))])


def against_v360(tmp):
    photo = os.path.join(tmp, "plasma.jpg")
    subprocess.run(["convert", "-size", "1024x512", "-seed", "3", "plasma:fractal", "-blur", "0x2", "-quality", "92",
                    photo], check=True)
    # A 4:3 frame: 90 degrees across is 73.74 degrees down.
    for yaw, pitch in ((0, 0), (60, 20), (-120, -30), (170, 45)):
        ours, theirs = os.path.join(tmp, "ours.png"), os.path.join(tmp, "v360.png")
        render(photo, ours, "--yaw", str(yaw), "--pitch", str(pitch), "--half-fov", "36.8699")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", photo, "-vf",
                        f"v360=input=e:output=flat:yaw={yaw}:pitch={pitch}:h_fov=90:v_fov=73.7398:w=320:h=240",
                        theirs], check=True)
        d = mean_difference(ours, theirs)
        check(d <= 2.0, f"yaw {yaw}, {pitch} up: the same view as ffmpeg's v360 (mean difference {d:.2f})",
              [(f"ours-{yaw}-{pitch}.png", Image.open(ours)), (f"v360-{yaw}-{pitch}.png", Image.open(theirs))])


# How far from the frame's centre a ray at theta lands, in each projection
# (frame units), and back.
RADIUS = {
    "sg": (lambda t: 2 * math.tan(t / 2), lambda r: 2 * math.atan(r / 2)),
    "equisolid": (lambda t: 2 * math.sin(t / 2), lambda r: 2 * math.asin(min(r / 2, 1))),
    "fisheye": (lambda t: t, lambda r: r),
}


def blurred_difference(a, b):
    """Mean difference after a Gaussian blur of 1.5 pixels of both, as for the view's agreement with v360."""
    blur = ImageFilter.GaussianBlur(1.5)
    diff = ImageChops.difference(Image.open(a).convert("RGB").filter(blur), Image.open(b).convert("RGB").filter(blur))
    return sum(ImageStat.Stat(diff).mean) / 3


def wide_views_against_v360(tmp):
    photo = os.path.join(tmp, "plasma.jpg")
    subprocess.run(["convert", "-size", "1024x512", "-seed", "3", "plasma:fractal", "-blur", "0x2", "-quality", "92",
                    photo], check=True)
    pixels_per_radian = 1024 / (2 * math.pi)  # about one photo pixel per frame pixel at the centre
    for name, half_fov in (("sg", 70), ("equisolid", 80), ("fisheye", 80)):
        forward, back = RADIUS[name]
        top = forward(math.radians(half_fov))
        height = 2 * round(pixels_per_radian * top)
        width = 4 * height // 3
        # v360 takes the whole angles across and down, each by the projection's own formula.
        h_fov = 2 * math.degrees(back(top * width / height))
        for yaw, pitch in ((0, 0), (60, 20), (-120, -30)):
            ours, theirs = os.path.join(tmp, "ours.png"), os.path.join(tmp, "v360.png")
            r = render(photo, ours, "--projection", name, "--yaw", str(yaw), "--pitch", str(pitch), "--half-fov",
                       str(half_fov), size=f"{width}x{height}")
            check(r.returncode == 0, f"{name} renders ({r.stderr.strip()})")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", photo, "-vf",
                            f"v360=input=e:output={name}:yaw={yaw}:pitch={pitch}:h_fov={h_fov:.4f}:"
                            f"v_fov={2 * half_fov}:w={width}:h={height}", theirs], check=True)
            d = blurred_difference(ours, theirs)
            check(d <= 2.5, f"{name} at {half_fov}, yaw {yaw}, {pitch} up, {width}x{height}: the same view as "
                  f"ffmpeg's v360 (mean difference after blurring {d:.2f})",
                  [(f"ours-{name}-{yaw}-{pitch}.png", Image.open(ours)),
                   (f"v360-{name}-{yaw}-{pitch}.png", Image.open(theirs))])


def whole_sphere(tmp):
    """--projection equirect writes any panorama whole: a photo comes back
    as itself, a strip and a video as pictures twice as wide as high, each
    with the photo-sphere metadata of a whole sphere."""
    photo = os.path.join(tmp, "plasma.jpg")
    subprocess.run(["convert", "-size", "1024x512", "-seed", "3", "plasma:fractal", "-blur", "0x2", "-quality", "92",
                    photo], check=True)
    out = os.path.join(tmp, "whole.png")
    r = render(photo, out, "--projection", "equirect", size="1024x512")
    check(r.returncode == 0, f"a photo is written out whole ({r.stderr.strip()})")
    d = mean_difference(out, photo)
    check(d <= 1.5, f"and comes back as itself (mean difference {d:.2f})")
    for source in (os.path.join(SOURCE, "sample", "sample.orvp2"),
                   os.path.join(SOURCE, "tests", "fixtures", "videos", "equirect_h264.mp4")):
        r = subprocess.run([RENDER, "--projection", "equirect", source, "-o", out], capture_output=True, text=True)
        name = os.path.basename(source)
        if not check(r.returncode == 0, f"{name} is written out whole ({r.stderr.strip()})"):
            continue
        w, h = Image.open(out).size
        xmp = Image.open(out).info.get("XML:com.adobe.xmp", "")
        check(w == 2 * h and 'GPano:ProjectionType="equirectangular"' in xmp and f'GPano:FullPanoWidthPixels="{w}"' in xmp,
              f"{name}: {w}x{h}, with the metadata of a whole sphere")


def main():
    with tempfile.TemporaryDirectory(prefix="orvalen-photo-tools-") as tmp:
        os.environ["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
        for step in (opening_view, refusal, packed_and_direct, against_v360, wide_views_against_v360, whole_sphere):
            try:
                step(tmp)
            except Exception as e:  # a step that breaks is a failure, the others still run
                check(False, f"{step.__name__}: {e}")
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
