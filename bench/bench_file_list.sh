#!/bin/bash
# The editor's file list taking 50 clips at once: how long the window's thread
# is held, and the thumbnails' time against grabbing them one after another.
#   bench_file_list.sh BUILD_DIR [COUNT]   (a Release build, no sanitizers)
set -euo pipefail
build=${1:?build folder}
count=${2:-50}
prog="$build/bench/bench_file_list"
# The clips are made once, outside the build folder.
work="${TMPDIR:-/tmp}/bench_clips"
mkdir -p "$work"
clip="$work/bench_file_list_320x240.avi"
[ -x "$prog" ] || { echo "build the bench_file_list target first" >&2; exit 2; }
if [ ! -f "$clip" ]; then
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
    -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2 "$clip"
fi
export QT_QPA_PLATFORM=offscreen
"$prog" "$clip" "$count"
