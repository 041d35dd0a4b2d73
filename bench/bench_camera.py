#!/usr/bin/python3
"""A dual-lens camera's files in the program, beside the same run's floors:

- an 11968 x 5984 photo of two fisheye lenses (what such a camera writes at
  its largest), made by ffmpeg's v360 filter from an equirectangular photo of
  the same size, black outside its discs, without metadata: the program's
  start to its sharp frame of it, under openbox, against 1.2 times the same
  for the equirectangular photo (medians of alternating runs); and the
  stitch found from the picture (the discs and the fit along the seam,
  between the trace's photo-decoded and its lenses line), against 0.3 s;
- a 5760 x 2880 H.265 video of two fisheye lenses at 30 pictures a second
  (the 5.7K clip of bench_video.py made into one by the same filter): the
  pictures shown per second over a minute of playing with its sound, against
  0.8 times ffmpeg's decode rate of the file (`ffmpeg -threads 2 -f null -`,
  timed just before and just after), as for the equirectangular one;
- the same lenses as two 2880 x 2880 tracks of one file, a lens each: the
  same, against ffmpeg's decode of both tracks (`-map 0:v:0 -map 0:v:1`).

The pictures are made afresh (a minute); the clip is made once and kept in
MEDIA (about twenty minutes).

  bench_camera.py BUILD_DIR MEDIA"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "gui"))
sys.path.insert(0, HERE)
from soundserver import SoundServer  # noqa: E402
from xsession import XSession  # noqa: E402

import bench_video  # noqa: E402
from bench_photo import first_frame_ms, report  # noqa: E402

RUNS = 3
FRAME_LIMIT = 1.2
STITCH_LIMIT_MS = 300.0
WIDTH, HEIGHT = 11968, 5984
FIELD = 200


def discs_mask(width, height):
    """Black outside the disc inscribed in each half, clear inside."""
    mask = Image.new("RGBA", (width, height), (0, 0, 0, 255))
    draw = ImageDraw.Draw(mask)
    for left in (0, width // 2):
        draw.ellipse((left, 0, left + height - 1, height - 1), fill=(0, 0, 0, 0))
    return mask


def make_photos(work):
    """The equirectangular photo (smooth colours with fine noise, as a
    photograph has) and the two lenses' picture of it."""
    equirect, camera = os.path.join(work, "equirect.jpg"), os.path.join(work, "camera.jpg")
    bands = [Image.linear_gradient("L").resize((WIDTH, HEIGHT)), Image.radial_gradient("L").resize((WIDTH, HEIGHT)),
             Image.effect_noise((WIDTH, HEIGHT), 40).filter(ImageFilter.GaussianBlur(1.2))]
    noise = Image.effect_noise((WIDTH, HEIGHT), 25)
    Image.merge("RGB", [Image.blend(b, noise, 0.3) for b in bands]).save(equirect, "JPEG", quality=90)
    mask = os.path.join(work, "mask.png")
    discs_mask(WIDTH, HEIGHT).save(mask)
    lenses = os.path.join(work, "lenses.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", equirect, "-i", mask, "-filter_complex",
                    f"[0]v360=input=e:output=dfisheye:h_fov={FIELD}:v_fov={FIELD}[d];[d][1]overlay",
                    "-frames:v", "1", lenses], check=True)
    Image.open(lenses).convert("RGB").save(camera, "JPEG", quality=90)
    os.remove(lenses)
    os.remove(mask)
    return equirect, camera


def stitch_ms(program, camera, env):
    """The trace's time from the photo decoded to the lenses found."""
    p = subprocess.run(["/bin/sh", "-c", 'timeout 60 "$0" "$@" 2>&1 >/dev/null | '
                        'grep -m1 -B100 "orvalen-trace [0-9.]* lenses"', program, camera], env=env,
                       capture_output=True, text=True)
    decoded = re.search(r"orvalen-trace (\S+) photo-decoded", p.stdout)
    found = re.search(r"orvalen-trace (\S+) lenses (.*)", p.stdout)
    if not decoded or not found:
        raise RuntimeError(f"no stitch in the trace: {p.stdout[-500:]}")
    return float(found.group(1)) - float(decoded.group(1)), found.group(2)


def make_camera_clip(media):
    path = os.path.join(media, "5k7-dfisheye-h265.mp4")
    if os.path.exists(path):
        return path
    source = bench_video.make_clip(media, "5k7-h265.mp4")
    width, height, codec, _ = bench_video.CLIPS["5k7-h265.mp4"]
    mask = os.path.join(media, "discs.png")
    discs_mask(width, height).save(mask)
    print(f"making {os.path.basename(path)}; it is kept in {media}", flush=True)
    started = time.monotonic()
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-i", mask, "-filter_complex",
                    f"[0:v]v360=input=e:output=dfisheye:h_fov={FIELD}:v_fov={FIELD}[d];[d][1]overlay",
                    *codec, "-g", "30", "-keyint_min", "30", "-an", path + ".part.mp4"], check=True)
    os.rename(path + ".part.mp4", path)
    print(f"  made in {time.monotonic() - started:.0f} s", flush=True)
    return path


def make_tracks_clip(media):
    """The same lenses' pictures as two 2880 x 2880 tracks of one file, one
    per lens (as cameras that record each lens apart write them)."""
    path = os.path.join(media, "5k7-dfisheye-tracks-h265.mp4")
    if os.path.exists(path):
        return path
    source = make_camera_clip(media)
    width, height, codec, _ = bench_video.CLIPS["5k7-h265.mp4"]
    print(f"making {os.path.basename(path)}; it is kept in {media}", flush=True)
    started = time.monotonic()
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-filter_complex",
                    f"[0:v]split[a][b];[a]crop={height}:{height}:0:0[l];[b]crop={height}:{height}:{height}:0[r]",
                    "-map", "[l]", "-map", "[r]", *codec, "-g", "30", "-keyint_min", "30", "-an", path + ".part.mp4"],
                   check=True)
    os.rename(path + ".part.mp4", path)
    print(f"  made in {time.monotonic() - started:.0f} s", flush=True)
    return path


def played_share(program, clip, media, name, decode_args):
    """The pictures shown per second over a minute of playing the clip with
    its sound, against ffmpeg's decode rate of what decode_args map (timed
    just before and just after); whether it holds its floor."""
    before_s = bench_video.ffmpeg_seconds(["-i", clip, *decode_args])
    root = os.path.join(media, "home")
    with XSession(width=1280, height=800, window_manager=True) as x, SoundServer() as sound:
        traced, _, _, _, rss, _ = bench_video.play(x, sound, program, clip, bench_video.looping_home(root))
        after_s = bench_video.ffmpeg_seconds(["-i", clip, *decode_args])
    pictures = bench_video.CLIPS["5k7-h265.mp4"][3] * 30
    rate = 2 * pictures / (before_s + after_s)
    shown, dropped, seconds = bench_video.counted(traced.all)
    ours_rate = shown / seconds
    share_ok = ours_rate >= bench_video.RATE_SHARE * rate
    print(f"{name + ', pictures shown/s':52s} {ours_rate:9.1f} /s   against "
          f"{rate:9.1f} /s   share {ours_rate / rate:.3f} (at least {bench_video.RATE_SHARE:.2f}) "
          f"{'ok' if share_ok else 'UNDER'}; {shown} shown, {dropped} dropped in {seconds:.1f} s; peak resident "
          f"memory {rss:.0f} MiB")
    if "lenses" not in [what for _, what, _ in traced.all]:
        print("  (the trace has no lenses line: the clip was not stitched)")
        return False
    return share_ok


def main():
    build, media = sys.argv[1], os.path.abspath(sys.argv[2])
    program = os.path.join(build, "app", "orvalen")
    work = tempfile.mkdtemp(prefix="orvalen-bench-camera-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("GLIBC_TUNABLES", None)
    ok = True

    equirect, camera = make_photos(work)
    with XSession(width=1280, height=800, window_manager=True) as x:
        genv = dict(x.env, **{k: env[k] for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME")}, ORVALEN_TRACE="1")
        ours, floor, stitches = [], [], []
        for _ in range(RUNS):  # alternating, so that neither gets a warmer machine
            ours.append(first_frame_ms([program, camera], genv))
            floor.append(first_frame_ms([program, equirect], genv))
            ms, how = stitch_ms(program, camera, genv)
            stitches.append(ms)
    print(f"the stitch found: {how}")
    ok &= report(f"{WIDTH}x{HEIGHT} start to sharp: two lenses / equirect", statistics.median(ours),
                 statistics.median(floor), FRAME_LIMIT, "ms")
    ok &= report("  the stitch found from the picture / its limit", statistics.median(stitches), STITCH_LIMIT_MS,
                 1.0, "ms")
    for f in (equirect, camera):
        os.remove(f)

    ok &= played_share(program, bench_video.with_sound(make_camera_clip(media)), media,
                       "5760x2880 H.265 of two lenses", [])
    ok &= played_share(program, bench_video.with_sound(make_tracks_clip(media)), media,
                       "two 2880x2880 H.265 tracks, a lens each", ["-map", "0:v:0", "-map", "0:v:1"])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
