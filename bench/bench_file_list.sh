#!/bin/bash
# The editor's file list taking 50 clips at once: how long the window's thread
# is held, and the thumbnails' time against grabbing them one after another.
#   bench_file_list.sh BUILD_DIR [COUNT]   (a Release build, no sanitizers)
set -euo pipefail
build=${1:?build folder}
count=${2:-50}
prog="$build/bench/bench_file_list"
source "$(dirname "${BASH_SOURCE[0]}")/clips.sh"
clip="$bench_clips/bench_file_list_320x240.avi"
[ -x "$prog" ] || { echo "build the bench_file_list target first" >&2; exit 2; }
make_clip "$clip" \
    -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
    -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2
export QT_QPA_PLATFORM=offscreen
"$prog" "$clip" "$count"
