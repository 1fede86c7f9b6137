#!/bin/bash
# Times the effects against FFmpeg on the same 300 raw frames of 1024 x 768:
#   (a) the 5 x 5 convolution ("Blur More", over 64) against FFmpeg's
#       convolution filter with the same kernel on every plane;
#   (b) the filter object with all thirteen filters on against the WMV (wmv2)
#       encoding of the same frames, through zibav and through ffmpeg.
# Both sides read the same file of BGRA frames made from FFmpeg's test source.
#
# usage: bench/bench_convolution.sh BUILD_DIR [WORK_DIR] [ROUNDS]
#   BUILD_DIR: a Release (or RelWithDebInfo) build with ZIB_BENCH=ON, the
#   target bench_convolution built.  WORK_DIR holds the frames (about 1 GB).
set -euo pipefail

build=${1:?usage: bench_convolution.sh BUILD_DIR [WORK_DIR] [ROUNDS]}
dir=${2:-${TMPDIR:-/tmp}/zib-bench-convolution}
rounds=${3:-3}
bin=$build/bench/bench_convolution
w=1024
h=768
[ -x "$bin" ] || { echo "no $bin: build the target bench_convolution" >&2; exit 1; }
mkdir -p "$dir"
raw=$dir/frames.raw
if [ ! -s "$raw" ]; then
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=${w}x${h}:rate=30" \
        -frames:v 300 -pix_fmt bgra -f rawvideo "$raw"
fi

kernel='0 1 2 1 0 1 4 6 4 1 2 6 8 6 2 1 4 6 4 1 0 1 2 1 0'
conv="convolution=0m='$kernel':1m='$kernel':2m='$kernel':0rdiv=1/64:1rdiv=1/64:2rdiv=1/64"
input=(-hide_banner -loglevel error -f rawvideo -pix_fmt bgra -s "${w}x${h}" -r 30 -i "$raw")

run() {
    local label=$1
    shift
    /usr/bin/time -f "  $label: %e s wall, %U s user, %S s sys" "$@" >/dev/null
}

for ((i = 1; i <= rounds; ++i)); do
    echo "round $i"
    run "convolution 5x5, ours  " "$bin" conv "$raw" $w $h
    run "convolution 5x5, ffmpeg" ffmpeg "${input[@]}" -vf "$conv" -f null -
    run "filter object, 13 on   " "$bin" filter "$raw" $w $h
    run "wmv2 encode, zibav     " "$bin" wmv "$raw" $w $h "$dir/zibav.wmv"
    run "wmv2 encode, ffmpeg    " ffmpeg "${input[@]}" -c:v wmv2 -b:v 2000k -y "$dir/ffmpeg.wmv"
done
