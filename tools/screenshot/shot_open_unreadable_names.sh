#!/bin/bash
# Drives the real editor on Xvfb: "열기" opens the video file dialog in a
# videos folder that holds a clip, and a clip and a folder named in code page
# 949 (from an old archive); the dialog names those two under its list
# (OUT.png).  Then the clip is renamed, as the line advises, and the dialog
# lists it (OUT-renamed.png).
#   tools/screenshot/shot_open_unreadable_names.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
command -v xdotool >/dev/null || { echo "xdotool is needed (see scripts/packages.txt)" >&2; exit 2; }
export HOME="$tmp/home"
videos="$HOME/Videos"
mkdir -p "$videos"
test_clip 320x240 2 "$videos/바다.avi"
old=$(printf '%s/\xBF\xB5\xBB\xF3 \xC0\xE5\xB8\xE9.avi' "$videos")  # "영상 장면.avi" in code page 949
cp "$videos/바다.avi" "$old"
mkdir "$(printf '%s/\xBF\xBE\xB3\xAF \xB5\xBF\xBF\xB5\xBB\xF3' "$videos")"  # "옛날 동영상"

cat > "$tmp/session.sh" <<EOS
set -u
shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1280x900 -i "\$DISPLAY" -frames:v 1 "\$1"; }
"$build/editor/kinemark" start "tester/nn" &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --name '^LB Video Editor\$' | head -n 1)
sleep 2
eval "\$(xdotool getwindowgeometry --shell "\$win")"
# "열기" above the file list.
xdotool mousemove \$((X + 48)) \$((Y + 83)) click 1
xdotool search --sync --onlyvisible --name '비디오 파일열기' >/dev/null
sleep 2
shot "$out"
mv "$old" "$videos/영상 장면.avi"
sleep 2
shot "${out%.png}-renamed.png"
kill \$pid
EOS
on_screen 1280x900 bash "$tmp/session.sh"
echo "saved $out ${out%.png}-renamed.png"
