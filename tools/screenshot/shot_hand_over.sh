#!/bin/bash
# Takes a picture of the notice that names the files another program handed
# over that the file list did not take (a picture, a text, missing files, a
# folder: the first eight names and how many more), and a video file whose
# name is in code page 949, under Xvfb.
#   tools/screenshot/shot_hand_over.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
editor_videos
ff -f lavfi -i "testsrc2=size=320x240" -frames:v 1 "$tmp/표지 사진.png"
printf 'notes' > "$tmp/notes.txt"
mkdir -p "$tmp/clips.avi"
old=$(printf '%s/\xBF\xB5\xBB\xF3 \xC0\xE5\xB8\xE9.avi' "$tmp")  # "영상 장면.avi" in code page 949
cp "${videos[0]}" "$old"
gone=()
for n in $(seq 1 12); do gone+=("$tmp/gone $n.mp4"); done
on_screen 1280x900 "$build/tools/screenshot/zib_shot_editor_windows" handover "$out" \
  "${videos[0]}" "$tmp/표지 사진.png" "$tmp/notes.txt" "${gone[@]}" "$tmp/clips.avi" "$old" "${videos[1]}"
echo "saved $out"
