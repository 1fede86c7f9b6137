#!/bin/bash
# Takes a picture of the preview player playing a clip (or, with "dialog",
# of the time range dialog) under Xvfb.
#   tools/screenshot/shot_wnd_player.sh BUILD_DIR OUT.png [dialog]
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y \
  -f lavfi -i "testsrc2=size=640x480:rate=30:duration=8" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=8" \
  -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2 "$tmp/clip.avi"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/screenshot/zib_shot_wnd_player" "$tmp/clip.avi" "$out" $mode
echo "saved $out"
