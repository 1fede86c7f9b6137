#!/bin/bash
# Takes a picture of an object dialog (KIND: base, text, balloon, filter)
# with objects on a generated clip, under Xvfb.
#   tools/screenshot/shot_obj_dialogs.sh BUILD_DIR KIND OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
kind=${2:?kind}
out=${3:?output picture}
test_clip 640x480 6 "$tmp/clip.avi"
on_screen 1280x1024 "$build/tools/screenshot/zib_shot_obj_dialogs" "$kind" "$tmp/clip.avi" "$out" \
  "$(cd "$build" && pwd)/content"
echo "saved $out"
