#!/bin/bash
# Takes a picture of the still-picture dialog under Xvfb: a photo fitted to
# the frame, adjusted once, with a text box on it.
#   tools/screenshot/shot_dlg_ins_image.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A wide "photo" (its height is filled, grey bars above and below).
ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi \
  -i "mandelbrot=size=1000x560:start_scale=2.5:inner=mincol" -frames:v 1 -q:v 3 "$tmp/photo.jpg"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/screenshot/zib_shot_dialogs" picture "$tmp/photo.jpg" "$out"
echo "saved $out"
