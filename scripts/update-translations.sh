#!/usr/bin/env bash
# Brings the English texts (resources/translations/orvalen_en.ts) up to date
# with the German texts in the sources: a new text comes in unfinished, for
# its English to be written; a text gone from the sources goes.
#   update-translations.sh           updates the file
#   update-translations.sh --check   changes nothing; fails when the file is
#                                    not up to date or a text has no English
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || lupdate=$(command -v lupdate)
ts="$root/resources/translations/orvalen_en.ts"
target="$ts"
if [ "${1:-}" = "--check" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  target="$work/orvalen_en.ts"
  cp "$ts" "$target"
fi
# ORV_TEXT marks the German texts of the code without Qt (resources/Strings.cpp).
cd "$root"
"$lupdate" -silent -no-obsolete -locations none -source-language de -target-language en \
  -tr-function-alias QT_TRANSLATE_NOOP+=ORV_TEXT app framework appbase resources view document -ts "$target"
if [ "$target" != "$ts" ]; then
  if ! diff -u "$ts" "$target"; then
    echo "update-translations.sh: $ts is not up to date with the sources; run scripts/update-translations.sh" >&2
    exit 1
  fi
fi
if grep -n 'type="unfinished"' "$target"; then
  echo "update-translations.sh: these texts have no English yet (in $ts)" >&2
  exit 1
fi
echo "update-translations.sh: every text has its English"
