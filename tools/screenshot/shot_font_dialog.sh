#!/bin/bash
# Takes a picture of the font dialog of the logo, ending and still-picture
# dialogs under Xvfb.
#   tools/screenshot/shot_font_dialog.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
on_screen 1024x768 "$build/tools/screenshot/zib_shot_dialogs" font "$out"
echo "saved $out"
