#!/bin/bash
# Takes a picture of the logo dialog under Xvfb.
#   tools/screenshot/shot_dlg_logo_obj.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
# The first cut's picture, and a round logo picture with alpha.
ff -f lavfi -i "testsrc2=size=640x480" -frames:v 1 "$tmp/frame.png"
ff -f lavfi \
  -i "color=c=0x2060c0:size=96x72,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(hypot(X-48,Y-36),34),255,0)'" \
  -frames:v 1 "$tmp/logo.png"
on_screen 1024x768 "$build/tools/screenshot/zib_shot_dialogs" logo "$tmp/frame.png" "$tmp/logo.png" "$out"
echo "saved $out"
