#!/usr/bin/env bash
# Sets up, builds and makes the Debian package build/orvalen_<version>_<arch>.deb.
source "$(dirname "$0")/common.sh"
setup
build default >/dev/null
build="$(build_dir default)"
cd "$build"
cpack --config CPackConfig.cmake -B "$build" >/dev/null
ls "$build"/orvalen_*.deb
