#!/bin/bash
# Takes a picture of the decoration dialog under Xvfb: a generated clip, and
# three icons picked from a local shop page of the built-in icons; and one
# (OUT-waiting.png) while the shop takes the connection and does not answer.
#   tools/screenshot/shot_dlg_deco_contents.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
test_clip 640x480 4 "$tmp/clip.avi"
on_screen 1280x800 "$build/tools/screenshot/zib_shot_dlg_contents" "$out" deco "$tmp/clip.avi" "$build/content"
on_screen 1280x800 "$build/tools/screenshot/zib_shot_dlg_contents" "${out%.png}-waiting.png" deco-waiting "$tmp/clip.avi"
