#!/usr/bin/python3
"""The Debian package as CPack makes it: what it holds, where, and its control
fields, read back with dpkg-deb; and its programs run where it unpacks, the
video module found beside them.

  package_test.py BUILD_DIR VERSION"""
import os
import subprocess
import sys
import tempfile

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    failures += not ok


def dpkg_deb(*args):
    return subprocess.run(["dpkg-deb", *args], check=True, capture_output=True, text=True).stdout


def main():
    build, version = sys.argv[1], sys.argv[2]
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory(prefix="orvalen-package-") as out:
        subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        deb = os.path.join(out, f"orvalen_{version}_{arch}.deb")
        check(os.path.isfile(deb), f"the package is named {os.path.basename(deb)}")
        if not os.path.isfile(deb):
            return

        files = {}
        for line in dpkg_deb("-c", deb).splitlines():
            mode, _, _, _, _, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path] = mode
        icons = [f"./usr/share/icons/hicolor/{s}x{s}/{kind}/{name}.png" for s in (16, 32, 48, 96)
                 for kind, name in (("apps", "tessalycad-orvalen"), ("mimetypes", "application-x-tessalycad-panorama"))]
        programs = ("./usr/bin/orvalen", "./usr/bin/orvalen-render", "./usr/bin/orvalen-thumbnailer",
                    "./usr/bin/orvalen-pack")
        manuals = [f"./usr/share/man/man1/{p}.1.gz" for p in ("orvalen", "orvalen-render", "orvalen-pack",
                                                                 "orvalen-thumbnailer")]
        module = "./usr/lib/orvalen/modules/orvalen-video.so"
        expected = {*programs, *manuals, module,
                    "./usr/share/applications/tessalycad-orvalen.desktop",
                    "./usr/share/mime/packages/tessalycad-orvalen.xml",
                    "./usr/share/thumbnailers/tessalycad-orvalen.thumbnailer",
                    "./usr/share/metainfo/com.tessalycad.orvalen.metainfo.xml",
                    "./usr/share/doc/orvalen/copyright", "./usr/share/doc/orvalen/changelog.gz", *icons}
        check(set(files) == expected, f"it holds exactly the programs and desktop files ({sorted(set(files) ^ expected)})")
        check(all(files.get(p, "").startswith("-rwxr-xr-x") for p in programs),
              "the programs are executable")

        control = {}
        key = None
        for line in dpkg_deb("-f", deb).splitlines():
            if line.startswith(" ") and key:
                control[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                control[key] = value.strip()
        check(control.get("Package") == "orvalen", "Package: orvalen")
        check(control.get("Version") == version, f"Version: {control.get('Version')}")
        check(control.get("Architecture") == arch, f"Architecture: {control.get('Architecture')}")
        check("Orvalen" in control.get("Maintainer", "") and "<" in control.get("Maintainer", ""),
              f"Maintainer: {control.get('Maintainer')}")
        check(control.get("Section") == "graphics", "Section: graphics")
        description = control.get("Description", "")
        check(description.startswith("viewer of panoramas") and ".orvp2" in description and
              "orvalen-thumbnailer" in description and "orvalen-render" not in description.split("thumbnails")[-1],
              "a summary and a long description naming the programs as they are")
        depends = [d.strip().split()[0] for d in control.get("Depends", "").split(",") if d.strip()]
        for needed in ("libavcodec59", "libavformat59", "libswscale6", "libswresample4", "libpulse0",
                       "libqt6widgets6", "libjpeg62-turbo", "libpng16-16", "libtiff6", "libwebp7", "libgif7",
                       "qt6-qpa-plugins", "libgl1-mesa-dri", "libegl-mesa0"):
            check(needed in depends, f"Depends names {needed}")
        check(not any(d.endswith("-dev") for d in depends), f"Depends names no development package ({depends})")

        members = subprocess.run(["sh", "-c", f"dpkg-deb --ctrl-tarfile '{deb}' | tar -t"], check=True,
                                 capture_output=True, text=True).stdout.split()
        check(sorted(m.lstrip("./") for m in members if m.strip("./")) == ["control", "md5sums"],
              f"no maintainer scripts: the desktop's triggers refresh its caches ({members})")

        # Debian's own judges: lintian finds no error and no warning (with no
        # overrides: the package has none), appstreamcli no problem in the
        # software centres' entry.
        lint = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True)
        tags = [line for line in lint.stdout.splitlines() if line[:2] in ("E:", "W:")]
        check(not tags and lint.returncode == 0, f"lintian: no errors, no warnings ({tags})")
        unpacked = os.path.join(out, "root")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        metainfo = os.path.join(unpacked, "usr/share/metainfo/com.tessalycad.orvalen.metainfo.xml")
        valid = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo],
                               capture_output=True, text=True)
        check(valid.returncode == 0 and "E:" not in valid.stdout and "W:" not in valid.stdout,
              f"appstreamcli validate --pedantic: no errors or warnings ({valid.stdout.strip()})")
        for page in manuals:
            shown = subprocess.run(["man", "--warnings", "-l", "-Tutf8", "-Z", os.path.join(unpacked, page)],
                                   capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80",
                                                                             LC_ALL="C.UTF-8"))
            check(shown.returncode == 0 and not shown.stderr, f"{page} renders without a warning ({shown.stderr})")
        with open(os.path.join(unpacked, "usr/share/applications/tessalycad-orvalen.desktop")) as f:
            entry = f.read()
        check("Drucken" not in entry and "Actions=" not in entry, "the desktop entry offers no print action")
        check("image/jpeg;" in entry, "and offers the viewer for photos")
        check("video/mp4;" in entry and "video/webm;" in entry, "and for videos")
        check(files.get(module, "").startswith("-rw-r--r--"), "the video module is not executable")
        # The unpacked orvalen-render finds the module beside it and draws a
        # video's frame.
        source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        picture = os.path.join(out, "frame.png")
        drawn = subprocess.run([os.path.join(unpacked, "usr/bin/orvalen-render"), "--size", "32x24", "--time", "1",
                                os.path.join(source, "tests/fixtures/videos/plain_2to1.mp4"), "-o", picture],
                               capture_output=True, text=True, env=dict(os.environ, ORVALEN_VIDEO_MODULE=""))
        check(drawn.returncode == 0 and os.path.isfile(picture),
              f"the packaged orvalen-render draws a video's frame with the packaged module ({drawn.stderr.strip()})")


if __name__ == "__main__":
    main()
    print(f"{failures} failed" if failures else "all passed")
    sys.exit(1 if failures else 0)
