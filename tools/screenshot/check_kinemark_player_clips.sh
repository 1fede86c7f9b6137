#!/bin/bash
# Drives the real editor's preview player under a window manager (openbox) on
# Xvfb with clips as users bring them, made here with the ffmpeg program:
#   normal.mp4   10 s; the range 0:09.00 to 0:09.99 typed into the exact range
#                dialog and played: OUT-loop-1.png .. OUT-loop-6.png, taken
#                one after another, show frames between 9.0 and 9.99 s (the
#                counter in the picture's corner) that keep changing;
#   late.mp4, late.mkv  10 s whose first timestamp is 1000 s;
#   piped.mkv    10 s written through a pipe (no length stated);
# each opened from the file list and cut whole: OUT-late.mp4.png, ... show
# "선택구간 00:00:10", the length "/ 00:00:10" and a gauge that the clip fills;
# OUT-basket.png three cuts of 00:00:10 and "편집시간 00:00:30".  Then
# normal.mp4 played to its end (OUT-end.png) and "뒤로" pressed: OUT-back.png
# shows it playing again from the start.
#   tools/screenshot/check_kinemark_player_clips.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
for tool in xdotool openbox xprop; do
  command -v $tool >/dev/null || { echo "$tool is needed (see scripts/packages.txt)" >&2; exit 2; }
done
export HOME="$tmp/home"
mkdir -p "$HOME"

src=(-f lavfi -i "testsrc2=size=640x360:rate=30:d=10" -f lavfi -i "sine=frequency=440:sample_rate=44100:d=10"
     -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2)
ff "${src[@]}" "$tmp/normal.mp4"
ff "${src[@]}" -output_ts_offset 1000 "$tmp/late.mp4"
ff "${src[@]}" -output_ts_offset 1000 "$tmp/late.mkv"
ff "${src[@]}" -f matroska - | cat > "$tmp/piped.mkv"

base=${out%.png}
cat > "$tmp/session.sh" <<EOF
set -u
shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1280x900 -i "\$DISPLAY" -frames:v 1 "\$1"; }
click() { xdotool mousemove "\$1" "\$2" click 1; }
field() { xdotool mousemove "\$1" "\$2" click 1 key ctrl+a type "\$3"; }
# The rows of the file list (list view) and the player's buttons, in the
# maximised window on a 1280 x 900 screen.
row() { click 80 \$((129 + 18 * \$1)); }
openbox &
wm=\$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.2; done
"$build/editor/kinemark" start "tester/nn" &
pid=\$!
# The clips are handed over once the editor listens.
until "$build/tools/sendfiles/kinemark-send" "$tmp/normal.mp4" "$tmp/late.mp4" "$tmp/late.mkv" \
      "$tmp/piped.mkv" 2>/dev/null; do
  sleep 0.5
done
sleep 3
click 269 83          # the list view
sleep 1

# The range at the file's end, looping.
row 0
sleep 2
click 551 555         # 구간입력
sleep 1.5
field 665 437 9
field 665 467 9
field 722 467 99
click 639 536         # 확인
sleep 0.5
click 418 555         # 시작
for i in 1 2 3 4 5 6; do sleep 0.5; shot "${base}-loop-\$i.png"; done

# The late and piped clips, each cut whole; the first cut asks for the
# settings.
n=1
for name in late.mp4 late.mkv piped.mkv; do
  row \$n
  sleep 3
  shot "${base}-\$name.png"
  click 1246 555      # 자르기
  sleep 1.5
  [ \$n = 1 ] && { click 713 592; sleep 1.5; }
  n=\$((n + 1))
done
xdotool mousemove 900 880
sleep 0.5
shot "${base}-basket.png"

# After the end, 뒤로 plays on.
row 0
sleep 11
shot "${base}-end.png"
click 387 555         # 뒤로
sleep 1
shot "${base}-back.png"
kill \$pid \$wm
EOF
on_screen 1280x900 bash "$tmp/session.sh"
echo "saved ${base}-loop-1.png .. ${base}-loop-6.png ${base}-late.mp4.png ${base}-late.mkv.png" \
     "${base}-piped.mkv.png ${base}-basket.png ${base}-end.png ${base}-back.png"
