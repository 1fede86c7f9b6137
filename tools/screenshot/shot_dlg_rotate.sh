#!/bin/bash
# Takes a picture of the rotation dialog under Xvfb.
#   tools/screenshot/shot_dlg_rotate.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
on_screen 1280x1024 "$build/tools/screenshot/zib_shot_model_windows" dlg_rotate "$out"
echo "saved $out"
