#!/bin/bash
# Takes a picture of the cover dialog under Xvfb, after a title was typed
# in place and 확인 pressed, and of the cover it made (OUT-cover.png).
#   tools/screenshot/shot_dlg_make_cover.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
on_screen 1280x1024 "$build/tools/screenshot/zib_shot_model_windows" dlg_make_cover "$out"
echo "saved $out and ${out%.png}-cover.png"
