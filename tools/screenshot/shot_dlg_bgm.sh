#!/bin/bash
# Takes a picture of the background music dialog under Xvfb.
#   tools/screenshot/shot_dlg_bgm.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Leaks inside the desktop bus library are none of ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/screenshot/zib_shot_model_windows" dlg_bgm "$out"
echo "saved $out"
