#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures beside its floor.
source "$(dirname "$0")/common.sh"
setup bench
build bench >/dev/null
build="$(build_dir bench)"
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  # bench_tiles is run by bench_big.py, on the strip it makes.
  case "$b" in *_floor | */bench_tiles) continue ;; esac
  echo "== $(basename "$b")"
  case "$b" in
    */bench_render) "$b" "$build/cli/orvalen-render" || status=1 ;;
    */bench_pack | */bench_pack_png) "$b" "$build/cli/orvalen-pack" || status=1 ;;
    */bench_thumbnailer) "$b" "$root/packaging/tessalycad-orvalen.thumbnailer" "$build/cli" || status=1 ;;
    *) "$b" || status=1 ;;
  esac
done
echo "== bench_startup"
/usr/bin/python3 "$root/bench/bench_startup.py" "$build/app/orvalen" "$build/bench/bench_startup_floor" || status=1
echo "== bench_steps"
/usr/bin/python3 "$root/bench/bench_steps.py" "$build/app/orvalen" "$build/bench/bench_startup_floor" || status=1
echo "== bench_big"
/usr/bin/python3 "$root/bench/bench_big.py" "$build" || status=1
echo "== bench_photo"
/usr/bin/python3 "$root/bench/bench_photo.py" "$build" || status=1
echo "== bench_video"
# The clips are made once, in minutes, and kept in the bench build.
/usr/bin/python3 "$root/bench/bench_video.py" "$build/app/orvalen" "$build/bench-media" --large || status=1
echo "== bench_camera"
/usr/bin/python3 "$root/bench/bench_camera.py" "$build" "$build/bench-media" || status=1
exit $status
