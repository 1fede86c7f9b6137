#!/bin/bash
# Takes pictures of the editor's main window (with the docked editor window)
# and of the usage tip, the log-in plugin, the settings, service and notice
# windows under Xvfb.
#   tools/screenshot/shot_frm_main.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Leaks inside the desktop bus library are none of ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$tmp/run"
shot="$build/tools/screenshot/zib_shot_editor_windows"
for mode in main tip login setup service ad; do
  xvfb-run -a -s "-screen 0 1280x900x24" "$shot" "$mode" "$out/$mode.png"
  echo "saved $out/$mode.png"
done
