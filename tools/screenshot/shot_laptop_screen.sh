#!/bin/bash
# Takes pictures of a whole 1366 x 768 screen whose task bar takes the bottom
# 40 pixels (the window system's work area says so), with no window manager:
# the editor's main window restored by its restore button (OUT.png), made as
# small as it goes (OUT-least.png), and the ending dialog opened over it,
# empty (OUT-ending.png) and with five credits (OUT-ending-rows.png).
#   tools/screenshot/shot_laptop_screen.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
# The server keeps the work area only while it does not reset between clients.
xvfb-run -a -s "-screen 0 1366x768x24 -noreset" bash -c \
  'xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1366, 728" && exec "$@"' \
  shot "$build/tools/screenshot/zib_shot_editor_windows" laptop "$out"
