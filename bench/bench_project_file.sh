#!/bin/bash
# Opening and saving a project of 200 cuts with 1,000 objects; each should
# take well under half a second.  Then opening a project whose file list holds
# 40,000 paths (some repeated), which should take well under a second too.
#
# Usage: bench_project_file.sh BUILD_DIR [RUNS]   median of RUNS saves and opens
#        bench_project_file.sh BUILD_DIR save|open  one run (for outside timing tools)
# BUILD_DIR is a Release build (no sanitizers) with the bench targets.
set -euo pipefail
build=${1:?build folder}
mode=${2:-5}
prog="$build/bench/bench_project_file"
work="${TMPDIR:-/tmp}/bench_project_file"
[ -x "$prog" ] || { echo "build the bench_project_file target first" >&2; exit 2; }
mkdir -p "$work"
case "$mode" in
  save|open) exec "$prog" "$work" "$mode" ;;
esac
"$prog" "$work" "$mode"
"$prog" "$work" paths 40000
for m in save open; do
  /usr/bin/time -f "$m (whole program, one run): %e s, %M KiB" "$prog" "$work" "$m"
done
