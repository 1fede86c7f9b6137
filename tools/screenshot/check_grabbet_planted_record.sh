#!/bin/bash
# Starts the real Grabbet with a strip record planted among its own that
# names files it never made: a user's recording cut short in another folder
# (directly, through "..", and behind a link), a document on a "saved" line,
# the user's own files in the recording folder, /proc/self/environ.  Beside
# them the record names the program's own recording cut short and a saved
# snapshot.  The start finishes and lists only the program's own (picture
# OUT-1.png with its note, OUT-2.png with the strip); the program is then
# closed with its close button and the question answered "예"; every other
# file must be byte for byte as it was.
#   tools/screenshot/check_grabbet_planted_record.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 2; }

videos="$tmp/videos" snaps="$tmp/snaps" victim="$tmp/victim"
mkdir -p "$videos" "$snaps" "$victim"
grabbet_settings "$videos" "$snaps" -1

# A recording cut short: the first half of a whole one.
test_clip 320x240 2 "$tmp/whole.avi"
head -c $(( $(stat -c %s "$tmp/whole.avi") / 2 )) "$tmp/whole.avi" > "$tmp/cut.avi"
# The user's files.
for f in holiday.avi video000002.avi target.avi linked.avi; do cp "$tmp/cut.avi" "$victim/$f"; done
echo "the user's notes" > "$victim/important.doc"
cp "$tmp/cut.avi" "$videos/holiday.avi"
ln -s "$victim/target.avi" "$videos/video000003.avi"
ln "$victim/linked.avi" "$videos/video000004.avi"
# The program's own.
cp "$tmp/cut.avi" "$videos/video000001.avi"
ff -f lavfi -i "testsrc2=size=320x240" -frames:v 1 "$snaps/img000001.jpg"

data="$XDG_DATA_HOME/lbvideo/qmCapture"
mkdir -p -m 700 "$XDG_DATA_HOME" "$XDG_DATA_HOME/lbvideo" "$data" "$data/Strip"
cat > "$data/Strip/strip-planted" <<EOF
grabbet strip 1
run 1
recording $victim/holiday.avi
file $videos/../victim/video000002.avi
saved $victim/important.doc
file /proc/self/environ
file $videos/holiday.avi
file $videos/video000003.avi
file $videos/video000004.avi
saved $snaps/img000001.jpg
recording $videos/video000001.avi
end
EOF

sums() { (cd "$tmp" && find victim videos snaps \( -type f -o -type l \) ! -name 'video000001.avi' \
          ! -name 'img000001.jpg' -print0 | sort -z | xargs -0 sha256sum); }
sums > "$tmp/before.txt"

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
shot "${out%.png}-3.png"
xdotool key alt+y
wait \$pid
echo "the program ended with status \$?"
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"

sums > "$tmp/after.txt"
echo "the user's files before and after:"
cat "$tmp/after.txt"
if cmp -s "$tmp/before.txt" "$tmp/after.txt"; then echo "every one byte for byte as it was"; else
  echo "CHANGED:"; diff "$tmp/before.txt" "$tmp/after.txt"; fi
echo "the program's own left: $(ls "$videos/video000001.avi" "$snaps/img000001.jpg" 2>/dev/null | wc -l)"
echo "saved ${out%.png}-1.png ${out%.png}-2.png ${out%.png}-3.png"
