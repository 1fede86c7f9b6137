#!/bin/bash
# Makes the small media clips that the tests decode, from FFmpeg's own test
# sources (no outside material).  Usage: make_testclips.sh OUTDIR [FFMPEG]
set -euo pipefail

out=${1:?output folder}
ffmpeg=${2:-ffmpeg}
mkdir -p "$out"
tmp=$(mktemp -d "$out/.clips.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

ff() { "$ffmpeg" -hide_banner -nostdin -loglevel error -y "$@"; }

size=320x240
# A moving picture with its own sound: testsrc2 and a 440 Hz tone.
pic="testsrc2=size=$size:rate=30:duration=2"
tone="sine=frequency=440:sample_rate=44100:duration=2"

# AVI: MPEG-4 video (a key frame every second) and MP3 sound, 48 kHz mono so
# that the reader has to resample and spread to two channels.
ff -f lavfi -i "$pic" -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=2" \
   -c:v mpeg4 -q:v 4 -g 30 -bf 0 -c:a libmp3lame -b:a 96k -ac 1 "$tmp/avi_mpeg4_mp3.avi"

# ASF: Windows Media Video 8 and Windows Media Audio 2.
ff -f lavfi -i "$pic" -f lavfi -i "$tone" -c:v wmv2 -b:v 800k -g 30 -c:a wmav2 -ac 2 "$tmp/asf_wmv2.wmv"

# MPEG-1 system stream.
ff -f lavfi -i "smptebars=size=$size:rate=30:duration=2" -f lavfi -i "$tone" \
   -c:v mpeg1video -b:v 1000k -g 15 -c:a mp2 -ac 2 -f mpeg "$tmp/mpeg1.mpg"

# Sound that begins half a second after the pictures.
ff -f lavfi -i "$pic" -itsoffset 0.5 -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" \
   -c:v mpeg4 -q:v 4 -g 30 -c:a libmp3lame -ac 2 -f matroska "$tmp/late_audio.mkv"

# Pictures only.
ff -f lavfi -i "testsrc=size=$size:rate=30:duration=2" -c:v mpeg4 -q:v 4 -g 30 -an "$tmp/no_audio.avi"

# Sound only.
ff -f lavfi -i "$tone" -c:a libmp3lame -ac 2 "$tmp/tone.mp3"

# A file whose timestamps start at 5 seconds.
ff -f lavfi -i "$pic" -f lavfi -i "$tone" -c:v mpeg4 -q:v 4 -g 30 -c:a libmp3lame -ac 2 \
   -output_ts_offset 5 -f matroska "$tmp/start_offset.mkv"

# Red over blue, for checks that nothing comes out upside down.
ff -f lavfi -i "color=c=red:size=320x120:rate=30:duration=1,pad=320:240:0:0:blue" \
   -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" \
   -c:v mpeg4 -q:v 2 -c:a libmp3lame -ac 2 "$tmp/red_blue.avi"

# A longer clip of small pictures (10.8 s), for the middle-of-file grab.
ff -f lavfi -i "testsrc=size=160x120:rate=30:duration=10.8" -c:v mpeg4 -q:v 6 -g 60 -an "$tmp/long_small.avi"

mv -f "$tmp"/* "$out"/
