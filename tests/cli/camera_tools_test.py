#!/usr/bin/python3
"""A dual-lens camera's two fisheye pictures through the command-line tools.

ffmpeg's v360 filter makes the pictures from an equirectangular scene (an
ImageMagick plasma, made afresh with a fixed seed): its dual-fisheye output
at fields of 190, 200 and 210 degrees, and two of its single fisheye views
side by side, the one behind turned a quarter turn as some cameras mount it.
Each is black outside its two discs, as a camera's sensor is, and carries no
metadata. The renderer must find the field and the turn from the picture
(its trace says what it found), and draw views that agree with ffmpeg's view
of the scene itself, away from the seam and across it; so must a video of
one, with a camera's ending. Small lenses (a low-resolution copy's) must be
fitted as well. Written out whole (--projection equirect),
each is an equirectangular picture of the scene that ExifTool reads as one.
A trailer that does not hold leaves the stitch to the picture; a camera's
name in the Exif of a picture too dark to show its discs gives them. The packer
makes the same faces of one as the renderer shows."""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import Checks  # noqa: E402

BUILD, SOURCE = sys.argv[1], sys.argv[2]
RENDER = os.path.join(BUILD, "cli", "orvalen-render")
PACK = os.path.join(BUILD, "cli", "orvalen-pack")
check = Checks("camera_tools_test")

SIDE = 1024  # each lens's square
# Views away from the seam, and across it (the seam is the plane square to
# the lenses' axes: 90 degrees either side of ahead).
AWAY = ((0, 0), (30, 20), (170, 45), (-160, -30), (0, -85))
ACROSS = ((90, 0), (-90, 10), (90, 60), (-90, -45))
FOUND = re.compile(r"lenses .*field (-?[\d.]+), back lens yaw (-?[\d.]+) pitch (-?[\d.]+) roll (-?[\d.]+)")


def mean_difference(a, b):
    diff = ImageChops.difference(Image.open(a).convert("RGB"), Image.open(b).convert("RGB"))
    return sum(ImageStat.Stat(diff).mean) / 3


def black_outside_discs(picture):
    """The picture with everything outside the disc inscribed in each square
    black: a pixel is kept where its centre lies inside the circle."""
    w, h = picture.size
    r = h / 2
    mask = Image.new("L", (w, h), 0)
    draw = ImageDraw.Draw(mask)
    for cx in (r, w - r):
        for y in range(h):
            dy = y + 0.5 - r
            if abs(dy) >= r:
                continue
            half = math.sqrt(r * r - dy * dy)
            x0, x1 = math.ceil(cx - half - 0.5), math.floor(cx + half - 0.5)
            if x1 >= x0:
                draw.line((x0, y, x1, y), fill=255)
    return Image.composite(picture, Image.new("RGB", (w, h)), mask)


def v360(source, filters, out):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-filter_complex", filters, out], check=True)


def render(path, out, yaw, pitch, *more):
    # A 4:3 frame, 90 degrees across, 73.74 down.
    return subprocess.run([RENDER, "--size", "320x240", "--yaw", str(yaw), "--pitch", str(pitch), "--half-fov",
                           "36.8699", *more, path, "-o", out], capture_output=True, text=True,
                          env=dict(os.environ, ORVALEN_TRACE="1"))


def views_agree(tmp, scene, camera, name):
    """Views of the camera's picture against ffmpeg's of the scene."""
    ours, theirs = os.path.join(tmp, "ours.png"), os.path.join(tmp, "theirs.png")
    for views, limit, where in ((AWAY, 2.5, "away from the seam"), (ACROSS, 3.5, "across the seam")):
        worst, at = 0, None
        for yaw, pitch in views:
            r = render(camera, ours, yaw, pitch)
            if r.returncode != 0:
                check(False, f"{name} at {yaw}, {pitch} renders (exit {r.returncode}: {r.stderr.strip()[-300:]})")
                return
            v360(scene, f"v360=input=e:output=flat:yaw={yaw}:pitch={pitch}:h_fov=90:v_fov=73.7398:w=320:h=240",
                 theirs)
            d = mean_difference(ours, theirs)
            if d >= worst:
                worst, at = d, (yaw, pitch, Image.open(ours).copy(), Image.open(theirs).copy())
        check(worst <= limit, f"{name} {where}: the views agree with ffmpeg's of the scene (worst mean difference "
              f"{worst:.2f} at {at[0]}, {at[1]})", [("ours.png", at[2]), ("v360.png", at[3])])


def found(camera, out=None):
    r = render(camera, out or camera + ".png", 0, 0)
    m = FOUND.search(r.stderr)
    return tuple(float(v) for v in m.groups()) if m else None


def turn_apart(a, b):
    """Degrees between two angles, the short way round."""
    return abs((a - b + 180) % 360 - 180)


def fields(tmp, scene):
    # The last as small as a camera's low-resolution copy of a video, or a
    # reduced decode for a thumbnail: its views are not compared, being
    # coarser than ffmpeg's.
    for field, side in ((190, SIDE), (200, SIDE), (210, SIDE), (200, 200)):
        made = os.path.join(tmp, f"made-{field}-{side}.png")
        v360(scene, f"v360=input=e:output=dfisheye:h_fov={field}:v_fov={field}:w={2 * side}:h={side}", made)
        # One of them with a camera's own ending.
        camera = os.path.join(tmp, f"dual-fisheye-{field}-{side}" + (".insp" if field == 200 else ".jpg"))
        black_outside_discs(Image.open(made).convert("RGB")).save(camera, "JPEG", quality=92)
        name = f"dual fisheye at {field} degrees, lenses {side} pixels across ({os.path.basename(camera)})"
        fit = found(camera)
        if not check(fit is not None, f"{name}: the renderer says what it found"):
            continue
        check(abs(fit[0] - field) <= 1, f"{name}: the field found, {fit[0]}, is within a degree")
        check(max(turn_apart(fit[1], 0), turn_apart(fit[2], 0), turn_apart(fit[3], 0)) <= 0.5,
              f"{name}: the back lens is found unturned, within half a degree ({fit[1:]})")
        if side == SIDE:
            views_agree(tmp, scene, camera, name)


def quarter_turn(tmp, scene):
    made = os.path.join(tmp, "turned.png")
    # The lens behind on the left, turned a quarter turn about its axis; the
    # lens ahead on the right, as in the dual-fisheye pictures.
    lens = f"output=fisheye:h_fov=200:v_fov=200:w={SIDE}:h={SIDE}"
    v360(scene, f"[0]split[a][b];[a]v360=input=e:{lens}:yaw=180:roll=90[behind];[b]v360=input=e:{lens}[ahead];"
                f"[behind][ahead]hstack", made)
    camera = os.path.join(tmp, "turned.jpg")
    black_outside_discs(Image.open(made).convert("RGB")).save(camera, "JPEG", quality=92)
    name = "two fisheye views, the one behind turned a quarter"
    fit = found(camera)
    if not check(fit is not None, f"{name}: the renderer says what it found"):
        return
    check(abs(fit[0] - 200) <= 1, f"{name}: the field found, {fit[0]}, is within a degree of 200")
    check(max(turn_apart(fit[1], 0), turn_apart(fit[2], 0), min(turn_apart(fit[3], 90), turn_apart(fit[3], -90)))
          <= 0.5, f"{name}: the back lens is found turned a quarter, within half a degree ({fit[1:]})")
    views_agree(tmp, scene, camera, name)


def video(tmp, scene):
    """A camera's video, its lenses in one picture, with the ending the
    camera gives it: drawn from the decoder's planes in the shader."""
    still = os.path.join(tmp, f"dual-fisheye-200-{SIDE}.insp")
    if not os.path.exists(still):
        check(False, "the camera's picture for the video is there")
        return
    camera = os.path.join(tmp, "VID_dual_fisheye.insv")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", still, "-t", "1", "-r", "30", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-crf", "16", "-f", "mp4", camera], check=True)
    fit = found(camera)
    if check(fit is not None, "a camera's .insv: the renderer says what it found"):
        check(abs(fit[0] - 200) <= 1 and max(turn_apart(v, 0) for v in fit[1:]) <= 0.5,
              f"a camera's .insv: the field and the turn found are the picture's ({fit})")
    views_agree(tmp, scene, camera, "a camera's .insv")
    # The committed low-resolution videos, side by side and stacked: lenses
    # drawn 195 degrees across their squares, lit in a disc of 95 % of it.
    for name in ("dual_fisheye.mp4", "dual_fisheye_stacked.mp4"):
        fit = found(os.path.join(SOURCE, "tests", "fixtures", "cameras", name), os.path.join(tmp, name + ".png"))
        if check(fit is not None, f"{name}: the renderer says what it found"):
            check(abs(fit[0] - 195 * 0.95) <= 1 and max(turn_apart(v, 0) for v in fit[1:]) <= 0.5,
                  f"{name}: the field and the turn found are the picture's ({fit})")


def encode(inputs, graph, outputs):
    """ffmpeg's H.264 of a filter graph over inputs, into outputs: pairs of
    the graph's labels mapped and the file they go to."""
    command = ["ffmpeg", "-v", "error", "-y"]
    for i in inputs:
        command += ["-loop", "1", "-t", "1", "-r", "10", "-i", i]
    command += ["-filter_complex", graph]
    for labels, out in outputs:
        for label in labels:
            command += ["-map", f"[{label}]"]
        command += ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "16", "-f", "mp4", out]
    subprocess.run(command, check=True)


def lenses_apart(tmp, scene):
    """The cameras that record each lens apart: a track per lens, and a file
    per lens (opened from the second's file), made by ffmpeg from the
    camera's picture; a second track of half the length; and the refusals
    of a lone lens file, a camera's video of one lens and lenses of two
    sizes."""
    still = os.path.join(tmp, f"dual-fisheye-200-{SIDE}.insp")
    if not os.path.exists(still):
        check(False, "the camera's picture for the lenses apart is there")
        return
    halves = f"[0]split[a][b];[a]crop={SIDE}:{SIDE}:0:0[l];[b]crop={SIDE}:{SIDE}:{SIDE}:0"
    tracks = os.path.join(tmp, "VID_tracks.insv")
    encode([still], halves + "[r]", [(("l", "r"), tracks)])
    pair = os.path.join(tmp, "pair")
    os.makedirs(pair, exist_ok=True)
    first, second = os.path.join(pair, "VID_lenses_00_001.insv"), os.path.join(pair, "VID_lenses_10_001.insv")
    encode([still], halves + "[r]", [(("l",), first), (("r",), second)])
    for camera, name in ((tracks, "a track per lens"), (second, "a file per lens, opened from the second")):
        fit = found(camera, os.path.join(tmp, "apart.png"))
        if check(fit is not None, f"{name}: the renderer says what it found"):
            check(abs(fit[0] - 200) <= 1 and max(turn_apart(v, 0) for v in fit[1:]) <= 0.5,
                  f"{name}: the field and the turn found are the picture's ({fit})")
        views_agree(tmp, scene, camera, name)
    # The second track half as long: past its end, both lenses' last pictures.
    short = os.path.join(tmp, "VID_short.insv")
    encode([still], halves + ",trim=duration=0.5[r]", [(("l", "r"), short)])
    a, b = os.path.join(tmp, "short.png"), os.path.join(tmp, "whole.png")
    r = render(short, a, 0, 0, "--time", "0.9")
    render(tracks, b, 0, 0)
    check(r.returncode == 0 and mean_difference(a, b) <= 1.0,
          f"a second track of half the length, drawn at 0.9 s, gives both lenses' last pictures "
          f"(exit {r.returncode}: {r.stderr.strip()[-300:]})")
    # Refused, each with its reason.
    alone = os.path.join(tmp, "alone")
    os.makedirs(alone, exist_ok=True)
    lone = os.path.join(alone, "VID_lenses_10_001.insv")
    with open(second, "rb") as f, open(lone, "wb") as g:
        g.write(f.read())
    one = os.path.join(tmp, "VID_one_lens.insv")
    encode([still], halves + "[r];[r]nullsink", [(("l",), one)])
    sizes = os.path.join(tmp, "sizes")
    os.makedirs(sizes, exist_ok=True)
    encode([still], halves + f",scale={SIDE // 2}:{SIDE // 2}[r]",
           [(("l",), os.path.join(sizes, "VID_s_00_001.mp4")), (("r",), os.path.join(sizes, "VID_s_10_001.mp4"))])
    for camera, why in ((lone, "the other lens's file VID_lenses_00_001.insv is missing"),
                        (one, "it holds the pictures of one lens: the other lens's track is missing"),
                        (os.path.join(sizes, "VID_s_00_001.mp4"),
                         f"its two lenses' pictures differ in size ({SIDE}x{SIDE} and {SIDE // 2}x{SIDE // 2})")):
        r = render(camera, os.path.join(tmp, "refused.png"), 0, 0)
        check(r.returncode == 1 and why in r.stderr and os.path.basename(camera) in r.stderr,
              f"{os.path.basename(camera)} is refused naming the file and why (exit {r.returncode}: "
              f"{r.stderr.strip()[-300:]})")


def lenses_line(camera, out):
    r = render(camera, out, 0, 0)
    m = re.search(r"orvalen-trace \S+ lenses (.*)", r.stderr)
    return m.group(1) if m else ""


def named_camera(tmp, scene):
    """A camera's picture of a scene too dark for its discs to show: where
    its Exif names a dual-lens camera, the discs inscribed in its halves;
    without, no camera picture. An equirectangular picture under the same
    name stays one."""
    dark = os.path.join(tmp, "dark-scene.jpg")
    Image.open(scene).convert("RGB").point(lambda v: v * 12 // 255).save(dark, quality=92)
    made = os.path.join(tmp, "dark-made.png")
    v360(dark, f"v360=input=e:output=dfisheye:h_fov=195:v_fov=195:w={2 * SIDE}:h={SIDE}", made)
    lenses = black_outside_discs(Image.open(made).convert("RGB"))
    exif = Image.Exif()
    exif[271], exif[272] = "RICOH", "RICOH THETA Z1"
    named, unnamed = os.path.join(tmp, "R0010001.JPG"), os.path.join(tmp, "unnamed.jpg")
    lenses.save(named, "JPEG", quality=92, exif=exif)
    lenses.save(unnamed, "JPEG", quality=92)
    equirect = os.path.join(tmp, "R0010002.JPG")
    Image.open(scene).convert("RGB").save(equirect, "JPEG", quality=92, exif=exif)
    tags = subprocess.run(["exiftool", "-s", "-Make", "-Model", named], capture_output=True, text=True).stdout
    check("RICOH THETA Z1" in tags, f"ExifTool reads the camera's name in the test's picture ({tags.strip()})")
    how = lenses_line(named, os.path.join(tmp, "named.png"))
    check("inscribed" in how and "metadata names" in how,
          f"a dark picture whose Exif names a dual-lens camera takes its halves' discs ({how})")
    how = lenses_line(unnamed, os.path.join(tmp, "unnamed.png"))
    check(how.startswith("not two fisheye pictures"), f"the same picture without the name is no camera's ({how})")
    how = lenses_line(equirect, os.path.join(tmp, "equirect.png"))
    check(how.startswith("not two fisheye pictures"),
          f"an equirectangular picture under the camera's name stays one ({how})")


def exiftool(path):
    """The photo-sphere tags ExifTool reads, by name."""
    out = subprocess.run(["exiftool", "-s", "-XMP-GPano:all", path], capture_output=True, text=True, check=True).stdout
    return {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in out.splitlines() if ":" in line)}


def exported(tmp, scene):
    """A camera's photo and video written out as one equirectangular picture
    with the photo-sphere metadata: what ExifTool reads there, and the
    picture against the scene it was made from."""
    for name in (f"dual-fisheye-200-{SIDE}.insp", "VID_dual_fisheye.insv", "VID_tracks.insv"):
        camera = os.path.join(tmp, name)
        if not os.path.exists(camera):
            check(False, f"{name} is there to be written out")
            continue
        out = os.path.join(tmp, "whole.png")
        r = subprocess.run([RENDER, "--projection", "equirect", camera, "-o", out], capture_output=True, text=True)
        if not check(r.returncode == 0, f"{name} is written out whole (exit {r.returncode}: {r.stderr.strip()[-300:]})"):
            continue
        whole = Image.open(out).convert("RGB")
        w, h = whole.size
        check(w == 2 * h and w >= SIDE, f"{name}: the picture is twice as wide as high, as sharp as the lenses ({w}x{h})")
        tags = exiftool(out)
        check(tags.get("ProjectionType") == "equirectangular" and tags.get("FullPanoWidthPixels") == str(w)
              and tags.get("FullPanoHeightPixels") == str(h) and tags.get("CroppedAreaLeftPixels") == "0",
              f"{name}: ExifTool reads it as a whole equirectangular sphere ({tags})")
        source = Image.open(scene).convert("RGB").resize((w, h), Image.LANCZOS)
        diff = ImageChops.difference(whole, source)
        d = sum(ImageStat.Stat(diff).mean) / 3
        check(d <= 2.5, f"{name}: the whole sphere agrees with the scene it was made from (mean difference {d:.2f})",
              [("whole.png", whole), ("scene.png", source)])
    # And back: the picture written opens as an ordinary 360° photo.
    again = os.path.join(tmp, "again.png")
    r = subprocess.run([RENDER, "--projection", "equirect", os.path.join(tmp, "whole.png"), "-o", again],
                       capture_output=True, text=True, env=dict(os.environ, ORVALEN_TRACE="1"))
    check(r.returncode == 0 and "photo-prepared" in r.stderr and "lenses" not in r.stderr,
          "the picture written opens as an equirectangular photo, its metadata heard, no lenses looked for")


def trailer(records, claimed_extra=0):
    """A dual-lens camera's trailer: each record's bytes, its format and kind
    bytes and its size, then 32 bytes, the trailer's size from the file's
    end (bent by claimed_extra), its version and the mark."""
    body = b"".join(data + bytes([fmt, kind]) + struct.pack("<I", len(data)) for kind, fmt, data in records)
    end = bytes(32)
    size = len(body) + len(end) + 4 + 4 + 32 + claimed_extra
    return body + end + struct.pack("<II", size, 3) + b"8db42d694ccc418790edff439fe026bf"


def bad_trailers(tmp, scene):
    """A camera's photo whose trailer does not hold is stitched from the
    picture alone: a trailer that claims more than the file, one whose
    metadata is garbage, one whose calibration has too few numbers."""
    still = os.path.join(tmp, f"dual-fisheye-200-{SIDE}.insp")
    if not os.path.exists(still):
        check(False, "the camera's picture for the trailers is there")
        return
    picture = open(still, "rb").read()
    # The metadata message: the calibration string (field 5) of too few numbers.
    calibration = b"2_1_2_3"
    message = bytes([0x2a, len(calibration)]) + calibration
    cases = {
        "a trailer longer than the file": trailer([(1, 1, message)], claimed_extra=len(picture) + 100),
        "metadata that is garbage": trailer([(1, 1, bytes([0x17, 0x00, 0xff]))]),
        "a calibration of too few numbers": trailer([(1, 1, message)]),
    }
    # And one that holds: the discs where the camera's calibration puts them
    # (generation 0: per lens its radius, centre and turn; the frame; the tail).
    good = f"2_512_512_512_0_0_0_512_{3 * SIDE // 2}_512_0_0_0_{2 * SIDE}_{SIDE}_3".encode()
    cases["(a calibration that holds)"] = trailer([(1, 1, bytes([0x2a, len(good)]) + good)])
    for name, tail in cases.items():
        camera = os.path.join(tmp, "bad-trailer.insp")
        with open(camera, "wb") as f:
            f.write(picture + tail)
        r = render(camera, os.path.join(tmp, "bad.png"), 0, 0)
        fit = FOUND.search(r.stderr)
        source = "from the camera's calibration" if name.startswith("(") else "found in the picture"
        check(r.returncode == 0 and source in r.stderr and fit and abs(float(fit.group(1)) - 200) <= 1,
              f"{name}: the discs {source} (exit {r.returncode}: "
              f"{(re.search('lenses.*', r.stderr) or re.search('.*$', r.stderr)).group(0)})")


def packed(tmp, scene):
    camera = os.path.join(tmp, f"dual-fisheye-200-{SIDE}.insp")
    if not os.path.exists(camera):
        check(False, "the camera's picture for the packer is there")
        return
    strip = os.path.join(tmp, "packed.orvp")
    r = subprocess.run([PACK, camera, "-o", strip], capture_output=True, text=True)
    if not check(r.returncode == 0, f"the packer takes a camera's .insp (exit {r.returncode}: {r.stderr.strip()[-300:]})"):
        return
    a, b = os.path.join(tmp, "direct.png"), os.path.join(tmp, "packed.png")
    worst = 0
    for yaw, pitch in AWAY + ACROSS:
        render(camera, a, yaw, pitch)
        render(strip, b, yaw, pitch)
        worst = max(worst, mean_difference(a, b))
    check(worst <= 1.0, f"the camera's photo opened directly and packed draw the same views (worst {worst:.2f})")


def main():
    with tempfile.TemporaryDirectory(prefix="orvalen-camera-tools-") as tmp:
        os.environ["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
        scene = os.path.join(tmp, "scene.jpg")
        subprocess.run(["convert", "-size", f"{2 * SIDE}x{SIDE}", "-seed", "3", "plasma:fractal", "-blur", "0x2",
                        "-quality", "92", scene], check=True)
        for step in (fields, quarter_turn, video, lenses_apart, named_camera, exported, bad_trailers, packed):
            try:
                step(tmp, scene)
            except Exception as e:  # a step that breaks is a failure, the others still run
                check(False, f"{step.__name__}: {e}")
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
