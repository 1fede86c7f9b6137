#!/bin/bash
# How long the reader and the player take to refuse files they cannot use
# (no media, a cut-off MP4, noise, a pipe, a folder, a missing file, pictures
# larger than the largest frame), and how long frame content with header
# values at the ends of the 32-bit range takes to draw.  Each should be a few
# milliseconds.  The peer: ffprobe over the same media files (not the pipe,
# on which it would wait), one run each.
#
# Usage: bench_refusals.sh BUILD_DIR [RUNS]
# BUILD_DIR is a Release build (no sanitizers) with the bench targets.
set -euo pipefail
build=${1:?build folder}
runs=${2:-9}
prog="$build/bench/bench_refusals"
work="${TMPDIR:-/tmp}/bench_refusals"
[ -x "$prog" ] || { echo "build the bench_refusals target first" >&2; exit 2; }
mkdir -p "$work"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30:duration=2 -c:v libx264 -pix_fmt yuv420p \
  "$work/good.mp4"
"$prog" "$work" "$work/good.mp4" "$runs"
for f in text.avi empty.wmv cut.mp4 noise.mpg huge.png wide.png folder.avi gone.avi; do
  /usr/bin/time -f "ffprobe $f: %e s" ffprobe -v quiet "$work/refusals/$f" || true
done
