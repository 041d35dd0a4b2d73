#!/usr/bin/env bash
# Installs the Debian packages the project needs, then checks that every
# command the scripts, tests and benchmarks call is there.
#   setup-deps.sh            build, run and test
#   setup-deps.sh fuzz       also the clang toolchain for the libFuzzer targets
#   setup-deps.sh bench      also the programs the benchmarks compare with
# Idempotent and quiet: it calls apt-get only for packages that are missing.
set -euo pipefail

packages=(
  # build, and the Debian package (CPack finds the programs with file(1))
  build-essential cmake pkg-config dpkg-dev file
  # toolkit and graphics
  qt6-base-dev qt6-translations-l10n libgl-dev libglu1-mesa-dev libegl-dev
  libgl1-mesa-dri libegl-mesa0 libx11-dev libxrandr-dev libxinerama-dev
  # Qt's Wayland platform plug-in, so that the program runs as a native
  # Wayland client (the package recommends it)
  qt6-wayland
  # Qt's translation tools: lrelease compiles the program's English texts at
  # build time, lupdate checks in a test that every text has its English
  qt6-l10n-tools
  # codecs (gdk-pixbuf's loader for BMP), and libexif for the Exif block the
  # packer writes
  libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libwebp-dev zlib1g-dev libgdk-pixbuf-2.0-dev libexif-dev
  # expat for the XMP of 360° photos
  libexpat1-dev
  # protocol buffers: the metadata message dual-lens cameras write beside
  # their pictures, read by code protoc makes from the program's own .proto
  libprotobuf-dev protobuf-compiler
  # FFmpeg's libraries: 360° videos demuxed and decoded, their spherical
  # metadata read, their sound resampled; PulseAudio's client library plays
  # the sound through the desktop's server (PipeWire's or PulseAudio's)
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libpulse-dev
  # tests and fixtures: a display with a real window manager, input and
  # screenshots, the desktop's MIME and desktop-entry tools, the locale sources
  # for the locale test, and Pillow for the fixtures
  libgtest-dev python3 python3-pil fonts-dejavu-core xvfb openbox xdotool x11-apps x11-utils
  x11-xkb-utils imagemagick shared-mime-info desktop-file-utils xdg-utils
  libfile-mimeinfo-perl locales
  # the Wayland test: a real compositor (sway's headless backend), its
  # screenshots (grim) and keys (wtype), and wayland-scanner with the client
  # library for the test's own virtual pointer
  sway grim wtype libwayland-dev libwayland-bin
  # an independent renderer of 360° photos (ffmpeg's v360 filter), an
  # independent reader of their metadata (ExifTool), and gio, which answers
  # which program opens a type
  ffmpeg libimage-exiftool-perl libglib2.0-bin
  # strace, which shows what the programs start and open
  strace
  # the videos' sound test: a sound server of its own (PipeWire, its session
  # manager and its pulse server, on a session bus of their own) playing into
  # a null sink, and pactl and parec to set it up and record it
  pipewire pipewire-pulse wireplumber pulseaudio-utils dbus-daemon
  # the manual pages (help2man writes the tools' from their --help), and
  # Debian's judges of the package: lintian, appstreamcli, pngcheck, man
  help2man lintian appstream pngcheck man-db
)
# Commands the scripts and tests run; a missing one is named after installing.
commands=(cmake c++ pkg-config protoc cpack dpkg-shlibdeps dpkg-deb file python3 ctest Xvfb openbox xdotool xprop
  setxkbmap import convert xdg-mime mimetype update-mime-database update-desktop-database desktop-file-validate localedef
  ffmpeg exiftool gio strace help2man lintian appstreamcli pngcheck man sway grim wtype wayland-scanner setpriv
  pipewire pipewire-pulse wireplumber pactl parec dbus-daemon)

for group in "$@"; do
  case "$group" in
    fuzz) packages+=(clang libclang-rt-14-dev); commands+=(clang clang++) ;;
    # the video benchmark's other players: VLC, and the libraries a viewer
    # could be built on (libmpv, Qt Multimedia with GStreamer's demuxers and
    # decoders), for its probes
    bench) packages+=(libgdk-pixbuf2.0-bin libjpeg-turbo-progs vlc-bin vlc-plugin-base vlc-plugin-video-output
                      libmpv-dev qt6-multimedia-dev gstreamer1.0-plugins-good gstreamer1.0-libav)
           commands+=(gdk-pixbuf-thumbnailer djpeg vlc) ;;
    *) echo "setup-deps.sh: unknown group '$group' (fuzz, bench)" >&2; exit 2 ;;
  esac
done

# apt-get, waiting while another installation holds the package manager's
# lock (on a fresh desktop the automatic updates start at boot), for up to
# ten minutes and saying so, rather than failing at once.
apt_get() {
  local out tries=0
  while true; do
    if out=$(${SUDO:-} apt-get "$@" 2>&1); then return 0; fi
    if ! grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" <<<"$out" ||
       [ $tries -ge 60 ]; then
      echo "$out" >&2
      return 1
    fi
    [ $tries -eq 0 ] && echo "setup-deps.sh: another installation is running; waiting for it to finish (up to 10 minutes)"
    tries=$((tries + 1))
    sleep 10
  done
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

absent=()
for c in "${commands[@]}"; do
  command -v "$c" >/dev/null 2>&1 || absent+=("$c")
done
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup-deps.sh: still missing after installing: ${absent[*]}" >&2
  exit 1
fi
