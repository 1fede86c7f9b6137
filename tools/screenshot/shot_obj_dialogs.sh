#!/bin/bash
# Takes a picture of an object dialog (KIND: base, text, balloon, filter)
# with objects on a generated clip, under Xvfb.
#   tools/screenshot/shot_obj_dialogs.sh BUILD_DIR KIND OUT.png
set -euo pipefail
build=${1:?build folder}
kind=${2:?kind}
out=${3:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x480:rate=30:duration=6" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=6" \
  -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2 "$tmp/clip.avi"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/screenshot/zib_shot_obj_dialogs" "$kind" "$tmp/clip.avi" "$out" "$(cd "$build" && pwd)/content"
echo "saved $out"
