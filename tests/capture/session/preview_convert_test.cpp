// The preview's conversion of camera pictures: every row lands where it
// belongs, the short last band of rows included, in each packed 4:2:2
// order and in a planar format.
#include "capture/session/preview_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace zib::capture {
namespace {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// A picture whose brightness and colour change from row to row and along
// each row, so that a row out of place shows.
Frame pattern(AVPixelFormat fmt, int w, int h)
{
    Frame yuv(av_frame_alloc());
    yuv->format = AV_PIX_FMT_YUV444P;
    yuv->width = w;
    yuv->height = h;
    EXPECT_EQ(av_frame_get_buffer(yuv.get(), 0), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            yuv->data[0][y * yuv->linesize[0] + x] = uint8_t(16 + (y * 7 + x / 8) % 220);
            yuv->data[1][y * yuv->linesize[1] + x] = uint8_t(40 + (y * 13) % 170);
            yuv->data[2][y * yuv->linesize[2] + x] = uint8_t(200 - (y * 5 + x / 16) % 160);
        }
    Frame out(av_frame_alloc());
    out->format = fmt;
    out->width = w;
    out->height = h;
    EXPECT_EQ(av_frame_get_buffer(out.get(), 0), 0);
    SwsContext* c = sws_getContext(w, h, AV_PIX_FMT_YUV444P, w, h, fmt, SWS_POINT, nullptr, nullptr, nullptr);
    sws_scale(c, yuv->data, yuv->linesize, 0, h, out->data, out->linesize);
    sws_freeContext(c);
    return out;
}

// The same picture in one step, as the yardstick.
QImage oneStep(const AVFrame* f)
{
    QImage img(f->width, f->height, QImage::Format_RGB32);
    SwsContext* c = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                   AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(c, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(c);
    return img;
}

TEST(PreviewConvert, EveryRowLandsInItsPlace)
{
    PreviewConverter converter;
    // 250 rows: fifteen whole bands and a short one; then a second size
    // through the same converter.
    for (const auto fmt : {AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422, AV_PIX_FMT_YVYU422, AV_PIX_FMT_YUV420P})
        for (const auto& [w, h] : {std::pair{320, 250}, std::pair{640, 480}}) {
            SCOPED_TRACE(std::to_string(int(fmt)) + " " + std::to_string(w) + "x" + std::to_string(h));
            const Frame f = pattern(fmt, w, h);
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(Qt::black);
            ASSERT_TRUE(converter.convert(f.get(), img));
            const QImage want = oneStep(f.get());
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb a = img.pixel(x, y), b = want.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(worst, 3);
        }
}

TEST(PreviewConvert, AnImageOfAnotherSizeIsRefused)
{
    PreviewConverter converter;
    const Frame f = pattern(AV_PIX_FMT_YUYV422, 64, 48);
    QImage small(64, 46, QImage::Format_RGB32);
    EXPECT_FALSE(converter.convert(f.get(), small));
    QImage wrongFormat(64, 48, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(converter.convert(f.get(), wrongFormat));
    EXPECT_FALSE(converter.convert(nullptr, small));
}

}  // namespace
}  // namespace zib::capture
