#!/bin/bash
# Takes a picture of the editor window after its commands made an edit of a
# few video files (made here from FFmpeg's test sources) under Xvfb.
#   tools/screenshot/shot_frm_veditor_edit.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
editor_videos
on_screen 1280x900 "$build/tools/screenshot/zib_shot_editor_windows" edit "$out" "${videos[@]}"
echo "saved $out"
