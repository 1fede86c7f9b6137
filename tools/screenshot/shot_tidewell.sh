#!/bin/bash
# Takes a picture of the updater's window in the middle of an update under Xvfb.
#   tools/screenshot/shot_tidewell.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
on_screen 1024x768 "$build/tools/screenshot/zib_shot_tidewell" "$tmp/work" "$out"
