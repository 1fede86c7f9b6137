#!/bin/bash
# Takes pictures of the border picture dialogs under Xvfb.
#   tools/screenshot/shot_dlg_contents.sh BUILD_DIR OUT_DIR
# writes OUT_DIR/dlg_contents.png (built-in borders) and
# OUT_DIR/dlg_web_contents.png (the shop page, served from 127.0.0.1) and
# OUT_DIR/dlg_web_contents_unreachable.png (a shop that never answers).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
shot="$build/tools/screenshot/zib_shot_dlg_contents"
on_screen 1280x800 "$shot" "$out/dlg_contents.png"
on_screen 1280x800 "$shot" "$out/dlg_web_contents.png" web
on_screen 1280x800 "$shot" "$out/dlg_web_contents_unreachable.png" silent
