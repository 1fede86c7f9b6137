#!/bin/bash
# Takes a picture of the ending dialog under Xvfb, with the credits at the
# top of the frame, or (with "scrolling") while its preview runs, or (with
# "fit") on a 1024 x 768 frame shrunk to the view by the Fit button, or (with
# "empty") without credits, its list showing the tip.
#   tools/screenshot/shot_dlg_make_ending.sh BUILD_DIR OUT.png [scrolling | fit | empty]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-}
# A dark, quiet background picture.
ff -f lavfi -i "gradients=size=800x600:c0=0x101838:c1=0x3a2050:seed=7" -frames:v 1 "$tmp/background.png"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_dialogs" ending "$tmp/background.png" "$out" $mode
echo "saved $out"
