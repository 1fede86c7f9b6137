#!/bin/bash
# Takes a picture of the logo dialog under Xvfb.
#   tools/screenshot/shot_dlg_logo_obj.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first cut's picture, and a round logo picture with alpha.
ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=640x480" -frames:v 1 "$tmp/frame.png"
ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi \
  -i "color=c=0x2060c0:size=96x72,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(hypot(X-48,Y-36),34),255,0)'" \
  -frames:v 1 "$tmp/logo.png"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/screenshot/zib_shot_dialogs" logo "$tmp/frame.png" "$tmp/logo.png" "$out"
echo "saved $out"
