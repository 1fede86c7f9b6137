#!/bin/bash
# Takes a picture of the preview player playing a clip (or, with "dialog",
# of the time range dialog) under Xvfb.
#   tools/screenshot/shot_wnd_player.sh BUILD_DIR OUT.png [dialog]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-}
test_clip 640x480 8 "$tmp/clip.avi"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_wnd_player" "$tmp/clip.avi" "$out" $mode
echo "saved $out"
