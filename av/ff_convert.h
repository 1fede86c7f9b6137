// Decoded pictures to BGRA bitmaps and decoded sound to 44.1 kHz stereo s16,
// as the reader and the playback hand them on.  Internal to zibav.
#pragma once

#include "av/ff_internal.h"

#include <vector>

namespace zib::av::ff {

class PictureConverter {
public:
    // The frame as a bitmap of its own size; false when the picture is too
    // large or cannot be converted.
    bool convert(const AVFrame* f, Bitmap32& out);
    void reset() { sws_.reset(); }

private:
    SwsPtr sws_;
    std::vector<uint8_t> scratch_;
};

class SoundConverter {
public:
    SoundConverter() = default;
    ~SoundConverter() { av_channel_layout_uninit(&layout_); }
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    // A resampler for the frame's format, sample rate and channels (the one
    // in use while they stay the same); null when that sound cannot be
    // converted.  *renewed tells whether a new resampler was made.
    SwrContext* fit(const AVFrame* f, bool* renewed = nullptr);
    // The resampler in use, or null.
    SwrContext* get() const { return swr_.get(); }
    // Drops the resampler: nothing it holds comes out, the next frame gets a
    // fresh one.
    void reset()
    {
        swr_.reset();
        format_ = -1;
    }

private:
    SwrPtr swr_;
    int format_ = -1, rate_ = 0;
    AVChannelLayout layout_{};
};

}  // namespace zib::av::ff
