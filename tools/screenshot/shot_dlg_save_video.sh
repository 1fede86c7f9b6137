#!/bin/bash
# Takes a picture of the production dialog under Xvfb.
#   tools/screenshot/shot_dlg_save_video.sh BUILD_DIR OUT.png [upload | fail]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-}
test_clip 320x240 4 "$tmp/clip.avi"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_dlg_save_video" "$tmp/clip.avi" "$out" $mode
echo "saved $out"
