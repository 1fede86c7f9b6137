#!/bin/bash
# Kills the real Grabbet while it saves a snapshot into a folder, and starts
# it again: the part its copy left goes, and nothing else.  Beside it the
# user's own files named as the program names its parts stand in the
# recording, snapshot and save folders, and in a folder that a planted
# record of an ended run names on a "copying" line (as an earlier version
# wrote them); they must stay byte for byte, through the start and through
# a save into the save folder.
#   tools/screenshot/check_grabbet_killed_copy.sh BUILD_DIR OUT.png
# The copy is held at its last step (fsync, delayed by strace) to be killed
# there; OUT-1.png shows the strip with the folder chooser, OUT-2.png the
# strip after the next start.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output picture}
for tool in xdotool strace; do
  command -v $tool >/dev/null || { echo "$tool is needed (apt-get install $tool)" >&2; exit 2; }
done

videos="$tmp/videos" snaps="$tmp/snaps" saved="$tmp/saved" planted="$tmp/planted"
mkdir -p "$videos" "$snaps" "$saved" "$planted"
grabbet_settings "$videos" "$snaps" -1
for folder in "$videos" "$snaps" "$saved" "$planted"; do
  echo "the user's notes" > "$folder/.x.grabbet-0123456789abcdef.part"
  echo "the user's letter" > "$folder/.letter.txt.grabbet-00000000000000aa.part"
done
data="$XDG_DATA_HOME/lbvideo/qmCapture"
mkdir -p -m 700 "$XDG_DATA_HOME" "$XDG_DATA_HOME/lbvideo" "$data" "$data/Strip"
cat > "$data/Strip/strip-planted" <<EOF
grabbet strip 1
run 1
copying $planted
copying $saved
copying $videos
end
EOF
users() { (cd "$tmp" && find videos snaps saved planted -name '*.grabbet-*.part' ! -name '.img000001.jpg.*' -print0 |
           sort -z | xargs -0 sha256sum); }
users > "$tmp/before.txt"

{ grabbet_session "$build"; cat <<EOF
# The save menu sits under its button at (240, 142), 80 x 20; "전체저장" is
# its second command, and the folder chooser takes the folder typed.
save_all() {
  xdotool mousemove \$((X + 280)) \$((Y + 152)) click 1
  sleep 1
  xdotool key Down Down Return
  xdotool search --sync --onlyvisible --name '저장위치 선택' >/dev/null
  sleep 1
  xdotool type --delay 20 "$saved"
  sleep 0.5
  [ -z "\${1:-}" ] || shot "\$1"
  xdotool key Return
}

echo "1. a snapshot, saved into a folder; the program is killed while it copies"
strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=30000000 "$build/capture/grabbet" &
tracer=\$!
until [ "\$(windows)" -ge 2 ]; do sleep 0.3; done
sleep 1
pid=\$(pgrep -P \$tracer -x grabbet)
toolbar
# The snapshot button sits at (68, 15).
xdotool mousemove \$((X + 85)) \$((Y + 31)) click 1
until [ -e "$snaps/img000001.jpg" ]; do sleep 0.3; done
sleep 1
toolbar
save_all "${out%.png}-1.png"
until ls "$saved"/.img000001.jpg.grabbet-*.part >/dev/null 2>&1; do sleep 0.3; done
sleep 1
echo "the record names: \$(grep '^part ' "$data"/Strip/strip-* || true)"
kill -KILL \$pid
wait \$tracer || true
echo "left by the kill: \$(cd "$saved" && ls -A | grep '^.img' || true)"

echo "2. the next start, and a save into the same folder"
start
sleep 1
echo "after the start, parts in the save folder: \$(cd "$saved" && ls -A | grep part | tr '\n' ' ')"
shot "${out%.png}-2.png"
save_all
until [ -e "$saved/img000001.jpg" ]; do sleep 0.3; done
sleep 1
kill -TERM \$pid
wait \$pid
echo "the program ended with status \$?"
EOF
} > "$tmp/session.sh"
on_screen 1024x768 bash "$tmp/session.sh"

users > "$tmp/after.txt"
echo "the user's part-like files before and after:"
cat "$tmp/after.txt"
if cmp -s "$tmp/before.txt" "$tmp/after.txt"; then echo "every one byte for byte as it was"; else
  echo "CHANGED:"; diff "$tmp/before.txt" "$tmp/after.txt" || true; fi
echo "the killed copy's part left: $(ls -A "$saved" | grep -c '^\.img000001\.jpg\.grabbet-' || true)"
echo "saved: $(cd "$saved" && ls)"
echo "saved ${out%.png}-1.png ${out%.png}-2.png"
