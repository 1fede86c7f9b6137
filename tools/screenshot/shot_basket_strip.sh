#!/bin/bash
# Takes a picture of the basket strip under Xvfb; with "many", scrolled to
# the last of 104 cuts (numbers of two and three digits).
#   tools/screenshot/shot_basket_strip.sh BUILD_DIR OUT.png [many]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
window=basket_strip${3:+_$3}
on_screen 1280x1024 "$build/tools/screenshot/zib_shot_model_windows" "$window" "$out"
echo "saved $out"
