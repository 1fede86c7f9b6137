#!/bin/bash
# The ending roll of 10 to 1,000 credits, and of one credit whose content
# has 1,000 to 16,000 lines: the time to make it, the time to scroll it over
# the 300 frames of a 10-second ending, and the peak memory, at 640 x 480 and
# at 1024 x 768.  A roll of 250 credits should take well under a second, the
# time of one long content should grow with its lines (not with their
# square), and memory should stay near that of a frame whatever the number
# of credits.
#
# Usage: bench_ending_roll.sh BUILD_DIR
# BUILD_DIR is a Release build (no sanitizers) with the bench targets.
set -euo pipefail
build=${1:?build folder}
prog="$build/bench/bench_ending_roll"
[ -x "$prog" ] || { echo "build the bench_ending_roll target first" >&2; exit 2; }
for size in "640 480" "1024 768"; do
  for n in 10 100 250 1000; do
    # shellcheck disable=SC2086
    "$prog" "$n" $size
  done
  for lines in 1000 4000 16000; do
    # shellcheck disable=SC2086
    "$prog" 1 $size "$lines"
  done
done
