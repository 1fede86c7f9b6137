#!/bin/bash
# Takes pictures of the editor's main window (with the docked editor window)
# and of the usage tip, the log-in plugin, the settings, service and notice
# windows, the close question (Qt's buttons in Korean) and the file dialog
# under Xvfb.
#   tools/screenshot/shot_frm_main.sh BUILD_DIR OUT_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
shot="$build/tools/screenshot/zib_shot_editor_windows"
# The file dialog opens in the videos folder, with a few files in it.
export HOME="$tmp/home"
mkdir -p "$HOME/Videos"
ff -f lavfi -i "testsrc2=size=320x240:rate=30:duration=1" -c:v mpeg4 "$HOME/Videos/여름 바다 가족여행.avi"
ff -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" -c:v mpeg4 "$HOME/Videos/clip.mp4"
for mode in main tip login setup service ad question open; do
  on_screen 1280x900 "$shot" "$mode" "$out/$mode.png"
  echo "saved $out/$mode.png"
done
