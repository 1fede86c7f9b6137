#!/bin/bash
# Takes a picture of the notice that names the files another program handed
# over that the file list did not take (a picture, a text, a missing file,
# a folder), under Xvfb.
#   tools/screenshot/shot_hand_over.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
editor_videos
ff -f lavfi -i "testsrc2=size=320x240" -frames:v 1 "$tmp/표지 사진.png"
printf 'notes' > "$tmp/notes.txt"
mkdir -p "$tmp/clips.avi"
on_screen 1280x900 "$build/tools/screenshot/zib_shot_editor_windows" handover "$out" \
  "${videos[0]}" "$tmp/표지 사진.png" "$tmp/notes.txt" "$tmp/gone.mp4" "$tmp/clips.avi" "${videos[1]}"
echo "saved $out"
