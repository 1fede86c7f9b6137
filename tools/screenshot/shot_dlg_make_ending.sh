#!/bin/bash
# Takes a picture of the ending dialog under Xvfb, with the credits at the
# top of the frame, or (with "scrolling") while its preview runs.
#   tools/screenshot/shot_dlg_make_ending.sh BUILD_DIR OUT.png [scrolling]
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A dark, quiet background picture.
ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi \
  -i "gradients=size=800x600:c0=0x101838:c1=0x3a2050:seed=7" -frames:v 1 "$tmp/background.png"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/screenshot/zib_shot_dialogs" ending "$tmp/background.png" "$out" $mode
echo "saved $out"
