#!/bin/bash
# Takes pictures of the editor's main window (with the docked editor window)
# and of the usage tip, the log-in plugin, the settings, service and notice
# windows under Xvfb.
#   tools/screenshot/shot_frm_main.sh BUILD_DIR OUT_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
shot="$build/tools/screenshot/zib_shot_editor_windows"
for mode in main tip login setup service ad; do
  on_screen 1280x900 "$shot" "$mode" "$out/$mode.png"
  echo "saved $out/$mode.png"
done
