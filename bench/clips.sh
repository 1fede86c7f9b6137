# Sourced by the benchmark scripts: their clips are made once, from ffmpeg's
# test sources, in a folder outside the build folder.
bench_clips="${TMPDIR:-/tmp}/bench_clips"
mkdir -p "$bench_clips"

# make_clip FILE FFMPEG_ARGUMENTS...: FILE made by ffmpeg with those
# arguments, unless it is there already.  It is written under another name
# first, so that a broken run leaves no half clip behind.
make_clip() {
  local out=$1
  shift
  [ -f "$out" ] && return 0
  local part="$out.part.${out##*.}"
  ffmpeg -hide_banner -nostdin -loglevel error -y "$@" "$part"
  mv "$part" "$out"
}
