#!/bin/bash
# The capture program's start with the strip record of an ended run naming
# 80,000 and 160,000 files: the reading of the record, and the time until
# the windows stand with every file listed.
#   bench_strip_record.sh BUILD_DIR [COUNT...]   (a Release build, no sanitizers)
set -euo pipefail
build=${1:?build folder}
shift
prog="$build/bench/bench_strip_record"
[ -x "$prog" ] || { echo "build the bench_strip_record target first" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen
for count in "${@:-80000 160000}"; do
  "$prog" $count 2>/dev/null
done
