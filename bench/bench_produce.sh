#!/bin/bash
# A production (decode, picture overlay, subtitle, encode) of a 20 s 640x480
# clip to WMV and to FLV at 2000 kbit/s: bench_produce against the ffmpeg
# program doing the same work with the overlay and drawtext filters, the same
# codecs, bit rates, key frame distance and sound settings.
#
# Usage: bench_produce.sh BUILD_DIR [RUNS]     time both, print medians and ratio
#        bench_produce.sh BUILD_DIR ours|ffmpeg   one run of one side (for
#                                                 outside timing tools)
# BUILD_DIR is a Release build (no sanitizers) with the bench targets.
set -euo pipefail
build=${1:?build folder}
mode=${2:-5}
prog="$build/bench/bench_produce"
work="$build/bench/produce"
clip="$work/clip_640x480.mkv"
sticker="$work/sticker.png"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -x "$prog" ] || { echo "build the bench_produce target first" >&2; exit 2; }
mkdir -p "$work"
if [ ! -f "$clip" ] || [ ! -f "$sticker" ]; then
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" \
    -c:v mpeg4 -q:v 3 -g 30 -c:a libmp3lame -b:a 128k -ac 2 "$clip"
  # A half-transparent 160x120 sticker.
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc=size=160x120:rate=1:duration=1,format=rgba,colorchannelmixer=aa=0.6" \
    -frames:v 1 "$sticker"
fi

ours=("$prog" "$clip" "$sticker" "$work" 0 1)
filter="[0:v][1:v]overlay=40:40:format=auto,drawtext=fontfile=$font:text='Subtitle on every frame':fontsize=40:fontcolor=white:x=40:y=405"
common=(-v error -nostdin -threads 0 -i "$clip" -i "$sticker" -filter_complex "$filter" -r 30 -b:v 2000k -g 15 -bf 0
        -ar 44100 -ac 2 -b:a 128k -y)
ffmpeg_both() {
  ffmpeg "${common[@]}" -c:v wmv2 -c:a wmav2 -f asf "$work/theirs.wmv"
  ffmpeg "${common[@]}" -c:v flv -c:a libmp3lame -f flv "$work/theirs.flv"
}

case "$mode" in
  ours) exec "${ours[@]}" >/dev/null ;;
  ffmpeg) ffmpeg_both; exit 0 ;;
esac

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_runs() {
  for _ in $(seq "$mode"); do
    /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1
  done | median
}
"${ours[@]}" >/dev/null   # warm the cache
a=$(time_runs bash "$0" "$build" ours)
b=$(time_runs bash "$0" "$build" ffmpeg)
echo "production: ${a}s  ffmpeg: ${b}s  ratio: $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
