#!/bin/bash
# Starts the real Grabbet with the strip record of an ended run that names,
# in its recording folder, its own recording cut short by a kill and
# video000008.avi, a recording cut short that another program still appends
# to (without a lock) while the program starts and runs.  The start finishes
# and lists only the program's own (picture OUT-1.png with its note,
# OUT-2.png with the strip); the program is then closed with its close
# button and the question answered "예".  video000008.avi must hold exactly
# what it held and what the other program appended, and must still be there.
#   tools/screenshot/check_grabbet_foreign_writer.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/videos" snaps="$tmp/snaps"
mkdir -p "$videos" "$snaps"
grabbet_settings "$videos" "$snaps" -1

# Recordings cut short: the first half of a whole one.
test_clip 320x240 2 "$tmp/whole.avi"
head -c $(( $(stat -c %s "$tmp/whole.avi") / 2 )) "$tmp/whole.avi" > "$tmp/cut.avi"
cp "$tmp/cut.avi" "$videos/video000001.avi"
cp "$tmp/cut.avi" "$videos/video000008.avi"

data="$XDG_DATA_HOME/lbvideo/qmCapture"
mkdir -p -m 700 "$XDG_DATA_HOME" "$XDG_DATA_HOME/lbvideo" "$data" "$data/Strip"
cat > "$data/Strip/strip-ended" <<EOF
grabbet strip 1
run 1
file $videos/video000008.avi
recording $videos/video000001.avi
end
EOF

# The other program: appends a numbered line every 20 ms until told to
# stop, and keeps a copy of what it appended.
(
  exec 3>>"$videos/video000008.avi"
  i=0
  while [ ! -e "$tmp/stop" ]; do
    line=$(printf '%08d appended by another program\n' "$i")
    printf '%s\n' "$line" >&3
    printf '%s\n' "$line" >> "$tmp/appended.txt"
    i=$((i + 1))
    sleep 0.02
  done
) &
writer=$!
until [ -s "$tmp/appended.txt" ]; do sleep 0.1; done

{ grabbet_session "$build"; cat <<EOF
# The two windows and the note.
launch 3
shot "${out%.png}-1.png"
xdotool key Return
until [ "\$(windows)" -le 2 ]; do sleep 0.3; done
sleep 1
shot "${out%.png}-2.png"
toolbar
# The close button sits at (322, 8); the question that follows is answered
# with its "예" button.
xdotool mousemove \$((X + 328)) \$((Y + 14)) click 1
until [ "\$(windows)" -ge 3 ]; do sleep 0.3; done
sleep 1
xdotool key alt+y
wait \$pid
echo "the program ended with status \$?"
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"
touch "$tmp/stop"
wait "$writer"

echo "the other program appended $(wc -l < "$tmp/appended.txt") lines"
cat "$tmp/cut.avi" "$tmp/appended.txt" > "$tmp/expected.avi"
if cmp -s "$tmp/expected.avi" "$videos/video000008.avi"; then
  echo "video000008.avi: byte for byte what it held and what the other program appended"
else
  echo "video000008.avi: CHANGED"; cmp "$tmp/expected.avi" "$videos/video000008.avi" || true
fi
echo "left in the recording folder: $(cd "$videos" && ls)"
echo "saved ${out%.png}-1.png ${out%.png}-2.png"
