#!/bin/bash
# CPU time of a recording through the capture session against the ffmpeg
# program recording the same test device (640 x 480 at 30 frames per second,
# real-time paced) to the same compressor (MPEG-4 Part 2, quality 4, a key
# picture every 30).  Both run for the same seconds of pictures.
# Usage: bench_capture.sh BUILD_DIR [SECONDS] [RUNS]  (a release build).
# Prints the median user+system seconds of each and their ratio.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-10}
runs=${3:-3}
prog="$build/bench/bench_capture"
[ -x "$prog" ] || { echo "build the bench_capture target first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ours=("$prog" "$tmp/ours.avi" "$seconds")
theirs=(ffmpeg -v error -nostdin -y -f lavfi
        -i "smptebars=size=640x480:rate=30/1:duration=$seconds,format=yuyv422,realtime"
        -c:v mpeg4 -q:v 4 -g 30 "$tmp/theirs.avi")

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu_runs() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'
  done | median
}
a=$(cpu_runs "${ours[@]}")
b=$(cpu_runs "${theirs[@]}")
echo "capture session: ${a}s CPU  ffmpeg: ${b}s CPU  ratio: $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
