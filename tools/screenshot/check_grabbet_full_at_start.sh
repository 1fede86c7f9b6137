#!/bin/bash
# Starts the real Grabbet with its test devices and a recording folder on a
# disk that is already full, presses its record button, takes a picture of
# the screen with the program's message, then one of its strip, and checks
# that the recording left no file behind.
#   tools/screenshot/check_grabbet_full_at_start.sh BUILD_DIR OUT.png [FREE_KB]
# (the strip goes to OUT-strip.png).  As root the folder is a 1 MB tmpfs
# filled to the brim, or with FREE_KB left free: then the recording takes
# pictures only, whose file's header fits but not a picture; otherwise a
# file-size limit of 1 KB (or FREE_KB) stands in for it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
free_kb=${3:-0}
strip=${out%.png}-strip.png
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/full"
mkdir -p "$videos" "$tmp/config/lbvideo"
limit=()
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tmpfs "$videos" 2>/dev/null; then
  trap 'umount "$videos" 2>/dev/null; rm -rf "$tmp"' EXIT
  dd if=/dev/zero of="$videos/filler" bs=4k 2>/dev/null || true
  [ "$free_kb" -gt 0 ] && truncate -s "-${free_kb}K" "$videos/filler"
  echo "free on the disk: $(df --output=avail -B1 "$videos" | tail -n 1) bytes"
else
  limit=(trap "''" XFSZ '&&' ulimit -f $((free_kb > 0 ? free_kb : 1)) '&&')
fi
grabbet_settings "$videos" "$tmp" -1
[ "$free_kb" -gt 0 ] && sed -i 's/^USE AUDIO=1$/USE AUDIO=0/' "$settings"
ls -A "$videos" > "$tmp/before.txt"

# On the virtual screen: start the program, press its record button, wait
# for its message, open its details and take the picture; close the message,
# unfold the strip,
# take its picture; note what the folder holds; leave the program.
cat > "$tmp/session.sh" <<EOF
set -eu
bash -c '${limit[*]} exec "\$0"' "$build/capture/grabbet" &
win=\$(xdotool search --sync --onlyvisible --name 'LB Video Capture' | head -n 1)
eval "\$(xdotool getwindowgeometry --shell "\$win")"
windows() { xdotool search --onlyvisible --name 'LB Video Capture' | wc -l; }
shown=\$(windows)
sleep 1
# The record button sits at (14, 10) in the main window, 40 pixels wide.
xdotool mousemove \$((X + 34)) \$((Y + 30)) click 1
until [ "\$(windows)" -gt "\$shown" ]; do sleep 0.5; done
sleep 1
# Its details open with the button beside OK.
xdotool key Tab space
sleep 1
ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1024x768 -i "\$DISPLAY" -frames:v 1 "$out"
xdotool key shift+Tab Return
until [ "\$(windows)" -le "\$shown" ]; do sleep 0.5; done
# The strip unfolds with the button at (226, 21).
xdotool mousemove \$((X + 240)) \$((Y + 35)) click 1
sleep 1
ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1024x768 -i "\$DISPLAY" -frames:v 1 "$strip"
ls -A "$videos" > "$tmp/after.txt"
kill -TERM %1
wait %1
EOF
on_screen 1024x768 bash "$tmp/session.sh"

echo "the folder before: $(tr '\n' ' ' < "$tmp/before.txt")"
echo "the folder after:  $(tr '\n' ' ' < "$tmp/after.txt")"
cmp -s "$tmp/before.txt" "$tmp/after.txt" && echo "no file was left behind"
echo "saved $out and $strip"
