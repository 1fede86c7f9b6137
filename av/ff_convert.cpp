#include "av/ff_convert.h"

#include <cstring>

namespace zib::av::ff {

namespace {

constexpr size_t kRowSlack = 256;  // room for swscale's writes past a row's end

}  // namespace

bool PictureConverter::convert(const AVFrame* f, Bitmap32& out)
{
    const int w = f->width, h = f->height;
    if (!sourcePictureAllowed(w, h) || !Bitmap32::sizeAllowed(w, h) || f->format < 0)
        return false;
    if (out.width() != w || out.height() != h)
        out.setSize(w, h);
    SwsContext* s = sws_getCachedContext(sws_.release(), w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGRA,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws_.reset(s);
    if (!s)
        return false;
    const int dstStride[4] = {w * 4, 0, 0, 0};
    if (w % 16 == 0) {
        // Whole vectors per row: nothing is written past a row's end.
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.bits()), nullptr, nullptr, nullptr};
        return sws_scale(s, f->data, f->linesize, 0, h, dst, dstStride) == h;
    }
    // swscale's vector code may write a few pixels past the end of a row; in
    // the middle of the picture the next row overwrites them, after the last
    // row they would land outside the bitmap.  So the conversion goes to a
    // buffer with room after its end and is then copied in one piece.
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (scratch_.size() < bytes + kRowSlack)
        scratch_.assign(bytes + kRowSlack, 0);
    uint8_t* dst[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    if (sws_scale(s, f->data, f->linesize, 0, h, dst, dstStride) != h)
        return false;
    std::memcpy(out.bits(), scratch_.data(), bytes);
    return true;
}

SwrContext* SoundConverter::fit(const AVFrame* f, bool* renewed)
{
    if (renewed)
        *renewed = false;
    if (swr_ && format_ == f->format && rate_ == f->sample_rate &&
        av_channel_layout_compare(&layout_, &f->ch_layout) == 0)
        return swr_.get();
    swr_.reset();
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, kChannels);
    AVChannelLayout inLayout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&inLayout, &f->ch_layout) < 0)
        av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
    SwrContext* raw = nullptr;
    const int err = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, kSampleRate, &inLayout,
                                        AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
    const bool mono = inLayout.nb_channels == 1;
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    SwrPtr swr(raw);
    if (err < 0 || !raw)
        return nullptr;
    // One channel is heard on both sides at its own level, as a stereo file
    // with the same sound on both channels would be (swresample's own mix
    // takes it for a centre channel and puts it 3 dB lower on each side).
    const double toBothSides[kChannels] = {1.0, 1.0};
    if ((mono && swr_set_matrix(raw, toBothSides, 1) < 0) || swr_init(raw) < 0)
        return nullptr;
    swr_ = std::move(swr);
    format_ = f->format;
    rate_ = f->sample_rate;
    av_channel_layout_uninit(&layout_);
    av_channel_layout_copy(&layout_, &f->ch_layout);
    if (renewed)
        *renewed = true;
    return swr_.get();
}

}  // namespace zib::av::ff
