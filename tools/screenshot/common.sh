# Sourced by the screenshot scripts: strict mode; a private temporary folder
# $tmp, removed on exit, that holds the per-user folders the programs see;
# helpers that make test clips and run a program on a virtual screen.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Leaks inside the desktop bus library are none of ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" \
       XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$tmp/run"

# ff ARGS...: ffmpeg, quiet, replacing its output.
ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }

# test_clip SIZE SECONDS OUT: a moving colour pattern with a 440 Hz tone
# (MPEG-4 video and MP3 sound in AVI).
test_clip() {
  ff -f lavfi -i "testsrc2=size=$1:rate=30:duration=$2" \
     -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$2" \
     -c:v mpeg4 -q:v 4 -c:a libmp3lame -ac 2 "$3"
}

# on_screen WIDTHxHEIGHT PROGRAM ARGS...: runs the program under Xvfb on a
# screen of that size.
on_screen() {
  local size=$1
  shift
  xvfb-run -a -s "-screen 0 ${size}x24" "$@"
}

# editor_videos: video files of several kinds and sizes in $tmp, and one that
# is no video, for the editor window's pictures; their paths in the array
# `videos`.
editor_videos() {
  videos=("$tmp/seaside walk.avi" "$tmp/bars.wmv" "$tmp/fractal.mpg" "$tmp/portrait.mp4" "$tmp/colours.mkv"
          "$tmp/broken.avi")
  ff -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" -c:v mpeg4 -q:v 4 "${videos[0]}"
  ff -f lavfi -i "smptebars=size=640x360:rate=30:duration=2" -c:v wmv2 "${videos[1]}"
  ff -f lavfi -i "mandelbrot=size=320x320:rate=30" -t 2 -c:v mpeg1video -f mpeg "${videos[2]}"
  ff -f lavfi -i "testsrc=size=240x320:rate=30:duration=2" -c:v libx264 -pix_fmt yuv420p "${videos[3]}"
  ff -f lavfi -i "rgbtestsrc=size=320x240:rate=30:duration=2" -c:v mpeg4 "${videos[4]}"
  printf 'not a video' > "${videos[5]}"
}

# grabbet_settings VIDEO_FOLDER SNAP_FOLDER VIDEO_COMPRESS: Grabbet's settings
# for a run from its test devices with sound, recording into VIDEO_FOLDER
# (-1 records uncompressed); the settings file's path in `settings`.
grabbet_settings() {
  mkdir -p "$tmp/config/lbvideo"
  settings="$tmp/config/lbvideo/QMINI.INI"
  cat > "$settings" <<EOF2
[CAPTURE]
TEST DEVICES=1
USE AUDIO=1
VIDEO COMPRESS=$3
AUDIO COMPRESS=-1
VIDEO FORMAT=
VIDEO FOLDER=$1
SNAP FOLDER=$2
EOF2
}

# grabbet_session BUILD_DIR: the start of a script that drives Grabbet on the
# virtual screen: `shot FILE` takes a picture of the screen, `windows` counts
# the program's visible windows, `launch [N]` runs the program (its process
# in $pid) and waits until N windows (2, its own) are shown, `toolbar` leaves
# the main window (the tool bar) in w and its place in X and Y, and `start`
# does both.
grabbet_session() {
  cat <<EOF
set -u
shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1024x768 -i "\$DISPLAY" -frames:v 1 "\$1"; }
windows() { xdotool search --onlyvisible --name 'LB Video Capture' | wc -l; }
launch() {
  "$1/capture/grabbet" &
  pid=\$!
  until [ "\$(windows)" -ge "\${1:-2}" ]; do sleep 0.3; done
  sleep 1
}
toolbar() {
  for w in \$(xdotool search --onlyvisible --name 'LB Video Capture'); do
    eval "\$(xdotool getwindowgeometry --shell "\$w")"
    [ "\$HEIGHT" -le 200 ] && break
  done
}
start() { launch; toolbar; }
EOF
}
