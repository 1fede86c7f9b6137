#!/bin/bash
# Takes pictures of a whole 1366 x 768 screen whose task bar takes the bottom
# 40 pixels (the window system's work area says so): the balloon dialog
# opened over the main window, then its span entry opened over it.
#   tools/screenshot/shot_balloon_placement.sh BUILD_DIR OUT.png   (also OUT-span.png)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
test_clip 640x480 6 "$tmp/clip.avi"
# The server keeps the work area only while it does not reset between clients.
xvfb-run -a -s "-screen 0 1366x768x24 -noreset" bash -c \
  'xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1366, 728" && exec "$@"' \
  shot "$build/tools/screenshot/zib_shot_obj_dialogs" balloon-screen "$tmp/clip.avi" "$out" \
  "$(cd "$build" && pwd)/content"
echo "saved $out"
