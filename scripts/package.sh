#!/usr/bin/env bash
# Sets up, builds and makes the Debian package build/orvalen_<version>_<arch>.deb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" >/dev/null
cd "$build"
cpack --config CPackConfig.cmake -B "$build" >/dev/null
ls "$build"/orvalen_*.deb
