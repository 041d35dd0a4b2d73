#!/usr/bin/env bash
# Sets up, builds and runs every test.
source "$(dirname "$0")/common.sh"
setup
build default
cd "$root" && ctest --preset default -j"$(nproc)"
