// The streams that the reader and the playback decode from one opened file:
// the picture stream (never cover art) and a sound stream with their
// decoders, the common time origin, the frame length and the file's length;
// and the seek both of them make.  Internal to zibav.
#pragma once

#include "av/ff_internal.h"

namespace zib::av::ff {

// The best video stream that is a real picture stream (the cover art of a
// music file does not count); -1 when there is none.
int pictureStream(AVFormatContext* fmt);

// What the decoders are for; it sets how a picture decoder works.
enum class DecoderUse {
    Production,  // two threads; no picture larger than the encoder takes
    Playback,    // one thread up to 1024 x 768 (at playing pace), every processor above
    CatchUp,     // every processor: the pictures before an exact seek's target
};

class DecodedStreams {
protected:
    // Opens the decoders of fmt_'s picture stream and sound stream; every
    // other stream is discarded.  False when neither can be decoded.
    bool openStreams(DecoderUse use);
    // Places the demuxer at media time `ticks` (a key frame at or before it
    // where the format allows) and empties the decoders; false when the
    // demuxer could not seek.
    bool seekStreams(int64_t ticks);
    // Closes the decoders and the file: back to the state before opening.
    void closeStreams();
    // A second decoder of the picture stream that decodes with every
    // processor, for the way from a key frame to an exact seek's target;
    // opened when first asked for.  Null when the picture decoder already
    // uses every processor, or when it cannot be opened.
    AVCodecContext* catchUpDecoder();
    // The length of the opened file in media time (0 when it cannot be
    // found), and where the last packets of its picture and sound streams
    // end (0 when no timestamp is found).  Both leave the demuxer at the
    // start.
    int64_t findLength();
    int64_t endOfLastPackets();

    MediaInput fmt_;
    int vIdx_ = -1, aIdx_ = -1;
    CodecPtr vDec_, aDec_;
    CodecPtr vCatchUp_;
    bool catchUpTried_ = false;
    AVRational vTb_{0, 1}, aTb_{0, 1};
    int64_t vOrigin_ = 0, aOrigin_ = 0;  // the media time origin in each stream's time base
    int64_t originUs_ = 0;               // ... in AV_TIME_BASE units
    int64_t frameTicks_ = kTicksPerSecond / kFramesPerSecond;
    int64_t duration_ = 0;
};

}  // namespace zib::av::ff
