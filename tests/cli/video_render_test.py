#!/usr/bin/python3
"""360° videos through orvalen-render, as a user runs it with --time: each
kind of file (the codecs and containers, the spherical metadata of both
kinds, a pose, a crop, the equi-angular cube map, both stereo layouts)
shows the test scene's colours in the directions the scene has them
(tests/fixtures/make_video_fixtures.py), the frame at each time is the one
shown then, orvalen-pack makes panorama files of frames that show the
same, files that cannot be shown are refused with one English line
and no picture, a video is opened once, and the views agree with an independent renderer, ffmpeg's
v360 filter, on a photograph-like picture made a video here, both
equirectangular and as a cube map."""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import Checks  # noqa: E402

BUILD, SOURCE = sys.argv[1], sys.argv[2]
RENDER = os.path.join(BUILD, "cli", "orvalen-render")
PACK = os.path.join(BUILD, "cli", "orvalen-pack")
VIDEOS = os.path.join(SOURCE, "tests", "fixtures", "videos")
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))
import make_video_fixtures as fixtures  # noqa: E402

check = Checks("video_render_test")

RED, GREEN, BLUE, YELLOW, WHITE = fixtures.RED, fixtures.GREEN, fixtures.BLUE, fixtures.YELLOW, fixtures.WHITE
BLACK = (0, 0, 0)


def render(path, out, *args, size="64x48"):
    return subprocess.run([RENDER, "--size", size, *args, path, "-o", out], capture_output=True, text=True)


def centre_colour(path, yaw, pitch, seconds, tmp):
    """The mean colour of the middle of a narrow flat view in a direction."""
    out = os.path.join(tmp, "view.png")
    r = render(path, out, "--projection", "flat", "--half-fov", "15", "--yaw", str(yaw), "--pitch", str(pitch),
               "--time", str(seconds))
    if r.returncode != 0:
        return None, r.stderr.strip(), None
    picture = Image.open(out).convert("RGB")
    middle = picture.crop((22, 14, 42, 34))
    return tuple(round(c) for c in ImageStat.Stat(middle).mean), "", picture


def near(colour, expected, tolerance=30):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# The scene's colour in six directions, in its first second, and where an
# equisolid view of the whole sphere, 200 pixels square, shows each: a
# direction at an angle a from the view's centre lies at a radius of
# sin(a / 2) / sin(90) of the half-width, so 90 degrees at 70.7 pixels.
# The view looking back (yaw 180) shows the sixth at its centre.
SPOTS = [("ahead", 0, (100, 100), RED), ("right", 0, (171, 100), GREEN), ("left", 0, (29, 100), YELLOW),
         ("up", 0, (100, 29), WHITE), ("down", 0, (100, 171), (fixtures.floor_grey(0),) * 3),
         ("behind", 180, (100, 100), BLUE)]


def sphere_mismatches(path, seconds, tmp, spots=None):
    """What differs from the scene's colours at the spots of two equisolid
    views of the whole sphere, ahead and behind; the views drawn."""
    views, wrong = {}, []
    for yaw in (0, 180):
        out = os.path.join(tmp, f"sphere-{yaw}.png")
        r = render(path, out, "--projection", "equisolid", "--half-fov", "180", "--yaw", str(yaw), "--time",
                   str(seconds), size="200x200")
        views[yaw] = Image.open(out).convert("RGB") if r.returncode == 0 else None
        if r.returncode != 0:
            wrong.append(r.stderr.strip())
    for where, yaw, (x, y), expected in spots or SPOTS:
        if views[yaw] is None:
            continue
        colour = tuple(round(c) for c in ImageStat.Stat(views[yaw].crop((x - 3, y - 3, x + 4, y + 4))).mean)
        if not near(colour, expected):
            wrong.append(f"{where}: {colour}, not {expected}")
    return wrong, views


def every_kind_shows_the_scene(tmp):
    kinds = ["equirect_h264.mp4", "equirect_h265.mp4", "equirect_av1.mp4", "equirect_vp9.webm",
             "equirect_h264.mkv", "plain_2to1.mp4", "equirect_v1.mp4", "posed.mp4", "posed.mkv", "cube.mp4",
             "stereo_top_bottom.mp4", "stereo_left_right.mp4", "stereo_v1.mp4"]
    for name in kinds:
        wrong, views = sphere_mismatches(os.path.join(VIDEOS, name), 0.4, tmp)
        check(not wrong, f"{name} shows the scene's colour in each direction {'; '.join(wrong)}",
              [(f"{name}-{yaw}.png", v) for yaw, v in views.items() if v is not None])


def the_frame_of_each_time(tmp):
    path = os.path.join(VIDEOS, "plain_2to1.mp4")
    for seconds, second in ((0, 0), (0.95, 0), (1.0, 1), (2.5, 2), (99, 2)):
        colour, error, _ = centre_colour(path, 0, -90, seconds, tmp)
        grey = fixtures.floor_grey(second)
        check(near(colour, (grey,) * 3, 12), f"--time {seconds} shows second {second}'s floor ({colour or error})")
    # A Matroska file cut short keeps what it holds: past its end, its last picture.
    colour, error, _ = centre_colour(os.path.join(VIDEOS, "truncated.mkv"), 0, -90, 99, tmp)
    check(near(colour, (fixtures.floor_grey(0),) * 3, 12),
          f"a Matroska file cut short shows its last picture ({colour or error})")


def a_cropped_sphere(tmp):
    """Bounds of a quarter at each edge: 180 x 90 degrees around the front;
    the rest of the sphere is black."""
    for name in ("cropped.mp4", "cropped_v1.mp4"):  # the bounds of sv3d; the older XML's crop in pixels
        path = os.path.join(VIDEOS, name)
        for (yaw, pitch), expected in (((0, 0), RED), ((65, 0), GREEN), ((-65, 0), YELLOW), ((150, 0), BLACK),
                                       ((0, 70), BLACK), ((0, -70), BLACK)):
            colour, error, _ = centre_colour(path, yaw, pitch, 0, tmp)
            check(near(colour, expected), f"{name}, yaw {yaw} pitch {pitch}: {expected} ({colour or error})")


def packed_frames(tmp):
    """orvalen-pack makes a panorama file of a frame: the one at --time,
    placed as the viewer places the video (pose, eye, crop)."""
    second = [(w, yaw, xy, (fixtures.floor_grey(1),) * 3 if w == "down" else c) for w, yaw, xy, c in SPOTS]
    cropped = [("ahead", 0, (100, 100), RED), ("up", 0, (100, 20), BLACK), ("behind", 180, (100, 100), BLACK)]
    for name, spots in (("posed.mp4", second), ("stereo_top_bottom.mp4", second), ("cropped_v1.mp4", cropped)):
        packed = os.path.join(tmp, name + ".orvp")
        r = subprocess.run([PACK, "--time", "1.5", os.path.join(VIDEOS, name), "-o", packed], capture_output=True,
                           text=True)
        check(r.returncode == 0, f"orvalen-pack packs the frame at 1.5 s of {name} ({r.stderr.strip()})")
        if r.returncode == 0:
            wrong, views = sphere_mismatches(packed, 0, tmp, spots)
            check(not wrong, f"and the packed file shows the scene of its second second {'; '.join(wrong)}",
                  [(f"packed-{name}-{yaw}.png", v) for yaw, v in views.items() if v is not None])
    cube, out = os.path.join(VIDEOS, "cube.mp4"), os.path.join(tmp, "cube.orvp")
    check.refused("orvalen-pack", subprocess.run([PACK, cube, "-o", out], capture_output=True, text=True), cube,
                  "only an equirectangular or a camera's video's frame can be packed", out)


def refusals(tmp):
    for name, reason in (("flat_16to9.mp4", "not twice as wide as high"),
                         ("stereo_odd.mp4", "does not split into two eyes"),
                         ("truncated.mp4", "moov atom not found"),
                         ("bounds_past.mp4", "bounding rectangle"),
                         ("no_such_file.mp4", "No such file")):
        path = os.path.join(VIDEOS, name)
        out = os.path.join(tmp, "refused.png")
        check.refused("orvalen-render", render(path, out), path, reason, out)
    # Without the video module (a broken installation) a video is refused
    # and a panorama still draws.
    plain, out = os.path.join(VIDEOS, "plain_2to1.mp4"), os.path.join(tmp, "refused.png")
    without = dict(os.environ, ORVALEN_VIDEO_MODULE=os.path.join(tmp, "missing", "orvalen-video.so"))
    r = subprocess.run([RENDER, "--size", "64x48", plain, "-o", out], capture_output=True, text=True, env=without)
    check.refused("orvalen-render", r, plain, "the video module is missing", out)
    r = subprocess.run([RENDER, "--size", "64x48", os.path.join(SOURCE, "sample", "sample.orvp"), "-o", out],
                       capture_output=True, text=True, env=without)
    check(r.returncode == 0 and os.path.exists(out), f"and a panorama draws without it ({r.stderr.strip()})")
    r = render(os.path.join(VIDEOS, "plain_2to1.mp4"), os.path.join(tmp, "x.png"), "--time", "-1")
    check(r.returncode == 2 and "--time" in r.stderr, f"a negative time is a wrong command line ({r.stderr.strip()})")


def opens(trace, path):
    """How often an strace log of open calls shows path opened."""
    with open(trace, encoding="utf-8", errors="replace") as f:
        return sum(1 for line in f if f'"{path}"' in line and ("open(" in line or "openat(" in line))


def opened_once(tmp):
    """A frame of a video, with its older spherical metadata, drawn from one
    open of the file: what the file is, its metadata, and its pictures are
    all read through the same descriptor."""
    for name in ("sounding.mp4", "cropped_v1.mp4"):
        path, out, trace = os.path.join(VIDEOS, name), os.path.join(tmp, "once.png"), os.path.join(tmp, "open.trace")
        r = subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace, RENDER, "--size", "64x48",
                            "--time", "1", path, "-o", out], capture_output=True, text=True)
        check(r.returncode == 0 and opens(trace, path) == 1,
              f"{name}: orvalen-render --time opens the file once ({opens(trace, path)} opens, {r.stderr.strip()})")


def against_v360(tmp):
    """A plasma picture made a one-second video, equirectangular and, laid
    out by v360, as a cube map: both drawn by us as v360 draws the decoded
    picture."""
    plasma = os.path.join(tmp, "plasma.png")
    subprocess.run(["convert", "-size", "1024x512", "-seed", "3", "plasma:fractal", "-blur", "0x2", plasma],
                   check=True)
    picture = Image.open(plasma).convert("RGB")
    equirect, cube = os.path.join(tmp, "plasma.mp4"), os.path.join(tmp, "plasma_cube.mp4")
    fixtures.encode([picture] * fixtures.FPS, 1024, 512, equirect, crf=12, preset="fast")
    fixtures.spherical_v2(equirect)
    fixtures.encode([picture] * fixtures.FPS, 1024, 512, cube, filters="v360=e:eac:w=768:h=512", crf=12, preset="fast")
    fixtures.spherical_v2(cube, cube_padding=0)
    for video, v360_input in ((equirect, "e"), (cube, "eac")):
        decoded = os.path.join(tmp, "decoded.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", video, "-frames:v", "1", decoded], check=True)
        for yaw, pitch in ((0, 0), (60, 20), (-120, -30), (170, 45), (30, 80)):
            ours, theirs = os.path.join(tmp, "ours.png"), os.path.join(tmp, "v360.png")
            r = render(video, ours, "--projection", "flat", "--yaw", str(yaw), "--pitch", str(pitch), "--half-fov",
                       "36.8699", size="320x240")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", decoded, "-vf",
                            f"v360=input={v360_input}:output=flat:yaw={yaw}:pitch={pitch}:h_fov=90:v_fov=73.7398:"
                            "w=320:h=240", theirs], check=True)
            if r.returncode != 0:
                check(False, f"{v360_input}: renders ({r.stderr.strip()})")
                continue
            a, b = Image.open(ours).convert("RGB"), Image.open(theirs).convert("RGB")
            d = sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3
            # The cube map's faces are a picture v360 resampled once
            # already, and their edges lie inside the view: a little more
            # leeway there.
            limit = 2.5 if v360_input == "e" else 3.0
            check(d <= limit, f"{v360_input}, yaw {yaw}, {pitch} up: the same view as ffmpeg's v360 "
                              f"(mean difference {d:.2f}, limit {limit})",
                  [(f"ours-{v360_input}-{yaw}-{pitch}.png", a), (f"v360-{v360_input}-{yaw}-{pitch}.png", b)])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for step in (every_kind_shows_the_scene, the_frame_of_each_time, a_cropped_sphere, packed_frames, refusals,
                     opened_once, against_v360):
            try:
                step(tmp)
            except Exception as e:  # a step that breaks is a failure; the others still run
                check(False, f"{step.__name__}: {e}")
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
