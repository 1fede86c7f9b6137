#!/bin/bash
# Uses the real Grabbet's picture buttons with its test devices:
#  1. a double click on the record button starts one recording, which runs
#     until a click on the button 3 seconds later (picture OUT-1.png while it
#     runs); the folder then holds one recording of about 3 seconds;
#  2. a double click on the snapshot button takes one picture;
#  3. the snapshot button held shows its hover picture (OUT-2.png, with an
#     enlarged copy of the tool bar in OUT-2-bar.png), released off the
#     button it takes no picture;
#  4. a drag on the tool bar's bare background moves the window.
#   tools/screenshot/check_grabbet_buttons.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/videos" snaps="$tmp/snaps"
mkdir -p "$videos" "$snaps"
grabbet_settings "$videos" "$snaps" 0

{ grabbet_session "$build"; cat <<EOF
start
win=\$w
where() { eval "\$(xdotool getwindowgeometry --shell "\$win")"; echo "the tool bar is at \$X,\$Y"; }

echo "1. a double click on the record button, a click 3 s later"
# The record button sits at (14, 10), 40 pixels wide; the snapshot button at
# (68, 15).
xdotool mousemove \$((X + 34)) \$((Y + 30)) click --repeat 2 --delay 80 1
sleep 3
shot "${out%.png}-1.png"
xdotool click 1
sleep 1
ls "$videos"

echo "2. a double click on the snapshot button"
xdotool mousemove \$((X + 84)) \$((Y + 31)) click --repeat 2 --delay 80 1
sleep 2
ls "$snaps"

echo "3. the snapshot button held, released off it"
xdotool mousemove \$((X + 84)) \$((Y + 31)) sleep 0.3 mousedown 1
sleep 0.5
shot "${out%.png}-2.png"
ffmpeg -hide_banner -loglevel error -y -i "${out%.png}-2.png" \\
  -vf "crop=350:64:\$X:\$Y,scale=1400:256:flags=neighbor" "${out%.png}-2-bar.png"
xdotool mousemove \$((X + 84)) \$((Y + 80)) sleep 0.3 mouseup 1
sleep 1
ls "$snaps"

echo "4. a drag on the bare background"
where
xdotool mousemove \$((X + 300)) \$((Y + 50)) mousedown 1
for step in \$(seq 1 10); do xdotool mousemove \$((X + 300 - 10 * step)) \$((Y + 50 - 5 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 1
where
kill -TERM \$pid
wait \$pid
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"
for f in "$videos"/*.avi; do
  echo "$(basename "$f"): $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f") s"
done
echo "saved ${out%.png}-1.png ${out%.png}-2.png ${out%.png}-2-bar.png"
