#!/bin/bash
# The playback against the ffmpeg program.
#   bench_playback.sh BUILD_DIR [RUNS]        (a Release build, no sanitizers)
#   bench_playback.sh BUILD_DIR seek [busy]   the seeks alone; with "busy",
#                                             while one busy loop per core runs
# 1. CPU of playing a 10 s 640x480 clip with sound at real-time pace, against
#    ffmpeg decoding the same clip at real-time pace (-re) to a null output;
#    prints the median user+system seconds of each and their ratio.
# 2. Exact seeks in two 10-minute 640x480 clips with a key frame every 10 s,
#    MPEG-4 without B-frames and H.264 with B-frames: the longest time from
#    a seek to its frame (must stay under 0.3 s).
set -euo pipefail
build=${1:?build folder}
runs=${2:-3}
prog="$build/bench/bench_playback"
source "$(dirname "${BASH_SOURCE[0]}")/clips.sh"
clip="$bench_clips/bench_playback_640x480.avi"
long="$bench_clips/bench_playback_10min.avi"
long264="$bench_clips/bench_playback_10min_h264.mp4"
[ -x "$prog" ] || { echo "build the bench_playback target first" >&2; exit 2; }
make_clip "$clip" \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
    -c:v mpeg4 -q:v 3 -g 30 -c:a libmp3lame -b:a 128k -ac 2
make_clip "$long" \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=600" \
    -c:v mpeg4 -q:v 5 -g 300 -sc_threshold 1000000000 -an
make_clip "$long264" \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=600" \
    -c:v libx264 -preset veryfast -crf 23 -bf 3 -g 300 -keyint_min 300 -sc_threshold 0 -an
seeks() {
  local status=0
  for f in "$long" "$long264"; do
    echo -n "${f##*/}: "
    "$prog" seek "$f" || status=$?
  done
  return $status
}
if [ "$runs" = seek ]; then
  if [ "${3:-}" = busy ]; then
    loops=()
    for _ in $(seq "$(nproc)"); do (while :; do :; done) & loops+=($!); done
    trap 'kill "${loops[@]}" 2>/dev/null' EXIT
    echo "with $(nproc) busy loops, one per core:"
  fi
  seeks
  exit $?
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu_runs() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'
  done | median
}
a=$(cpu_runs "$prog" play "$clip" 10)
b=$(cpu_runs ffmpeg -v error -nostdin -re -i "$clip" -f null -)
echo "playing 10 s: playback ${a}s CPU, ffmpeg -re ${b}s CPU, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
seeks
