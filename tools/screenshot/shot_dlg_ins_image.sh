#!/bin/bash
# Takes a picture of the still-picture dialog under Xvfb: a photo fitted to
# the frame, adjusted once, with a text box on it.
#   tools/screenshot/shot_dlg_ins_image.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
# A wide "photo" (its height is filled, grey bars above and below).
ff -f lavfi -i "mandelbrot=size=1000x560:start_scale=2.5:inner=mincol" -frames:v 1 -q:v 3 "$tmp/photo.jpg"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_dialogs" picture "$tmp/photo.jpg" "$out"
echo "saved $out"
