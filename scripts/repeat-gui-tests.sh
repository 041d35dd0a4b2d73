#!/usr/bin/env bash
# Runs the tests that drive the real program on a display (program_test,
# desktop_test, view_window_test, video_window_test, wayland_test) round
# after round, to find what fails only now and then; with --load, while
# every core is kept busy, as a loaded test machine would. Stops at the first failure; a failed
# test's screenshots and the programs' output stay in
# build/tests/gui/test-output/<test>/, as the test prints.
#   scripts/repeat-gui-tests.sh [ROUNDS] [--load]     (default 5 rounds)
source "$(dirname "$0")/common.sh"
rounds="${1:-5}"
load=()
if [ "${2:-}" = "--load" ]; then
  for _ in $(seq "$(nproc)"); do
    sha256sum /dev/zero &
    load+=($!)
  done
fi
stop_load() { [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true; }
trap stop_load EXIT
build default
cd "$(build_dir default)"
ctest -R '^(program_test|desktop_test|view_window_test|video_window_test|wayland_test)$' --repeat until-fail:"$rounds" \
  --output-on-failure
