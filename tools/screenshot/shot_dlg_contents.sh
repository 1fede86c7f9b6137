#!/bin/bash
# Takes pictures of the border picture dialogs under Xvfb.
#   tools/screenshot/shot_dlg_contents.sh BUILD_DIR OUT_DIR
# writes OUT_DIR/dlg_contents.png (built-in borders) and
# OUT_DIR/dlg_web_contents.png (the shop page, served from 127.0.0.1).
set -euo pipefail
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"
shot="$build/tools/screenshot/zib_shot_dlg_contents"
xvfb-run -a -s "-screen 0 1280x800x24" "$shot" "$out/dlg_contents.png"
xvfb-run -a -s "-screen 0 1280x800x24" "$shot" "$out/dlg_web_contents.png" web
