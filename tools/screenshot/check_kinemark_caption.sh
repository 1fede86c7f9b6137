#!/bin/bash
# Drives the real editor's caption under a window manager (openbox) on
# Xvfb: the main window starts maximised; a double click on the caption
# restores it (picture OUT-2.png), another maximises it again (OUT-3.png), and
# a drag on the restored window's caption moves it (OUT-4.png).  OUT-1.png
# shows the start.  The window's place, size and window-manager state are
# printed after each step.
#   tools/screenshot/check_kinemark_caption.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
for tool in xdotool openbox xprop; do
  command -v $tool >/dev/null || { echo "$tool is needed (see scripts/packages.txt)" >&2; exit 2; }
done
export HOME="$tmp/home"
mkdir -p "$HOME"

cat > "$tmp/session.sh" <<EOF
set -u
shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1280x900 -i "\$DISPLAY" -frames:v 1 "\$1"; }
state() {
  eval "\$(xdotool getwindowgeometry --shell "\$win")"
  echo "\$1: at \$X,\$Y size \${WIDTH}x\$HEIGHT, \$(xprop -id "\$win" _NET_WM_STATE | sed 's/.*= *//;s/.*not found.*/no state/')"
}
# Waits until the window's size changes from what it was, or 10 s pass.
resized() {
  local before="\$WIDTH x \$HEIGHT"
  for _ in \$(seq 50); do
    eval "\$(xdotool getwindowgeometry --shell "\$win")"
    [ "\$WIDTH x \$HEIGHT" != "\$before" ] && break
    sleep 0.2
  done
  sleep 0.5
}
openbox &
wm=\$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.2; done
# The second argument hands the log-in over.
"$build/editor/kinemark" start "tester/nn" &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --name '^LB Video Editor\$' | head -n 1)
sleep 2
state "at start"
shot "${out%.png}-1.png"

# The caption picture's left part, 20 pixels down.
xdotool mousemove \$((X + 120)) \$((Y + 15)) click --repeat 2 --delay 80 1
resized
state "after a double click on the caption"
shot "${out%.png}-2.png"

xdotool mousemove \$((X + 120)) \$((Y + 15)) click --repeat 2 --delay 80 1
resized
state "after a second double click"
shot "${out%.png}-3.png"

xdotool mousemove \$((X + 120)) \$((Y + 15)) click --repeat 2 --delay 80 1
resized
state "restored again"
xdotool mousemove \$((X + 120)) \$((Y + 15)) mousedown 1
for step in \$(seq 1 10); do xdotool mousemove \$((X + 120 + 8 * step)) \$((Y + 15 + 6 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 1
state "after a drag by 80,60 on the caption"
shot "${out%.png}-4.png"
kill \$pid \$wm
EOF
on_screen 1280x900 bash "$tmp/session.sh"
echo "saved ${out%.png}-1.png ${out%.png}-2.png ${out%.png}-3.png ${out%.png}-4.png"
