#!/bin/bash
# A production (decode, picture overlay, subtitle, encode) of a clip against
# the ffmpeg program doing the same work with the overlay and drawtext
# filters, the same codecs, bit rates, key-frame distance and sound settings.
#
# Usage: bench_produce.sh BUILD_DIR [options]            time both sides
#        bench_produce.sh BUILD_DIR [options] ours|ffmpeg  one run of one side
#                                                         (for outside timing tools)
# Options:
#   --size WxH       frame size of the clip and of the movie (default 640x480)
#   --seconds N      length of the clip (default 20)
#   --formats "0 1"  output formats, each produced in turn (default "0 1":
#                    0 WMV, 1 FLV, 2 AVI, 3 MPG, 4 MP4)
#   --runs N         timed pairs (default 5)
#   --work DIR       where the clip and the movies go (default
#                    ${TMPDIR:-/tmp}/bench_produce; never the build folder)
#
# Both sides run once to warm the caches, then in interleaved pairs (ours,
# ffmpeg, ours, ffmpeg ...); the medians of wall and CPU time and of peak
# memory (/usr/bin/time -v) and their ratios are printed.  The frames of
# every movie are counted in the files (ffprobe) and must match.
# BUILD_DIR is a release build (no sanitizers) with the bench targets.
set -euo pipefail
build=${1:?build folder}
shift
size=640x480 seconds=20 formats="0 1" runs=5 work="${TMPDIR:-/tmp}/bench_produce" mode=time
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --formats) formats=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    ours|ffmpeg) mode=$1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
prog="$(cd "$build" && pwd)/bench/bench_produce"
[ -x "$prog" ] || { echo "build the bench_produce target first" >&2; exit 2; }
w=${size%x*} h=${size#*x}
mkdir -p "$work"
case "$(cd "$work" && pwd)/" in
  "$(cd "$build" && pwd)"/*) echo "the work folder must lie outside the build folder" >&2; exit 2 ;;
esac
clip="$work/clip_${size}_${seconds}s.mkv"
sticker="$work/sticker.png"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -f "$clip" ]; then
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
    -c:v mpeg4 -q:v 3 -g 30 -c:a libmp3lame -b:a 128k -ac 2 "$clip.part.mkv"
  mv "$clip.part.mkv" "$clip"
fi
if [ ! -f "$sticker" ]; then
  # A half-transparent 160x120 sticker.
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc=size=160x120:rate=1:duration=1,format=rgba,colorchannelmixer=aa=0.6" \
    -frames:v 1 "$sticker"
fi

# Ours: the sticker at (40, 40), the subtitle 75 pixels above the bottom,
# 2000 kbit/s (see bench_produce.cpp).
ours=("$prog" "$clip" "$sticker" "$work" "$size" "$seconds" $formats)
filter="[0:v][1:v]overlay=40:40:format=auto,drawtext=fontfile=$font:text='Subtitle on every frame':fontsize=40:fontcolor=white:x=40:y=$((h - 75))"
common=(-v error -nostdin -threads 0 -i "$clip" -i "$sticker" -filter_complex "$filter" -r 30 -b:v 2000k
        -ar 44100 -ac 2 -b:a 128k -y)
theirs() {
  for f in $formats; do
    case $f in
      0) ffmpeg "${common[@]}" -g 15 -bf 0 -c:v wmv2 -c:a wmav2 -f asf "$work/theirs.wmv" ;;
      1) ffmpeg "${common[@]}" -g 15 -bf 0 -c:v flv -c:a libmp3lame -f flv "$work/theirs.flv" ;;
      2) ffmpeg "${common[@]}" -g 15 -bf 0 -c:v mpeg4 -c:a libmp3lame -f avi "$work/theirs.avi" ;;
      3) ffmpeg "${common[@]}" -g 15 -bf 0 -c:v mpeg1video -c:a mp2 -f mpeg "$work/theirs.mpg" ;;
      4) ffmpeg "${common[@]}" -g 60 -bf 2 -c:v libx264 -preset veryfast -c:a aac -f mp4 "$work/theirs.mp4" ;;
      *) echo "unknown format $f" >&2; return 2 ;;
    esac
  done
}

case "$mode" in
  ours) exec "${ours[@]}" >/dev/null ;;
  ffmpeg) theirs; exit 0 ;;
esac

ext() { case $1 in 0) echo wmv ;; 1) echo flv ;; 2) echo avi ;; 3) echo mpg ;; 4) echo mp4 ;; esac; }
frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# One run: wall seconds, CPU seconds, peak KB.
measure() {
  local log
  log=$(mktemp)
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s}
              /User time/ {u = $2} /System time/ {sy = $2} /Maximum resident/ {m = $2}
              END {printf "%.3f %.3f %d\n", wall, u + sy, m}' "$log"
  rm -f "$log"
}

"${ours[@]}" >/dev/null   # warm both
theirs
a=() b=()
for _ in $(seq "$runs"); do
  a+=("$(measure bash "$0" "$build" --size "$size" --seconds "$seconds" --formats "$formats" --work "$work" ours)")
  b+=("$(measure bash "$0" "$build" --size "$size" --seconds "$seconds" --formats "$formats" --work "$work" ffmpeg)")
done
col() { local i=$1; shift; printf '%s\n' "$@" | awk -v i="$i" '{print $i}' | median; }
aw=$(col 1 "${a[@]}") ac=$(col 2 "${a[@]}") am=$(col 3 "${a[@]}")
bw=$(col 1 "${b[@]}") bc=$(col 2 "${b[@]}") bm=$(col 3 "${b[@]}")
for f in $formats; do
  e=$(ext "$f")
  n1=$(frames "$work/ours.$e") n2=$(frames "$work/theirs.$e")
  echo "format $f: $n1 frames ours, $n2 frames ffmpeg (clip: $((seconds * 30)))"
done
awk -v aw="$aw" -v ac="$ac" -v am="$am" -v bw="$bw" -v bc="$bc" -v bm="$bm" -v s="$size" -v f="$formats" 'BEGIN {
  printf "%s formats %s: ours %.2f s wall %.2f s cpu %d KB; ffmpeg %.2f s wall %.2f s cpu %d KB\n", s, f, aw, ac, am, bw, bc, bm
  printf "ratio ours/ffmpeg: wall %.2f  cpu %.2f  peak memory %.2f\n", aw / bw, ac / bc, am / bm }'
