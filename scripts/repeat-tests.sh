#!/usr/bin/env bash
# Runs the tests round after round, to find what fails only now and then;
# with --load, while every core is kept busy, as a loaded test machine
# would. Every round runs to its end; at the end each failure is printed
# with the output ctest kept of it, and the tests that drive a display keep
# their screenshots and the programs' output in
# build/repeat/round-<N>/<test>/.
#   scripts/repeat-tests.sh [ROUNDS] [--load] [--display | --headless]
#     ROUNDS      how many rounds (default 5)
#     --load      one busy process per core beside the tests
#     --display   only the tests that drive a display (label "display")
#     --headless  only the others
source "$(dirname "$0")/common.sh"
rounds=5
load=0
select=()
for arg in "$@"; do
  case "$arg" in
    --load) load=1 ;;
    --display) select=(-L '^display$') ;;
    --headless) select=(-LE '^display$') ;;
    ''|*[!0-9]*) echo "usage: $0 [ROUNDS] [--load] [--display | --headless]" >&2; exit 2 ;;
    *) rounds="$arg" ;;
  esac
done

build default
out="$(build_dir default)/repeat"
rm -rf "$out"
mkdir -p "$out"

busy=()
stop_load() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_load EXIT
if [ "$load" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    sha256sum /dev/zero &
    busy+=($!)
  done
fi

failed_rounds=0
for round in $(seq "$rounds"); do
  folder="$out/round-$round"
  mkdir -p "$folder"
  started=$(date +%s)
  if (cd "$(build_dir default)" && TEST_OUTPUT_DIR="$folder" \
        ctest "${select[@]}" -j"$(nproc)" --output-on-failure >"$folder/ctest.log" 2>&1); then
    echo "round $round of $rounds: passed ($(( $(date +%s) - started )) s)"
  else
    failed_rounds=$((failed_rounds + 1))
    echo "round $round of $rounds: FAILED ($(( $(date +%s) - started )) s): $(grep -E '^\s+[0-9]+ - ' "$folder/ctest.log" | awk '{print $3}' | tr '\n' ' ')"
  fi
done

echo
if [ "$failed_rounds" = 0 ]; then
  echo "all $rounds rounds passed"
  exit 0
fi
echo "$failed_rounds of $rounds rounds failed; what each failure printed:"
for log in "$out"/round-*/ctest.log; do
  grep -q 'The following tests FAILED' "$log" || continue
  round="${log%/ctest.log}"
  echo
  echo "===== ${round##*/} ($log)"
  # ctest's output of each failed test: from its start line to its result.
  awk '/^[0-9]+\/[0-9]+ Test +#/ { if (keep) print block; block = ""; keep = 0 }
       /^ +Start +[0-9]+:/ { next }
       { block = block $0 "\n" }
       /\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Failed +[0-9.]+ sec/ { keep = 1 }
       END { if (keep) print block }' "$log"
  for kept in "$round"/*/; do
    [ -d "$kept" ] && echo "kept by ${kept%/}: $(ls "$kept" | tr '\n' ' ')"
  done
done
exit 1
