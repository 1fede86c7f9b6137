#!/bin/bash
# Decode speed of the zibav reader against the ffmpeg program doing the same
# work (32-bit BGRA frames, 44.1 kHz stereo s16 sound) on a 20 s 640x480 clip.
# Usage: bench_decode.sh BUILD_DIR [RUNS]   (a Release build: RelWithDebInfo,
# no sanitizers).  Prints the median wall time of each and their ratio.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
prog="$build/bench/bench_decode"
source "$(dirname "${BASH_SOURCE[0]}")/clips.sh"
clip="$bench_clips/bench_decode_640x480.avi"
[ -x "$prog" ] || { echo "build the bench_decode target first" >&2; exit 2; }
make_clip "$clip" \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
    -c:v mpeg4 -q:v 3 -g 30 -c:a libmp3lame -b:a 128k -ac 2

ours=("$prog" "$clip")
theirs=(ffmpeg -v error -nostdin -threads 0 -i "$clip" -map 0:v -f rawvideo -pix_fmt bgra -y /dev/null
        -map 0:a -f s16le -ar 44100 -ac 2 -y /dev/null)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_runs() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1
  done | median
}
"${ours[@]}" >/dev/null   # warm the cache
a=$(time_runs "${ours[@]}")
b=$(time_runs "${theirs[@]}")
echo "zibav reader: ${a}s  ffmpeg: ${b}s  ratio: $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
