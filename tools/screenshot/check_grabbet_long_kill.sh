#!/bin/bash
# Records with the real Grabbet from its test devices, uncompressed 640 x 480
# with sound, past 1 GiB (the file goes on in a second RIFF part after about
# a minute), kills the program (SIGKILL) and starts it again: the start
# finishes the recording and says so.  Takes a picture of the note with its
# details open (OUT.png) and one of the strip (OUT-strip.png), then checks
# the recording with ffprobe and a decode: its length as the headers give
# it, the frames read, against the time it was recorded for.
#   tools/screenshot/check_grabbet_long_kill.sh BUILD_DIR OUT.png
# The recording takes about 1.2 GB in a temporary folder.
#   tools/screenshot/check_grabbet_long_kill.sh BUILD_DIR OUT.png closed-part
# records past 2 GiB instead (about 2.2 GB) and, after the kill, cuts the file
# where its second part ends, as a kill right after the writer closed that
# part leaves it when the next part's headers have not reached the disk.
#   tools/screenshot/check_grabbet_long_kill.sh BUILD_DIR OUT.png part-start
# cuts the file after the first chunk of its second part instead, as a kill
# right after the writer started that part leaves it: the part holds no
# chunk of one of the streams.
# The recording is read at the end by ffprobe and by GStreamer's AVI demuxer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
strip=${out%.png}-strip.png
mode=${3:-}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/videos"
mkdir -p "$videos"
grabbet_settings "$videos" "$tmp" -1
sed -i 's/^VIDEO FORMAT=$/VIDEO FORMAT=YUYV 640 x 480, 30 fps/' "$settings"
past=$(( (1 << 30) + (96 << 20) ))
# The cut, where it is asked for: at the end of the file's second RIFF part.
if [ "$mode" = closed-part ]; then
  past=$(( (2 << 30) + (32 << 20) ))
  cat > "$tmp/cut.py" <<'EOF2'
import os, struct, sys
path = sys.argv[1]
with open(path, 'rb') as f:
    end = 0
    for _ in range(2):
        f.seek(end)
        end += 8 + struct.unpack('<I', f.read(8)[4:])[0]
os.truncate(path, end)
print(f"cut at the end of the second part, {end} bytes")
EOF2
fi
if [ "$mode" = part-start ]; then
  cat > "$tmp/cut.py" <<'EOF2'
import os, struct, sys
path = sys.argv[1]
with open(path, 'rb') as f:
    first = 8 + struct.unpack('<I', f.read(8)[4:])[0]
    f.seek(first + 24)
    head = f.read(8)
    size = struct.unpack('<I', head[4:])[0]
end = first + 24 + 8 + size + (size & 1)
os.truncate(path, end)
print(f"cut after the second part's first chunk ({head[:4].decode()}), {end} bytes")
EOF2
fi

{ grabbet_session "$build"; cat <<EOF

echo "1. a recording past 1 GiB, killed"
start
# The record button sits at (14, 10), 40 pixels wide.
xdotool mousemove \$((X + 34)) \$((Y + 30)) click 1
began=\$SECONDS
file=
until [ -n "\$file" ] && [ "\$(stat -c %s "\$file")" -gt $past ]; do
  sleep 0.5
  file=\$(ls "$videos"/*.avi 2>/dev/null | head -n 1)
done
kill -KILL \$pid
wait \$pid
echo "recorded for \$((SECONDS - began)) s; left \$(stat -c %s "\$file") bytes"
if [ -n "$mode" ]; then
  python3 "$tmp/cut.py" "\$file"
  echo "before the next start ffprobe reads \$(ffprobe -v error -show_entries format=duration -of csv=p=0 "\$file") s"
fi

echo "2. the next start finishes it and says so"
start
until [ "\$(windows)" -gt 2 ]; do sleep 0.5; done
sleep 1
# The note's details open with the button beside OK.
xdotool key Tab space
sleep 1
shot "$out"
xdotool key shift+Tab Return
until [ "\$(windows)" -le 2 ]; do sleep 0.5; done
sleep 1
shot "$strip"
kill -TERM \$pid
wait \$pid
echo "the program ended with status \$?"
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"

for f in "$videos"/*.avi; do
  echo "$(basename "$f"): $(stat -c %s "$f") bytes"
  ffprobe -v error -count_frames -show_entries format=duration:stream=codec_type,nb_frames,nb_read_frames,duration \
    -of compact "$f"
  ffmpeg -v error -i "$f" -f null - && echo "  decodes without an error"
  gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.video_0 ! fakesink silent=false > "$tmp/gst.log" 2>&1 ||
    echo "  GStreamer's demuxer refuses it: $(grep -m 1 ERROR "$tmp/gst.log")"
  echo "  GStreamer's demuxer reads $(grep -c 'chain.*bytes' "$tmp/gst.log") pictures, the last at" \
       "$(grep 'chain.*bytes' "$tmp/gst.log" | tail -n 1 | sed 's/.*dts: \([^,]*\),.*duration: \([^,]*\),.*/\1 for \2/')"
done
echo "saved $out and $strip"
