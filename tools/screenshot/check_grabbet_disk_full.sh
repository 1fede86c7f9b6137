#!/bin/bash
# Records with the real Grabbet from its test devices, uncompressed with
# sound, into a small file system until it is full; then takes a picture of
# the screen with the program's message and checks the recording that is
# left with ffprobe and a decode.
#   tools/screenshot/check_grabbet_disk_full.sh BUILD_DIR OUT.png [cut]
# As root the recording goes to a 24 MB tmpfs mounted for the run; otherwise
# a 24 MB file-size limit stands in for the full disk.  With "cut" the
# recording is compressed (MPEG-4 Part 2, small pictures) and a 4 MB
# file-size limit ends it: its index finds no room there, the end of the
# recording makes room for it, and the message says how many seconds went.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
how=${3:-}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/small"
mkdir -p "$videos" "$tmp/config/lbvideo"
limit=()
compress=-1
if [ "$how" = cut ]; then
  limit=(trap '""' XFSZ '&&' ulimit -f $((4 * 1024)) '&&')
  compress=1
elif [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=24m tmpfs "$videos" 2>/dev/null; then
  trap 'umount "$videos" 2>/dev/null; rm -rf "$tmp"' EXIT
else
  limit=(trap '""' XFSZ '&&' ulimit -f $((24 * 1024)) '&&')
fi
grabbet_settings "$videos" "$tmp" "$compress"

# On the virtual screen: start the program, press its record button, wait for
# the message that ends the recording, take the picture, keep a copy of the
# recording, leave the program.
cat > "$tmp/session.sh" <<EOF
set -eu
bash -c '${limit[*]} exec "\$0"' "$build/capture/grabbet" &
win=\$(xdotool search --sync --onlyvisible --name 'LB Video Capture' | head -n 1)
eval "\$(xdotool getwindowgeometry --shell "\$win")"
windows() { xdotool search --onlyvisible --name 'LB Video Capture' | wc -l; }
shown=\$(windows)
# The record button sits at (14, 10) in the main window, 40 pixels wide.
xdotool mousemove \$((X + 34)) \$((Y + 30)) click 1
# The message box comes when the disk is full.
until [ "\$(windows)" -gt "\$shown" ]; do sleep 0.5; done
sleep 1
ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1024x768 -i "\$DISPLAY" -frames:v 1 "$out"
# Keep a copy to look at once the small disk is gone.
cp "\$(ls "$videos"/*.avi | head -n 1)" "$tmp/left.avi"
kill -TERM %1
wait %1 || true
EOF
on_screen 1024x768 bash "$tmp/session.sh"

recording="$tmp/left.avi"
echo "left: $(stat -c %s "$recording") bytes"
ffprobe -v error -show_entries format=duration:stream=codec_name,nb_frames -of compact "$recording"
ffmpeg -v error -i "$recording" -f null - && echo "decodes without an error"
echo "saved $out"
