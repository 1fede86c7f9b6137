#!/bin/bash
# The object dialogs' preview composition against decoding the same frames
# (a 10 s 640x480 clip, five subtitles, two balloons, a filter object).
#   bench_preview.sh BUILD_DIR   (a Release build, no sanitizers)
set -euo pipefail
build=${1:?build folder}
prog="$build/bench/bench_preview"
clip="$build/bench/bench_preview_640x480.avi"
balloon="$build/content/BALLOON_01.ztxt"
[ -x "$prog" ] || { echo "build the bench_preview target first" >&2; exit 2; }
[ -f "$balloon" ] || { echo "build the zib_content target first" >&2; exit 2; }
if [ ! -f "$clip" ]; then
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=10" \
    -c:v mpeg4 -q:v 3 -g 30 -an "$clip"
fi
QT_QPA_PLATFORM=offscreen "$prog" "$clip" "$balloon"
