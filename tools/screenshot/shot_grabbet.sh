#!/bin/bash
# Takes a picture of the capture program's windows under Xvfb, with the test
# devices (a colour pattern and a tone) in place of a camera.
#   tools/screenshot/shot_grabbet.sh BUILD_DIR OUT.png [bar|strip|view|record|all|compress|device|folder|format|saving] [fake]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-all}
fake=${4:-}
mkdir -p "$XDG_CONFIG_HOME/lbvideo"
chmod 700 "$XDG_CONFIG_HOME/lbvideo"
printf '[CAPTURE]\nTEST DEVICES=1\nUSE AUDIO=0\n' > "$XDG_CONFIG_HOME/lbvideo/QMINI.INI"
on_screen 1024x768 "$build/tools/capture_pictures/zib_shot_grabbet" "$mode" "$out" $fake
echo "saved $out"
