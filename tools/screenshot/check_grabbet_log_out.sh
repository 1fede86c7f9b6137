#!/bin/bash
# Ends the real Grabbet as a log-out does, with its test devices, and looks
# at what the next start shows:
#  1. a snapshot and a recording under way, then SIGTERM: the program ends
#     at once (status 0) with the recording finished and both files kept;
#  2. the next start lists them (picture OUT-1.png); a recording under way
#     is then killed (SIGKILL);
#  3. the start after that finishes that recording and says so (picture
#     OUT-2.png, the note open); SIGTERM while the note is open ends the
#     program properly, its settings written;
#  4. the last start lists all three files (picture OUT-3.png).
#   tools/screenshot/check_grabbet_log_out.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/videos" snaps="$tmp/snaps"
mkdir -p "$videos" "$snaps" "$tmp/config/lbvideo"
grabbet_settings "$videos" "$snaps" 0

{ grabbet_session "$build"; cat <<EOF
ended() { wait \$pid; echo "the program ended with status \$?"; }
# The record button sits at (14, 10), 40 pixels wide; the snapshot button
# at (68, 15).
record() { xdotool mousemove \$((X + 34)) \$((Y + 30)) click 1; }
snap() { xdotool mousemove \$((X + 84)) \$((Y + 31)) click 1; }

echo "1. a snapshot, a recording, a log-out"
start
snap
sleep 1
record
sleep 3
kill -TERM \$pid
ended
ls "$videos" "$snaps"

echo "2. the next start; a recording killed"
start
shot "${out%.png}-1.png"
record
sleep 3
kill -KILL \$pid
ended

echo "3. the next start finishes it and says so; a log-out meanwhile"
touch -d 2000-01-01 "$settings"
start
sleep 1
shot "${out%.png}-2.png"
kill -TERM \$pid
ended
echo "the settings were written \$(stat -c %y "$settings")"

echo "4. the last start"
start
shot "${out%.png}-3.png"
kill -TERM \$pid
ended
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"

for f in "$videos"/*.avi; do
  echo "$(basename "$f"): $(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_frames,nb_read_frames -of csv=p=0 "$f") (header frames, frames read)"
  ffmpeg -v error -i "$f" -f null - && echo "  decodes without an error"
done
echo "saved ${out%.png}-1.png ${out%.png}-2.png ${out%.png}-3.png"
