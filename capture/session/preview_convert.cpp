/*
 * Converts each device frame into a caller-supplied RGB32 QImage of the same size. It keeps its
 * swscale contexts between calls, so a steady run of same-format frames reuses them. Packed 4:2:2
 * frames go in two steps through a small planar band, 16 rows at a time; every other format goes
 * through one whole-picture context. False means the image did not match or a context or buffer
 * could not be made.
 */
#include "capture/session/preview_convert.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace zib::capture {

namespace {
constexpr int kBandRows = 16;
}  // namespace

PreviewConverter::~PreviewConverter()
{
    sws_freeContext(whole_);
    for (int i = 0; i < 2; ++i) {
        sws_freeContext(unpack_[i]);
        sws_freeContext(toRgb_[i]);
    }
    av_frame_free(&band_);
}

bool PreviewConverter::convert(const AVFrame* f, QImage& img)
{
    // The image is written in place, so its size and format must match exactly; nothing is scaled.
    if (!f || f->width <= 0 || f->height <= 0 || img.width() != f->width || img.height() != f->height ||
        img.format() != QImage::Format_RGB32)
        return false;
    const AVPixelFormat fmt = AVPixelFormat(f->format);
    if (fmt == AV_PIX_FMT_YUYV422 || fmt == AV_PIX_FMT_UYVY422 || fmt == AV_PIX_FMT_YVYU422)
        return convertPacked422(f, img);
    whole_ = sws_getCachedContext(whole_, f->width, f->height, fmt, f->width, f->height, AV_PIX_FMT_RGB32,
                                  SWS_POINT, nullptr, nullptr, nullptr);
    if (!whole_)
        return false;
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(whole_, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
}

bool PreviewConverter::convertPacked422(const AVFrame* f, QImage& img)
{
    const AVPixelFormat fmt = AVPixelFormat(f->format);
    const int w = f->width, h = f->height;
    // The band frame depends only on the width, so it is rebuilt only when the width changes.
    if (!band_ || band_->width != w) {
        av_frame_free(&band_);
        band_ = av_frame_alloc();
        if (!band_)
            return false;
        band_->format = AV_PIX_FMT_YUV422P;
        band_->width = w;
        band_->height = kBandRows;
        if (av_frame_get_buffer(band_, 0) < 0) {
            av_frame_free(&band_);
            return false;
        }
    }
    const int rgbStride = int(img.bytesPerLine());
    for (int y = 0; y < h; y += kBandRows) {
        const int rows = std::min(kBandRows, h - y);
        // 4:2:2 has a chroma sample on every row: each band converts on its own.
        const int k = rows == kBandRows ? 0 : 1;
        unpack_[k] = sws_getCachedContext(unpack_[k], w, rows, fmt, w, rows, AV_PIX_FMT_YUV422P, SWS_POINT,
                                          nullptr, nullptr, nullptr);
        toRgb_[k] = sws_getCachedContext(toRgb_[k], w, rows, AV_PIX_FMT_YUV422P, w, rows, AV_PIX_FMT_RGB32,
                                         SWS_POINT, nullptr, nullptr, nullptr);
        if (!unpack_[k] || !toRgb_[k])
            return false;
        // Packed input has one plane, so only its row pointer is moved to the band's first row.
        const uint8_t* src[4] = {f->data[0] + ptrdiff_t(y) * f->linesize[0], nullptr, nullptr, nullptr};
        sws_scale(unpack_[k], src, f->linesize, 0, rows, band_->data, band_->linesize);
        uint8_t* dst[4] = {img.bits() + ptrdiff_t(y) * rgbStride, nullptr, nullptr, nullptr};
        const int dstStride[4] = {rgbStride, 0, 0, 0};
        sws_scale(toRgb_[k], band_->data, band_->linesize, 0, rows, dst, dstStride);
    }
    return true;
}

}  // namespace zib::capture
