#!/usr/bin/python3
"""360° videos in the real program under Xvfb and openbox, driven with
xdotool as a person plays them, checked by screenshots at known times and by
the trace the program prints with ORVALEN_TRACE (a line for each picture
shown and each one dropped).

The clips (tests/fixtures/make_video_fixtures.py) show a scene with a colour
for each quarter of the horizon and a floor whose grey tells the second:
40, 100 and 160 in the three seconds of each clip.

What is checked holds on a machine of any speed: every picture shown or
dropped, in order, the sound's time beside each picture, the beeps heard.
How close to their times the pictures come, how few are dropped and how
evenly the sound plays depend on the machine: those are the benchmark's
figures (bench/bench_video.py), each beside its floor."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soundserver import SoundServer, loudness  # noqa: E402
from xsession import Checks, Home, Program, XSession, mean_difference, settle, until  # noqa: E402

PROGRAM, SOURCE, RENDER = sys.argv[1:4]
VIDEOS = os.path.join(SOURCE, "tests", "fixtures", "videos")
SAMPLE = os.path.join(SOURCE, "sample", "sample.orvp")
LAST = 2.9  # the clips' last picture, at 10 per second for 3 s
check = Checks("video_window_test")


def run(x, home, *args):
    return Program([PROGRAM, *args], dict(x.env, ORVALEN_TRACE="1", **home.env))


def placed_window(x, p):
    """The program's main window at the top left, 640 x 480: its view is
    640 x 461 below the menu bar."""
    try:
        wid = x.wait_for_window("Tessaly CAD Panorama", 30)
    except RuntimeError:
        state = p.process.poll()
        stacks = p.keep_stacks()
        p.kill()
        raise RuntimeError(f"no main window; exit {state}; its threads' stacks: {stacks}; stderr {p.stderr()[-1500:]}")
    x.xdotool("windowmove", wid, 0, 0)
    x.xdotool("windowsize", wid, 640, 480)
    return wid


def view(x):
    return x.screenshot().crop((0, 19, 640, 480))


def close(x, p, wid):
    for _ in range(3):
        x.press_in(wid, "Escape")
        try:
            return p.finish(10)
        except subprocess.TimeoutExpired:
            continue
    return p.finish(10)


def trace(p, what):
    """The trace's lines of one kind: (milliseconds, seconds of the video)."""
    return [(float(m.group(1)), float(m.group(2)))
            for m in re.finditer(rf"^orvalen-trace (\S+) {what} (\S+)(?: sound \S+)?$", p.stderr(), re.M)]


def heard(p):
    """The pictures shown while a sound played: (milliseconds, the picture's
    time, the time of the sound heard then)."""
    return [(float(m.group(1)), float(m.group(2)), float(m.group(3)))
            for m in re.finditer(r"^orvalen-trace (\S+) video-frame (\S+) sound (\S+)$", p.stderr(), re.M)]


def shown(p):
    return trace(p, "video-frame")


def wait_shown(p, seconds, after=0, timeout=30):
    """The index of the first picture of that time shown after index after."""
    def found():
        for i, (_, t) in enumerate(shown(p)[after:], after):
            if abs(t - seconds) < 0.01:
                return i + 1  # never 0, for until
        return None
    i = until(found, timeout, 0.1)
    if not i:
        raise RuntimeError(f"the picture at {seconds} s was not shown; shown: {[t for _, t in shown(p)][-20:]}")
    return i - 1


def wait_ended(p, count=1, timeout=30):
    """Waits until the player has stopped at the end of the video count
    times: its last picture is shown for its own time first, and a key
    pressed meanwhile still finds it playing."""
    if not until(lambda: len(trace(p, "video-ended")) >= count, timeout, 0.1):
        raise RuntimeError(f"the video did not end; shown: {[t for _, t in shown(p)][-20:]}")


def rendered(x, home, path, seconds, *args):
    out = os.path.join(home.dir, "rendered.png")
    subprocess.run([RENDER, "--size", "640x461", "--time", str(seconds), *args, path, "-o", out], check=True,
                   env=dict(x.env, **home.env), timeout=120)
    return Image.open(out).convert("RGB")


def floor_grey(x):
    """The mean grey at the middle of the view: the floor, in the little
    planet."""
    middle = view(x).crop((300, 210, 340, 250))
    return sum(ImageStat.Stat(middle).mean) / 3


def sees_floor(x, grey):
    return until(lambda: abs(floor_grey(x) - grey) < 12, 30, 0.2)


def in_step(p, name):
    """Every picture of the clip was shown or dropped, in order, each shown
    one at its time on one clock."""
    frames, dropped = shown(p), trace(p, "video-dropped")
    times = sorted([t for _, t in frames] + [t for _, t in dropped])
    expected = [round(0.1 * i, 3) for i in range(30)]
    check(times == expected, f"{name}: each of the 30 pictures shown or dropped once, in order "
          f"({len(frames)} shown, {len(dropped)} dropped: {[t for _, t in dropped]})")
    check([t for _, t in frames] == sorted(t for _, t in frames), f"{name}: the pictures shown in order")
    check(len(frames) > len(dropped), f"{name}: most pictures shown ({len(frames)} shown, {len(dropped)} dropped)")


def each_kind_as_orvalen_render_draws_it(x, root):
    """Each kind of clip plays to its end and keeps its last picture, which
    the window shows as orvalen-render draws that frame: orientation, pose,
    crop, the cube map's layout and the eye of a stereo pair."""
    for name in ("posed.mp4", "cube.mp4", "stereo_top_bottom.mp4", "cropped_v1.mp4", "equirect_vp9.webm"):
        home = Home(root, "kind-" + name)
        path = os.path.join(VIDEOS, name)
        p = run(x, home, path)
        try:
            wid = placed_window(x, p)
            wait_shown(p, LAST)
            expected = rendered(x, home, path, LAST)
            matched = until(lambda: mean_difference(view(x), expected) < 1.0, 30, 0.3)
            seen = view(x)
            check(matched, f"{name}: the last picture shows as orvalen-render draws it "
                  f"(mean difference {mean_difference(seen, expected):.2f})",
                  [(f"{name}-window.png", seen), (f"{name}-rendered.png", expected)])
            if name == "posed.mp4":
                in_step(p, name)
            count = len(shown(p))
            time.sleep(1.0)
            check(len(shown(p)) == count and mean_difference(view(x), expected) < 1.0,
                  f"{name}: at the end the last picture stays ({len(shown(p)) - count} more shown)")
            check(close(x, p, wid) == 0, f"{name}: the program ends normally")
        finally:
            p.kill()


def pause_seek_and_loop(x, root):
    """K pauses and plays, comma and period go back and on by 5 s, and the
    Video menu's Wiederholen starts the clip again at its end; the floor's
    grey tells the second shown."""
    home = Home(root, "controls")
    path = os.path.join(VIDEOS, "plain_2to1.mp4")
    p = run(x, home, path)
    try:
        wid = placed_window(x, p)
        pid = p.process.pid
        x.press_in(wid, "l")  # the little planet: the floor in the middle
        wait_shown(p, LAST)
        wait_ended(p)
        check(sees_floor(x, 160), f"at the end the floor is the third second's ({floor_grey(x):.0f})")

        n = len(shown(p))
        x.press_in(wid, "comma")
        wait_shown(p, 0.0, n)
        check(sees_floor(x, 40), f"comma goes back to the start ({floor_grey(x):.0f})")
        settle(1.0)
        check(shown(p)[-1][1] == 0.0, f"where it stays, paused at the end ({shown(p)[-1][1]})")

        x.press_in(wid, "k")
        check(sees_floor(x, 100), f"K plays on into the second second ({floor_grey(x):.0f})")
        x.press_in(wid, "k")
        # Once the program has taken the key: it traces the pause.
        check(until(lambda: trace(p, "video-paused"), 30), "the program notes the pause")
        n, stopped = len(shown(p)), shown(p)[-1][1]
        settle(1.0)
        check(len(shown(p)) == n and 1.0 <= stopped < LAST,
              f"K again pauses at {stopped} s ({len(shown(p)) - n} pictures shown after)")
        grey = (40, 100, 160)[min(2, int(stopped))]
        check(sees_floor(x, grey), f"with its picture on screen ({floor_grey(x):.0f}, {grey} expected)")

        x.press_in(wid, "period")
        wait_shown(p, LAST, n)
        check(sees_floor(x, 160), f"period goes on to the end ({floor_grey(x):.0f})")

        x.through_menu(wid, pid, "alt+v", "w")
        check(until(lambda: '"LoopVideo"=dword:00000001' in home.user_hive(), 5),
              "Video > Wiederholen is kept as the LoopVideo preference")
        n = len(shown(p))
        x.press_in(wid, "comma", "k")
        last = wait_shown(p, LAST, n)
        again = wait_shown(p, 0.0, last)
        check(again > last, "looping, the clip starts again after its last picture")
        check(sees_floor(x, 40) or sees_floor(x, 100), f"and plays on ({floor_grey(x):.0f})")
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def seek_bar(x, root):
    """The pointer's move over a video shows the seek bar along the view's
    bottom; a click on its track seeks to that share of the video, a drag
    along it seeks as it goes; resting, the bar hides again."""
    home = Home(root, "bar")
    p = run(x, home, os.path.join(VIDEOS, "plain_2to1.mp4"))
    try:
        wid = placed_window(x, p)
        x.press_in(wid, "l")
        wait_shown(p, LAST)
        wait_ended(p)
        check(sees_floor(x, 160), f"at the end the floor is the third second's ({floor_grey(x):.0f})")
        x.still()
        # The view's bottom: the horizon's colours, whatever the second.
        strip = (0, 425, 640, 461)
        before = view(x)
        bare = before.crop(strip)
        x.xdotool("mousemove", 320, 19 + 200)
        check(until(lambda: mean_difference(view(x).crop(strip), bare) > 20, 30),
              "the pointer's move shows the bar along the bottom", [("no-bar.png", view(x))])
        above = (0, 0, 640, 420)
        check(mean_difference(view(x).crop(above), before.crop(above)) < 2, "and nothing above it changes")
        # The track runs from 14 to 506 (the time's text to its right): its
        # middle is 1.5 s of the 3.
        n = len(shown(p))
        x.xdotool("mousemove", 14 + 246, 19 + 443)
        x.xdotool("click", 1)
        wait_shown(p, 1.5, n)
        check(sees_floor(x, 100), f"a click on the track's middle shows the middle second ({floor_grey(x):.0f})")
        settle(0.5)
        check(shown(p)[-1][1] == 1.5, f"where it stays, paused as it was at the end ({shown(p)[-1][1]})")
        n = len(shown(p))
        x.xdotool("mousedown", 1)
        for to in (200, 140, 80, 30):
            x.xdotool("mousemove", to, 19 + 443)
            settle(0.1)
        x.xdotool("mouseup", 1)
        check(until(lambda: shown(p)[-1][1] <= 0.3, 30) and sees_floor(x, 40),
              f"a drag to the track's start shows the first second ({shown(p)[-1][1]} s, {floor_grey(x):.0f})")
        check(len(shown(p)) - n >= 2, f"with the pictures it passed on the way ({len(shown(p)) - n})")
        x.xdotool("mousemove", 320, 19 + 200)
        check(mean_difference(view(x).crop(strip), bare) > 20, "the bar stays while the pointer has just moved")
        check(until(lambda: mean_difference(view(x).crop(strip), bare) < 3, 30),
              "and hides once the pointer rests", [("bar-stays.png", view(x))])
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()


def title(x, wid):
    return x.xdotool("getwindowname", wid).strip()


def roads_in(x, root):
    """A video opens through the Open dialog and by the folder's next and
    previous, where a video that cannot be played is passed over; one that
    cannot be played from the command line is refused naming the file."""
    home = Home(root, "roads")
    folder = os.path.join(root, "folder")
    os.makedirs(folder)
    for source, name in ((SAMPLE, "a.orvp"), (os.path.join(VIDEOS, "truncated.mp4"), "b-broken.mp4"),
                         (os.path.join(VIDEOS, "cube.mp4"), "c-cube.mp4")):
        shutil.copy(source, os.path.join(folder, name))
    p = run(x, home, os.path.join(folder, "a.orvp"))
    try:
        wid = placed_window(x, p)
        check(until(lambda: title(x, wid).startswith("a.orvp"), 20), f"the panorama opens ({title(x, wid)})")
        x.press_in(wid, "space")
        check(until(lambda: title(x, wid).startswith("c-cube.mp4"), 20),
              f"Space passes over the broken video to the next one ({title(x, wid)})")
        check(until(lambda: len(shown(p)) > 3, 20), f"which plays ({len(shown(p))} pictures shown)")
        x.press_in(wid, "BackSpace")
        check(until(lambda: title(x, wid).startswith("a.orvp"), 20), f"Backspace goes back ({title(x, wid)})")
        n = len(shown(p))
        settle(0.5)
        check(len(shown(p)) == n, "and the video no longer plays")
        x.xdotool("windowfocus", "--sync", wid)
        x.open_through_dialog(os.path.join(VIDEOS, "posed.mkv"), check.folder)
        check(until(lambda: title(x, wid).startswith("posed.mkv"), 20),
              f"the Open dialog opens a Matroska video ({title(x, wid)})")
        check(until(lambda: len(shown(p)) > n + 3, 20), "which plays")
        check(close(x, p, wid) == 0, "the program ends normally")
    finally:
        p.kill()

    broken = os.path.join(folder, "b-broken.mp4")
    p = run(x, home, broken)
    try:
        # The message comes while the splash, named as the box is, shows.
        def named():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^orvalen$"], env=x.env,
                               capture_output=True, text=True)
            return r.stdout.split()
        check(until(lambda: len(named()) == 2, 30), f"a broken video from the command line brings a message "
              f"({len(named())} windows named orvalen)")
        # Return goes to each.
        for _ in range(3):
            for window in named():
                try:
                    x.press_in(window, "Return")
                except subprocess.CalledProcessError:
                    pass  # gone meanwhile
            if until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Tessaly CAD Panorama"],
                                            env=x.env, capture_output=True).returncode == 0, 5):
                break
        wid = x.wait_for_window("Tessaly CAD Panorama", 30)
        check(not shown(p), "and shows no picture")
        check(close(x, p, wid) == 0, "the program goes on and ends normally")
    finally:
        p.kill()


def cut_short_while_playing(x, root):
    """A video whose file is cut short while it plays brings a message; the
    program goes on."""
    home = Home(root, "cut")
    os.makedirs(os.path.join(home.env["XDG_CONFIG_HOME"], "TessalyCAD"))
    with open(os.path.join(home.env["XDG_CONFIG_HOME"], "TessalyCAD", "user.reg"), "w") as f:
        f.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n'
                '"LoopVideo"=dword:00000001\n')
    # A clip of a few megabytes, read from the disk as it plays (the small
    # fixtures fit in the demuxer's buffer whole).
    path = os.path.join(home.dir, "cut.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=512x256:rate=10:duration=3",
                    "-vf", "noise=alls=40:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "4", "-g", "10",
                    "-pix_fmt", "yuv420p", path], check=True, timeout=60)
    p = run(x, home, path)
    try:
        wid = placed_window(x, p)
        wait_shown(p, 0.5)
        os.truncate(path, 600)
        box = until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^orvalen$"], env=x.env,
                                           capture_output=True, text=True).stdout.split(), 20, 0.2)
        check(bool(box), "a message comes where the file now ends")
        n = len(shown(p))
        if box:
            x.press_in(box[0], "Return")
        settle(0.5)
        check(len(shown(p)) == n, "and the video stops, its last picture kept")
        check(close(x, p, wid) == 0, "the program goes on and ends normally")
    finally:
        p.kill()


def opens(trace, path):
    """How often an strace log of open calls shows path opened."""
    with open(trace, encoding="utf-8", errors="replace") as f:
        return sum(1 for line in f if f'"{path}"' in line and ("open(" in line or "openat(" in line))


def beeps(path):
    """Where the beeps of a recording of sounding.mp4 begin and how long each
    lasts, seconds from the recording's start. The beeps are 0.2 s long and
    a second apart: a quiet stretch of less than 0.3 s within one (a break
    of a sound server that a busy machine kept waiting) does not end it."""
    window = 0.01
    loud = [v > 2000 for v in loudness(path, window)]
    found, start, quiet = [], None, 0
    for i, on in enumerate(loud + [False] * 31):
        if on:
            start = i if start is None else start
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet > 30:
                found.append((start * window, (i - quiet + 1 - start) * window))
                start = None
    return found


def sound_with_the_picture(x, root):
    """Through the desktop's sound server a video's sound plays whole, and
    the pictures keep to its time, from the start and after a seek; without
    a server the video plays silent."""
    clip = os.path.join(VIDEOS, "sounding.mp4")
    # The session has no sound server.
    home = Home(root, "silent")
    p = run(x, home, clip)
    try:
        wid = placed_window(x, p)
        wait_shown(p, LAST)
        check("sound-missing" in p.stderr() and not heard(p),
              "without a sound server the video plays silent, by the system's clock")
        in_step(p, "silent")
        close(x, p, wid)
    finally:
        p.kill()

    with SoundServer() as sound:
        paused_at = LAST
        home = Home(root, "sound")
        recording = os.path.join(home.dir, "played.raw")
        recorder = sound.record(recording)
        p = Program([PROGRAM, clip], dict(x.env, ORVALEN_TRACE="1", **home.env, **sound.env))
        try:
            wid = placed_window(x, p)
            wait_shown(p, LAST)
            wait_ended(p)
            opened = "sound-opened" in p.stderr()
            check(opened, "the sound opens" + ("" if opened else f" ({p.stderr()[-300:]})"))
            together = heard(p)
            check(len(together) * 2 >= len(shown(p)),
                  f"the pictures shown tell the sound's time ({len(together)} of {len(shown(p))})")
            in_step(p, "with sound")
            # Back to the start (paused there), and played again.
            n = len(shown(p))
            x.press_in(wid, "comma")
            wait_shown(p, 0.0, after=n)
            settle(0.5)
            n = len(shown(p))
            x.press_in(wid, "k")
            wait_shown(p, 1.5, after=n)
            again = heard(p)[-(len(shown(p)) - n):]
            check(len(again) >= 5, f"after the seek the pictures tell the sound's time again ({len(again)})")
            x.press_in(wid, "k")
            check(until(lambda: trace(p, "video-paused"), 30), "K pauses the second play")
            paused_at = trace(p, "video-paused")[-1][1] if trace(p, "video-paused") else LAST
            close(x, p, wid)
        finally:
            p.kill()
            recorder.terminate()
            recorder.wait(10)
        found = beeps(recording)
        # Three beeps from the first play, then those the second play
        # passed before its pause (at 0 s and 1 s, and at 2 s on a machine
        # that took the key late); one cut by the pause may or may not be
        # loud for long enough to be heard.
        least = 3 + sum(1 for t in (0, 1, 2) if t < paused_at - 0.05)
        most = 3 + sum(1 for t in (0, 1, 2) if t < paused_at)
        check(least <= len(found) <= most,
              f"every beep of the sound is heard, once per play (paused at {paused_at} s): {found}")

        # What the file is, its older metadata, its pictures and its sound:
        # all read through one open of it.
        home = Home(root, "once")
        open_log = os.path.join(home.dir, "open.trace")
        p = Program(["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", open_log, PROGRAM, clip],
                    dict(x.env, ORVALEN_TRACE="1", **home.env, **sound.env))
        try:
            wid = placed_window(x, p)
            wait_shown(p, LAST)
            wait_ended(p)
            played = "sound-opened" in p.stderr() and heard(p)
            check(close(x, p, wid) == 0, "the program ends normally")
        finally:
            p.kill()
        check(played and opens(open_log, clip) == 1,
              f"the viewer playing a video with its sound opens the file once ({opens(open_log, clip)} opens)")

        # The sound server goes away while the video plays: the pictures
        # play on by the system's clock.
        home = Home(root, "server-gone")
        p = Program([PROGRAM, clip], dict(x.env, ORVALEN_TRACE="1", **home.env, **sound.env))
        try:
            wid = placed_window(x, p)
            wait_shown(p, 0.5)
            sound.stop_pulse_server()
            wait_shown(p, LAST)
            check("sound-failed" in p.stderr(), "the program notices the sound server gone")
            check(all(f" {LAST:.3f} sound" not in line for line in p.stderr().splitlines()),
                  "and plays on to the end without it")
            check(close(x, p, wid) == 0, "the program ends normally")
        finally:
            p.kill()


def main():
    root = tempfile.mkdtemp(prefix="orvalen-video-")
    with XSession(window_manager=True) as x:
        for step in (each_kind_as_orvalen_render_draws_it, pause_seek_and_loop, seek_bar, roads_in,
                     cut_short_while_playing, sound_with_the_picture):
            check.step(step, x, root, session=x)
    shutil.rmtree(root, ignore_errors=True)
    return check.done()


if __name__ == "__main__":
    sys.exit(main())
