#!/bin/bash
# Takes a picture of the updater's window in the middle of an update under
# Xvfb, and one of the whole screen with each message box that names a
# folder or a file in the way (see shot_tidewell.cpp): OUT-BOX.png.  The
# boxes that only a user other than root meets (root's folders are root's
# own) are taken as user 65534 when the script runs as root.
#   tools/screenshot/shot_tidewell.sh BUILD_DIR OUT.png
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:?build folder}
out=${2:?output picture}
shot="$build/tools/screenshot/zib_shot_tidewell"
on_screen 1024x768 "$shot" "$tmp/work" "$out"
for box in long-path journal-folder copy-theirs long-name shared-theirs; do
  on_screen 1024x768 "$shot" "$tmp/$box" "${out%.png}-$box.png" "$box"
done
for box in shared-root lock-unreadable; do
  if [ "$(id -u)" != 0 ]; then
    on_screen 1024x768 "$shot" "$tmp/$box" "${out%.png}-$box.png" "$box"
    continue
  fi
  # The other user's own folders; the screen lets any local client in.
  chmod 711 "$tmp"
  home="$tmp/$box"
  mkdir -m 700 "$home" "$home/run"
  chown -R 65534:65534 "$home"
  xvfb-run -a -s "-screen 0 1024x768x24 -ac" \
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/run" XAUTHORITY=/dev/null \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$shot" "$home/work" "$home/out.png" "$box"
  cp "$home/out.png" "${out%.png}-$box.png"
done
