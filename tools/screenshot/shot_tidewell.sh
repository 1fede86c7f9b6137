#!/bin/bash
# Takes a picture of the updater's window in the middle of an update under
# Xvfb, and one of the whole screen with the message box that names a
# shared folder under a home folder of 225 characters.
#   tools/screenshot/shot_tidewell.sh BUILD_DIR OUT.png
# (the second goes to OUT-long-path.png)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
on_screen 1024x768 "$build/tools/screenshot/zib_shot_tidewell" "$tmp/work" "$out"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_tidewell" "$tmp/long" "${out%.png}-long-path.png" long-path
