#!/bin/bash
# Takes a picture of the capture program's windows under Xvfb, with the test
# devices (a colour pattern and a tone) in place of a camera.
#   tools/screenshot/shot_grabbet.sh BUILD_DIR OUT.png [bar|strip|view|record|all|compress|device|folder|format] [fake]
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
mode=${3:-all}
fake=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_CONFIG_HOME/lbvideo"
chmod 700 "$XDG_CONFIG_HOME/lbvideo"
printf '[CAPTURE]\nTEST DEVICES=1\nUSE AUDIO=0\n' > "$XDG_CONFIG_HOME/lbvideo/QMINI.INI"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/capture_pictures/zib_shot_grabbet" "$mode" "$out" $fake
echo "saved $out"
