#!/bin/bash
# Takes a picture of the font dialog of the logo, ending and still-picture
# dialogs under Xvfb.
#   tools/screenshot/shot_font_dialog.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build folder}
out=${2:?output picture}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tools/screenshot/zib_shot_dialogs" font "$out"
echo "saved $out"
