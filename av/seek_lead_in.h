// Where a decode that must start at a given time seeks to.
//
// In MPEG program and transport streams a picture's time is worked out by
// the demuxer from the packet headers it has read so far.  Read from the
// start every picture gets its right time; right after a seek the demuxer
// may start inside a packet and give the following pictures the times of
// their neighbours, until the next packet header with a timestamp (the
// format puts one at least every 0.7 s).  A decode that starts that far
// before its target finds the times settled when it gets there, so the
// frame it calls the target's is the one a decode from the file's start
// calls so.  Every reader of the suite (production, thumbnails, playback)
// seeks this way, so a range marked in the player is the range produced.
#pragma once

#include <cstdint>

struct AVFormatContext;

namespace zib::av {

// How far before its target a seek in this file must land (media time).
int64_t seekLeadIn(const AVFormatContext* fmt);

}  // namespace zib::av
