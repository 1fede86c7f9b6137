#!/bin/bash
# Takes a picture of the question that the project save asks when paths and
# texts of the edit (a subtitle, a balloon, the logo) hold characters that
# the project file's code page cannot hold (files made here from FFmpeg's
# test sources, under such names) and a subtitle's font name is too long
# for its record, under Xvfb.
#   tools/screenshot/shot_project_lost_paths.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
editor_videos
mkdir -p "$tmp/Vidéos"
cp "${videos[0]}" "$tmp/Vidéos/café.avi"
cp "${videos[1]}" "$tmp/🎬 여행.wmv"
on_screen 1280x900 "$build/tools/screenshot/zib_shot_editor_windows" lostpaths "$out" \
  "$tmp/Vidéos/café.avi" "${videos[2]}" "$tmp/🎬 여행.wmv"
echo "saved $out"
