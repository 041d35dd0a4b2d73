#!/usr/bin/python3
"""How the programs start, traced with strace as they run:
- the command-line tools start again for huge pages only for a large
  panorama, never for --help, --version, a small file or a thumbnail;
- whatever started again hands the programs it starts the user's own
  GLIBC_TUNABLES (the restart probe starts again as the viewer does);
- none of the three tools links or loads a Qt library, not even while it
  reads a BMP strip;
- no program links FFmpeg's libraries: they come with the video module,
  loaded when a video is opened, and a panorama never loads them."""
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

BUILD, SOURCE = sys.argv[1], sys.argv[2]
CLI = os.path.join(BUILD, "cli")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def traced(args, env=None, trace="execve", out=None):
    """Exit status and the strace log of a run, every process followed, with
    the environment of each exec."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
        r = subprocess.run(["strace", "-f", "-qq", "-v", "-s", "4096", "-e", "trace=" + trace, "-o", log.name] + args,
                           env=env, capture_output=True, text=True)
        if out is not None:
            out.append(r.stdout)
        return r.returncode, log.read()


def exec_environments(log, program):
    """The GLIBC_TUNABLES each exec of program (by name, or /proc/self/exe)
    was given, in order; None where it was not given one."""
    found = []
    for line in log.splitlines():
        m = re.search(r'execve\("([^"]*)", \[.*?\], \[(.*)\]', line)
        if m and (m.group(1).endswith("/" + program) or m.group(1) == "/proc/self/exe"):
            value = re.search(r'"GLIBC_TUNABLES=([^"]*)"', m.group(2))
            found.append(value.group(1) if value else None)
    return found


def exec_count(log):
    return len(re.findall(r"\bexecve\(", log))


def strip(path, face, fmt):
    im = Image.new("RGB", (6 * face, face))
    for i in range(6):
        im.paste((40 * i, 255 - 40 * i, 100), (i * face, 0, (i + 1) * face, face))
    im.save(path, format=fmt, quality=80)


def main():
    work = tempfile.mkdtemp(prefix="orvalen-start-")
    env = dict(os.environ, HOME=work)
    env.pop("GLIBC_TUNABLES", None)
    small = os.path.join(work, "small.orvp")
    large = os.path.join(work, "large.orvp")
    bmp = os.path.join(work, "bmp-strip.orvp")
    strip(small, 128, "JPEG")   # 0.1 million pixels
    strip(large, 1024, "JPEG")  # 6.3 million pixels
    strip(bmp, 64, "BMP")
    pack, render, thumbnailer = (os.path.join(CLI, n) for n in ("orvalen-pack", "orvalen-render", "orvalen-thumbnailer"))
    out_png, out_orvp = os.path.join(work, "out.png"), os.path.join(work, "out.orvp")

    cases = [
        ("orvalen-pack --version", [pack, "--version"], 1),
        ("orvalen-pack --help", [pack, "--help"], 1),
        ("orvalen-render --version", [render, "--version"], 1),
        ("orvalen-render --help", [render, "--help"], 1),
        ("orvalen-thumbnailer --help", [thumbnailer, "--help"], 1),
        ("orvalen-render, a small strip", [render, small, "-o", out_png], 1),
        ("orvalen-render --thumbnail, a large strip", [render, "--thumbnail", "128", "-o", out_png, large], 1),
        ("orvalen-thumbnailer, a large strip", [thumbnailer, large, out_png], 1),
        ("orvalen-pack, a small strip", [pack, small, "-o", out_orvp], 1),
        ("orvalen-render, a large strip", [render, large, "-o", out_png], 2),
        ("orvalen-pack, a large strip", [pack, large, "-o", out_orvp], 2),
        ("orvalen-pack, a small strip made large", [pack, small, "--face-size", "1024", "-o", out_orvp], 2),
    ]
    for what, args, execs in cases:
        status, log = traced(args, env)
        check(status == 0 and exec_count(log) == execs,
              f"{what}: exit {status}, {exec_count(log)} exec(s), expected {execs}")

    # The restarted process gives its children the user's environment.
    probe = os.path.join(BUILD, "tests", "cli", "restart_probe")
    for user, execs, child in [
        (None, [None, "glibc.malloc.hugetlb=1"], "unset"),
        ("glibc.malloc.arena_max=2", ["glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"],
         "glibc.malloc.arena_max=2"),
        ("glibc.malloc.hugetlb=0", ["glibc.malloc.hugetlb=0"], "glibc.malloc.hugetlb=0"),  # the user's own choice
        ("", ["", "glibc.malloc.hugetlb=1"], ""),
    ]:
        e = dict(env)
        if user is not None:
            e["GLIBC_TUNABLES"] = user
        stdout = []
        status, log = traced([probe], e, out=stdout)
        report = dict(line.split(": ", 1) if ": " in line else (line.rstrip(":"), "") for line in stdout[0].splitlines())
        started = exec_environments(log, "restart_probe")
        check(status == 0 and started == execs and report.get("child-gets") == child and report.get("marker") == "unset",
              f"user's GLIBC_TUNABLES {user!r}: execs given {started} (expected {execs}), "
              f"child gets {report.get('child-gets')!r} (expected {child!r}), marker {report.get('marker')!r}")

    # No FFmpeg library linked by any program; a panorama opens none.
    for program in (pack, render, thumbnailer, os.path.join(BUILD, "app", "orvalen")):
        linked = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
        found = sorted(set(re.findall(r"\b(lib(?:avcodec|avformat|avutil|swscale)\S*)", linked)))
        check(not found, f"{os.path.basename(program)} links no FFmpeg library {found}")
    for tool, args in [(pack, [small, "-o", out_orvp]), (render, [small, "-o", out_png])]:
        status, log = traced([tool] + args, env, trace="openat,execve")
        opened = sorted(set(re.findall(r"[^\"/]*(?:libav|orvalen-video)[^\"]*", log)))
        check(status == 0 and not opened, f"{os.path.basename(tool)} packs or draws a panorama (exit {status}) "
              f"and opens neither the video module nor FFmpeg {opened}")

    # No Qt: neither linked nor opened, a BMP strip included.
    for tool, args in [(pack, [bmp, "-o", out_orvp]), (render, [bmp, "-o", out_png]), (thumbnailer, [bmp, out_png])]:
        name = os.path.basename(tool)
        linked = subprocess.run(["ldd", tool], capture_output=True, text=True, check=True).stdout
        check("libQt" not in linked, f"{name} links no Qt library")
        status, log = traced([tool] + args, env, trace="openat,execve")
        opened = sorted(set(re.findall(r"[^\"/]*libQt[^\"]*", log)))
        check(status == 0 and not opened, f"{name} reads a BMP strip (exit {status}) and opens no Qt library {opened}")
        check('pixbufloader-bmp' in log, f"{name} reads it with gdk-pixbuf's BMP loader")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
