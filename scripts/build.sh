#!/usr/bin/env bash
# Configures and builds the project into build/ (Release with debug info,
# every warning an error).
source "$(dirname "$0")/common.sh"
build default
