#!/bin/bash
# Takes a picture of the decoration dialog under Xvfb: a generated clip, and
# three icons picked from a local shop page of the built-in icons.
#   tools/screenshot/shot_dlg_deco_contents.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x480:rate=30:duration=4" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" \
  -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2 "$tmp/clip.avi"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"
xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tools/screenshot/zib_shot_dlg_contents" "$out" deco "$tmp/clip.avi" "$build/content"
