#!/bin/bash
# Drives the real editor under a window manager (openbox) on Xvfb with a
# project whose texts hold code page 949 as files from Windows do (made by
# zib_code_page_project): opens it with "PRJ열기", opens "자막" and selects
# the subtitle (OUT-1.png: the preview draws 앞㉾뒤 over ?가, and 자막내용
# shows the same), types "새 ㉾ 1" into 자막내용 (OUT-2.png), takes it with
# 확인, saves the project with "PRJ저장" (no question about lost letters may
# come) and prints how often the saved file holds the subtitle's bytes, then
# selects the ending cut and opens "엔딩" (OUT-3.png: the title, 내용, the
# list and the preview show 가㉾, ?가 and 앞㉾뒤).
#   tools/screenshot/check_kinemark_code_page.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
for tool in xdotool openbox xprop; do
  command -v $tool >/dev/null || { echo "$tool is needed (see scripts/packages.txt)" >&2; exit 2; }
done
export HOME="$tmp/home"
mkdir -p "$HOME"
test_clip 320x240 4 "$tmp/clip.avi"
QT_QPA_PLATFORM=offscreen "$build/tools/screenshot/zib_code_page_project" "$tmp/clip.avi" "$tmp/codepage.vprj"

cat > "$tmp/session.sh" <<EOF
set -u
shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1280x900 -i "\$DISPLAY" -frames:v 1 "\$1"; }
# Clicks at x,y of the main window.
at() { xdotool mousemove \$((X + \$1)) \$((Y + \$2)) click 1; }
# Waits until the program has shown what the last click opened.
settle() { sleep "\${1:-3}"; }
openbox &
wm=\$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.2; done
"$build/editor/kinemark" start "tester/nn" &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --name '^LB Video Editor\$' | head -n 1)
sleep 2
eval "\$(xdotool getwindowgeometry --shell "\$win")"

at 1138 682                                   # PRJ열기
settle
xdotool type --delay 20 "$tmp/codepage.vprj"
xdotool key Return
sleep 4
at 318 636                                    # 자막
settle 4
at 590 360                                    # the subtitle's box
sleep 1.5
shot "${out%.png}-1.png"

at 270 580                                    # 자막내용
xdotool key ctrl+a
xdotool type --delay 80 "새 ㉾ 1"
sleep 1
shot "${out%.png}-2.png"
at 1055 752                                   # 확인
sleep 2
at 1222 682                                   # PRJ저장
settle
xdotool type --delay 20 "$tmp/saved.vprj"
xdotool key Return
sleep 3
echo "the saved file holds the typed subtitle as BB F5 20 A2 E8 20 31: \$(grep -c \$'\xBB\xF5 \xA2\xE8 1' "$tmp/saved.vprj") time(s)"

at 224 710                                    # the ending cut
sleep 1
at 574 636                                    # 엔딩
settle 4
shot "${out%.png}-3.png"
kill \$pid \$wm
EOF
on_screen 1280x900 bash "$tmp/session.sh"
echo "saved ${out%.png}-1.png ${out%.png}-2.png ${out%.png}-3.png"
