#!/bin/bash
# The object dialogs' preview composition against decoding the same frames
# (a 10 s 640x480 clip, five subtitles, two balloons, a filter object).
#   bench_preview.sh BUILD_DIR [RUNS]   (a Release build, no sanitizers)
# 1. In one process: the CPU of each dialog's composition as a ratio of the
#    CPU of decoding the same frames.
# 2. Whole processes, in turn: decoding once and composing every frame for
#    the filter dialog and for all eight objects, against decoding twice; the
#    median CPU (user + system) of each and their ratio.  A ratio of at most
#    1.0 says the composition costs no more than decoding the same frames.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
prog="$build/bench/bench_preview"
source "$(dirname "${BASH_SOURCE[0]}")/clips.sh"
clip="$bench_clips/bench_preview_640x480.avi"
balloon="$build/content/BALLOON_01.ztxt"
[ -x "$prog" ] || { echo "build the bench_preview target first" >&2; exit 2; }
[ -f "$balloon" ] || { echo "build the zib_content target first" >&2; exit 2; }
make_clip "$clip" \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=10" \
    -c:v mpeg4 -q:v 3 -g 30 -an
export QT_QPA_PLATFORM=offscreen
"$prog" "$clip" "$balloon"

cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for pass in filter all; do
  cpu "$prog" --pass "$pass" "$clip" "$balloon" >/dev/null  # warm both
  cpu "$prog" --pass decode "$clip" "$balloon" >/dev/null
  a=() b=()
  for _ in $(seq "$runs"); do
    a+=("$(cpu "$prog" --pass "$pass" "$clip" "$balloon")")
    b+=("$(cpu "$prog" --pass decode "$clip" "$balloon")")
  done
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  echo "decode + compose ($pass): ${ma}s CPU, decode twice: ${mb}s CPU, ratio $(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.3f", a / b}')"
done
