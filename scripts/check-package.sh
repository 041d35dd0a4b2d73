#!/usr/bin/env bash
# Installs a Debian package of the program on this machine, checks that the
# desktop knows its file type and that it renders the sample, then removes
# it and checks that none of its files is left. Meant for a fresh root (see
# the README); it changes the system it runs on.
#   check-package.sh PACKAGE.deb
set -euo pipefail
deb="$(realpath "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
echo "== installing $(basename "$deb")"
apt-get install -y --no-install-recommends "$deb" | grep -E '^(The following NEW|  |[0-9]+ upgraded)' || true
owned=$(dpkg -L orvalen | while read -r f; do [ -f "$f" ] && echo "$f"; done)

# The desktop's own tools, to ask it as a file manager would.
apt-get install -y -qq --no-install-recommends xdg-utils libfile-mimeinfo-perl >/dev/null
work=$(mktemp -d)
cp "$root/sample/sample.orvp" "$work/Beispiel.orvp"
type=$(xdg-mime query filetype "$work/Beispiel.orvp")
echo "xdg-mime query filetype: $type"
[ "$type" = application/x-tessalycad-panorama ]
orvalen-render --size 320x240 "$work/Beispiel.orvp" -o "$work/render.png"
echo "orvalen-render wrote $(stat -c %s "$work/render.png") bytes"
orvalen-render --thumbnail 128 "$work/Beispiel.orvp" -o "$work/thumb.png"

echo "== removing"
apt-get remove -y -qq orvalen >/dev/null
left=$(for f in $owned; do [ -e "$f" ] && echo "$f"; done || true)
if [ -n "$left" ]; then echo "left behind: $left"; exit 1; fi
if grep -q orvp /usr/share/mime/globs2 2>/dev/null; then echo "the MIME database still knows .orvp"; exit 1; fi
echo "removed: none of its $(echo "$owned" | wc -l) files is left, the MIME database no longer knows .orvp"
