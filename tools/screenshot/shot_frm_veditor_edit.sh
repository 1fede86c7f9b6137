#!/bin/bash
# Takes a picture of the editor window after its commands made an edit of a
# few video files (made here from FFmpeg's test sources) under Xvfb.
#   tools/screenshot/shot_frm_veditor_edit.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" -c:v mpeg4 -q:v 4 "$tmp/seaside walk.avi"
ff -f lavfi -i "smptebars=size=640x360:rate=30:duration=2" -c:v wmv2 "$tmp/bars.wmv"
ff -f lavfi -i "mandelbrot=size=320x320:rate=30" -t 2 -c:v mpeg1video -f mpeg "$tmp/fractal.mpg"
ff -f lavfi -i "testsrc=size=240x320:rate=30:duration=2" -c:v libx264 -pix_fmt yuv420p "$tmp/portrait.mp4"
ff -f lavfi -i "rgbtestsrc=size=320x240:rate=30:duration=2" -c:v mpeg4 "$tmp/colours.mkv"
printf 'not a video' > "$tmp/broken.avi"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$tmp/run"
xvfb-run -a -s "-screen 0 1280x900x24" "$build/tools/screenshot/zib_shot_editor_windows" edit "$out" \
  "$tmp/seaside walk.avi" "$tmp/bars.wmv" "$tmp/fractal.mpg" "$tmp/portrait.mp4" "$tmp/colours.mkv" "$tmp/broken.avi"
echo "saved $out"
