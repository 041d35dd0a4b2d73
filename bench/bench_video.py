#!/usr/bin/python3
"""360° videos in the program, beside ffmpeg's own figures for the same
files in the same run:

- 3840 x 1920 H.264 at 25 Mbit/s, 30 pictures a second: the pictures shown
  and dropped over 60 s of playback in the program under openbox, its
  window at the size it opens with (looping, with the pictures around each
  loop point and the seek left out), against the limit of 1 dropped in 300;
- a clean start: the pictures dropped in the first two seconds of three
  starts with its sound, against none; and, past the first second after
  each start, loop point and seek, how far a picture is from the sound
  heard as it shows, against 40 ms;
- start to first picture: from the program's start, and from its open of
  the file, to the first picture on screen, against ffmpeg's time to decode
  the first picture (`ffmpeg -threads 2 -frames:v 1 -f null -`) plus 0.3 s;
- seeking: from the key that goes 5 s on to the picture of that time on
  screen, against 0.6 s;
- 5760 x 2880 H.265 at 50 Mbit/s (with --large): the pictures shown per
  second against 0.8 times ffmpeg's decode rate of the file
  (`ffmpeg -threads 2 -f null -`, timed just before and just after the
  program plays, the two averaged), and the program's peak resident memory
  against 900 MiB, and how far each picture shown lagged the sound heard
  then, against 0.5 s; beside it VLC's pictures shown per second of the same
  file (apt's vlc, run as the unprivileged user nobody in the same display,
  its sound to the same server), where vlc is installed and the benchmark
  runs as root;
- the other players a viewer could be built on, on both clips in the same
  display and sound server: libmpv's software render API (each picture
  rendered as RGB at the video's size) and Qt Multimedia's two backends
  (GStreamer and FFmpeg; each picture reaching its video sink, mapped), by
  the probes bench/candidate_mpv and bench/candidate_qt built beside
  PROGRAM's folder: their pictures per second and how far the pictures were
  from the sound. Printed for comparison, with no limit;
- the sound: each clip carries a steady tone, played through a sound server
  of the benchmark's own into a null sink and recorded there; a break is a
  silence in the recording other than the one each loop point and seek
  makes, against none.

The clips are made from a moving synthetic scene by ffmpeg's encoders the
first time and kept in MEDIA (a few minutes for the 4K clip, about ten more
for the 5.7K one).

  bench_video.py PROGRAM MEDIA [--large]"""
import os
import pwd
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from soundserver import SoundServer, loudness  # noqa: E402
from xsession import XSession  # noqa: E402

PLAY_S = 60.0
DROP_LIMIT = 1 / 300
START_OVER_FFMPEG_S = 0.3
SEEK_LIMIT_S = 0.6
RATE_SHARE = 0.8
RSS_LIMIT_MIB = 900
MAX_LAG_S = 0.5

CLIPS = {
    # name: (width, height, codec options, seconds)
    "4k-h264.mp4": (3840, 1920, ["-c:v", "libx264", "-preset", "fast", "-b:v", "25M", "-maxrate", "25M",
                                 "-bufsize", "50M", "-pix_fmt", "yuv420p"], 20),
    "5k7-h265.mp4": (5760, 2880, ["-c:v", "libx265", "-preset", "fast", "-b:v", "50M", "-pix_fmt", "yuv420p",
                                  "-x265-params", "log-level=error"], 10),
}


def make_clip(media, name):
    """The clip, made once: ffmpeg's moving test pattern with noise that
    changes every picture (the bit rate of a camera's picture), a keyframe
    every second."""
    path = os.path.join(media, name)
    if os.path.exists(path):
        return path
    width, height, codec, seconds = CLIPS[name]
    os.makedirs(media, exist_ok=True)
    partial = path + ".part.mp4"
    started = time.monotonic()
    print(f"making {name} ({width} x {height}, {seconds} s); it is kept in {media}", flush=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size={width}x{height}:rate=30:duration={seconds}",
                    "-vf", "noise=alls=12:allf=t", *codec, "-g", "30", "-keyint_min", "30",
                    "-metadata:s:v", "handler_name=bench", partial], check=True)
    os.rename(partial, path)
    print(f"  made in {time.monotonic() - started:.0f} s", flush=True)
    return path


def with_sound(path):
    """The clip with a steady tone of 440 Hz as its sound (AAC), its pictures
    copied: made once, in seconds, beside the clip."""
    sounding = path.replace(".mp4", "-sound.mp4")
    if not os.path.exists(sounding):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000", "-map", "0:v", "-map", "1:a", "-c:v", "copy",
                        "-c:a", "aac", "-b:a", "128k", "-shortest", sounding + ".part.mp4"], check=True)
        os.rename(sounding + ".part.mp4", sounding)
    return sounding


def silences(recording, window=0.02):
    """The silences (runs of quiet windows) between the recording's first and
    last sound."""
    loud = [v > 1000 for v in loudness(recording, window)]
    if True not in loud:
        return None
    first, last = loud.index(True), len(loud) - 1 - loud[::-1].index(True)
    runs, quiet = 0, False
    for on in loud[first:last + 1]:
        if not on and not quiet:
            runs += 1
        quiet = not on
    return runs


def restarts(trace):
    """The loop points and seeks in a trace: the pictures' times going back
    or jumping on."""
    times = [float(rest) for _, what, rest in trace if what == "video-frame"]
    return sum(1 for a, b in zip(times, times[1:]) if b < a - 0.5 or b > a + 2)


def ffmpeg_seconds(args):
    started = time.monotonic()
    subprocess.run(["ffmpeg", "-v", "error", "-threads", "2", *args, "-f", "null", "-"], check=True)
    return time.monotonic() - started


class Traced:
    """The program with ORVALEN_TRACE, its trace lines read as they come:
    (milliseconds, what, the rest)."""

    def __init__(self, args, env):
        self.started_ms = time.monotonic() * 1000
        self.p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.all = []
        self.heard = []  # (milliseconds, the picture's time, the time of the sound heard then)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.p.stderr:
            m = re.match(r"orvalen-trace (\S+) (\S+)\s*(\S*)", line)
            heard = re.match(r"orvalen-trace (\S+) video-frame (\S+) sound (\S+)", line)
            if heard:
                self.heard.append(tuple(float(v) for v in heard.groups()))
            if m:
                entry = (float(m.group(1)), m.group(2), m.group(3))
                self.all.append(entry)
                self.lines.put(entry)

    def until(self, condition, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            entry = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            if condition(entry):
                return entry

    def peak_rss_mib(self):
        with open(f"/proc/{self.p.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0

    def close(self):
        self.p.kill()
        self.p.wait()


def looping_home(root):
    """XDG folders whose preferences loop videos."""
    config = os.path.join(root, "config")
    os.makedirs(os.path.join(config, "TessalyCAD"), exist_ok=True)
    with open(os.path.join(config, "TessalyCAD", "user.reg"), "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n"
                "\"LoopVideo\"=dword:00000001\n")
    return dict(XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(root, "data"),
                XDG_CACHE_HOME=os.path.join(root, "cache"))


def play(x, sound, program, path, home, seek=False):
    """Plays path for PLAY_S seconds with its sound: the trace, the start
    figures, the seek's time, the peak memory and the sound's breaks."""
    env = dict(x.env, ORVALEN_TRACE="1", **home, **sound.env)
    recording = os.path.join(sound.dir, "played.raw")
    recorder = sound.record(recording)
    t = Traced([program, path], env)
    try:
        first = t.until(lambda e: e[1] == "first-frame")[0]
        opened = next(ms for ms, what, _ in t.all if what == "open")
        # The window at the size the program opens with (800 x 800).
        wid = x.wait_for_window("Tessaly CAD Panorama")
        seek_s = None
        if seek:
            time.sleep(3.0)
            shown = [float(rest) for _, what, rest in t.all if what == "video-frame"]
            target = shown[-1] + 5
            x.xdotool("windowfocus", "--sync", wid)
            pressed = time.monotonic() * 1000
            x.xdotool("key", "period")
            reached = t.until(lambda e: e[1] == "video-frame" and float(e[2]) >= target - 0.05 and e[0] > pressed, 20)
            seek_s = (reached[0] - pressed) / 1000
        time.sleep(max(0.0, (first + PLAY_S * 1000) / 1000 - time.monotonic()))
        if t.p.poll() is not None:
            raise RuntimeError(f"the program ended while it played (exit {t.p.returncode})")
        rss = t.peak_rss_mib()
        recorder.terminate()
        recorder.wait()
        if not any(what == "sound-opened" for _, what, _ in t.all):
            raise RuntimeError("the program played no sound")
        gaps = silences(recording)
        breaks = None if gaps is None else max(0, gaps - restarts(t.all))
        return t, (first - t.started_ms) / 1000, (first - opened) / 1000, seek_s, rss, breaks
    finally:
        t.close()
        if recorder.poll() is None:
            recorder.kill()
            recorder.wait()


def vlc_rate(x, sound, clip, seconds=20.0):
    """VLC's pictures shown per second of clip: read from its rc
    interface's statistics 3 s after its start and again seconds later.
    VLC refuses to run as root, so it runs as nobody, with a home of its
    own and the sound server's folder opened to it. None, saying why, where
    it cannot run."""
    if not shutil.which("vlc"):
        return None, "vlc is not installed (scripts/setup-deps.sh bench installs it)"
    if os.geteuid() != 0:
        return None, "running vlc as nobody needs root"
    nobody = pwd.getpwnam("nobody")
    home = tempfile.mkdtemp(prefix="orvalen-vlc-")
    os.chown(home, nobody.pw_uid, nobody.pw_gid)
    for folder in (sound.dir, os.path.join(sound.dir, "pulse")):
        os.chmod(folder, 0o755)
    env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), DISPLAY=x.display, HOME=home, XDG_RUNTIME_DIR=home,
               PULSE_SERVER=sound.env["PULSE_SERVER"])
    p = subprocess.Popen(["vlc", "-I", "rc", "--rc-fake-tty", "--loop", "--no-video-title-show", clip], env=env,
                         user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=[], cwd=home,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    displayed = queue.Queue()
    def read():
        for line in p.stdout:
            m = re.search(r"frames displayed\s*:\s*(\d+)", line)
            if m:
                displayed.put(int(m.group(1)))
    threading.Thread(target=read, daemon=True).start()
    def count():
        p.stdin.write("stats\n")
        p.stdin.flush()
        return displayed.get(timeout=10)
    try:
        time.sleep(3.0)
        before = count()
        time.sleep(seconds)
        return (count() - before) / seconds, None
    except (queue.Empty, BrokenPipeError) as e:
        return None, f"vlc gave no statistics ({type(e).__name__})"
    finally:
        p.kill()
        p.wait()
        shutil.rmtree(home, ignore_errors=True)


CANDIDATES = [
    # what is printed, the probe, its environment
    ("libmpv, software render API", "candidate_mpv", {}),
    ("Qt Multimedia, GStreamer", "candidate_qt", {"QT_MEDIA_BACKEND": "gstreamer"}),
    ("Qt Multimedia, FFmpeg", "candidate_qt", {"QT_MEDIA_BACKEND": "ffmpeg"}),
]


def candidates(x, sound, program, clip, seconds=20.0):
    """The lines the other players' probes print for clip, each after its
    name, or why a probe did not run."""
    probes = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "bench")
    lines = []
    for name, probe, extra in CANDIDATES:
        path = os.path.join(probes, probe)
        if not os.access(path, os.X_OK):
            lines.append(f"{name}: not built (scripts/setup-deps.sh bench installs what it needs)")
            continue
        try:
            done = subprocess.run([path, clip, str(seconds)], env=dict(x.env, **sound.env, **extra),
                                  capture_output=True, text=True, timeout=seconds + 60)
        except subprocess.TimeoutExpired:
            lines.append(f"{name}: gave no figures in {seconds + 60:.0f} s")
            continue
        said = done.stdout.strip() or (done.stderr.strip().splitlines() or ["no output"])[-1]
        lines.append(f"{name}: {said}" if done.returncode == 0 else f"{name}: failed ({said})")
    return lines


def settled_apart(heard):
    """The most a picture was from the sound heard as it showed, leaving out
    the first second after the start and after each loop point and seek,
    where the clock is still catching up with the sound."""
    apart, last, calm_from = 0.0, None, None
    for ms, picture, sound in heard:
        if last is None or picture < last - 0.5 or picture > last + 2:
            calm_from = ms + 1000
        last = picture
        if ms >= calm_from:
            apart = max(apart, abs(sound - picture))
    return apart


def clean_starts(x, sound, program, clip, root, starts=3):
    """The pictures dropped in the first two seconds of each of starts
    starts of clip with its sound (each played until its picture at 2 s)."""
    dropped = []
    for n in range(starts):
        home = looping_home(os.path.join(root, f"start-{n}"))
        t = Traced([program, clip], dict(x.env, ORVALEN_TRACE="1", **home, **sound.env))
        try:
            t.until(lambda e: e[1] == "video-frame" and float(e[2]) >= 2.0, 60)
            dropped.append(sum(1 for _, what, rest in t.all if what == "video-dropped" and float(rest) < 2.0))
        finally:
            t.close()
    return dropped


def counted(trace):
    """Pictures shown and dropped, leaving out the second after each loop
    point (where the video starts again) and after a seek; and the seconds
    of playing they were counted over."""
    shown = dropped = 0
    last = None
    calm_from = 0.0
    seconds = 0.0
    counted_ms = None  # the last picture counted, while no restart came since
    for ms, what, rest in trace:
        if what not in ("video-frame", "video-dropped"):
            continue
        t = float(rest)
        if last is not None and t < last - 0.5 or last is not None and t > last + 2:
            calm_from = ms + 1000
            counted_ms = None
        last = t
        if ms < calm_from:
            continue
        if counted_ms is not None:
            seconds += (ms - counted_ms) / 1000
        counted_ms = ms
        if what == "video-frame":
            shown += 1
        else:
            dropped += 1
    return shown, dropped, seconds


def main():
    program, media = sys.argv[1], os.path.abspath(sys.argv[2])  # XDG folders must be absolute
    large = "--large" in sys.argv[3:]
    status = 0
    root = os.path.join(media, "home")

    clip = make_clip(media, "4k-h264.mp4")
    decode_s = ffmpeg_seconds(["-i", clip])
    first_s = ffmpeg_seconds(["-i", clip, "-frames:v", "1"])
    with XSession(width=1280, height=800, window_manager=True) as x, SoundServer() as sound:
        traced, from_start, from_open, seek_s, rss, breaks = play(x, sound, program, with_sound(clip),
                                                                 looping_home(root), seek=True)
        starts = clean_starts(x, sound, program, with_sound(clip), root)
        others = candidates(x, sound, program, with_sound(clip))
    shown, dropped, _ = counted(traced.all)
    share = dropped / max(1, shown + dropped)
    print(f"4K H.264: ffmpeg decodes {CLIPS['4k-h264.mp4'][3] * 30 / decode_s:.1f} pictures/s")
    print(f"4K H.264 playing {PLAY_S:.0f} s: {shown} shown, {dropped} dropped ({share * 300:.2f} in 300; "
          f"limit 1 in 300)")
    status |= share > DROP_LIMIT
    limit = first_s + START_OVER_FFMPEG_S
    print(f"start to first picture: {from_start:.3f} s from the program's start, {from_open:.3f} s from its open "
          f"of the file; ffmpeg's first picture {first_s:.3f} s, limit {limit:.3f} s")
    status |= from_start > limit
    print(f"seek 5 s on: the picture shows after {seek_s:.3f} s (limit {SEEK_LIMIT_S} s)")
    status |= seek_s > SEEK_LIMIT_S
    print(f"4K starts: {starts} pictures dropped in the first two seconds of {len(starts)} starts (limit 0 each)")
    status |= any(starts)
    apart = settled_apart(traced.heard)
    print(f"4K picture apart from the sound heard, past each start's first second: at most {apart * 1000:.0f} ms "
          f"(limit 40)")
    status |= apart > 0.04
    print(f"peak resident memory: {rss:.0f} MiB")
    print(f"4K sound: {breaks} breaks (limit 0)")
    status |= breaks != 0
    for line in others:
        print(f"4K H.264 in {line}")

    if large:
        clip = make_clip(media, "5k7-h265.mp4")
        # ffmpeg's rate just before and just after the program's minute, so
        # that the floor is taken over the same stretch of the machine's time
        # as the figure (one decode alone caught this machine's speed at
        # anywhere from 19.6 to 26.5 pictures a second within minutes).
        before_s = ffmpeg_seconds(["-i", clip])
        with XSession(width=1280, height=800, window_manager=True) as x, SoundServer() as sound:
            traced, _, _, _, rss, breaks = play(x, sound, program, with_sound(clip), looping_home(root))
            after_s = ffmpeg_seconds(["-i", clip])
            vlc, why_not = vlc_rate(x, sound, with_sound(clip))
            others = candidates(x, sound, program, with_sound(clip))
        pictures = CLIPS["5k7-h265.mp4"][3] * 30
        rate = 2 * pictures / (before_s + after_s)
        shown, dropped, seconds = counted(traced.all)
        behind = [sound - picture for _, picture, sound in traced.heard]
        late = sum(1 for b in behind if b > MAX_LAG_S)
        # Over the seconds counted: the second after each loop point is not.
        ours = shown / seconds
        print(f"5.7K H.265: {ours:.1f} pictures shown per second ({shown} shown and {dropped} dropped in "
              f"{seconds:.1f} s counted); ffmpeg decodes {rate:.1f}/s ({pictures / before_s:.1f} before, "
              f"{pictures / after_s:.1f} after), "
              f"limit {RATE_SHARE * rate:.1f}; peak resident memory {rss:.0f} MiB (limit {RSS_LIMIT_MIB})")
        print(f"5.7K sound: {breaks} breaks (limit 0)")
        print(f"5.7K picture behind the sound: at most {max(behind, default=0):.3f} s; {late} of "
              f"{len(behind)} pictures more than {MAX_LAG_S} s behind (limit 0)")
        print(f"5.7K H.265 in VLC: {vlc:.1f} pictures shown per second" if vlc is not None
              else f"5.7K H.265 in VLC: not measured: {why_not}")
        for line in others:
            print(f"5.7K H.265 in {line}")
        status |= ours < RATE_SHARE * rate or rss > RSS_LIMIT_MIB or breaks != 0 or late != 0
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main())
