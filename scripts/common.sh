# Sourced by every script: strict mode, the project's root, the set-up and
# the one way to build (a preset of CMakePresets.json).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# setup [GROUP...]: installs what is missing (see setup-deps.sh).
setup() { "$root/scripts/setup-deps.sh" "$@"; }

# The folder a preset builds into.
build_dir() {
  case "$1" in
    asan) echo "$root/build-asan" ;;
    fuzz) echo "$root/build-fuzz" ;;
    *) echo "$root/build" ;;
  esac
}

# build PRESET [TARGET...]: configures with the preset and builds everything,
# or only the targets named.
build() {
  local preset="$1"
  shift
  (cd "$root" && cmake --preset "$preset" >/dev/null)
  if [ $# -gt 0 ]; then
    cmake --build "$(build_dir "$preset")" -j"$(nproc)" --target "$@"
  else
    cmake --build "$(build_dir "$preset")" -j"$(nproc)"
  fi
}
