// The encoders' colour conversion: BT.601 video levels, 2 x 2 chroma means,
// both row orders, odd sizes, and agreement with swscale.
#include "av/bgra_to_yuv.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zib::av {
namespace {

struct Planes {
    Planes(int w, int h)
        : w(w), h(h), cw((w + 1) / 2), ch((h + 1) / 2), y(size_t(w * h), 0xEE), u(size_t(cw * ch), 0xEE),
          v(size_t(cw * ch), 0xEE)
    {
    }
    YuvPlanes planes() { return {y.data(), u.data(), v.data(), w, cw, cw}; }
    int w, h, cw, ch;
    std::vector<uint8_t> y, u, v;
};

Planes convert(const Bitmap32& b, bool bottomUp = false)
{
    Planes p(b.width(), b.height());
    if (bottomUp) {
        Bitmap32 flipped(b.width(), b.height());
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                flipped.setPixel(x, b.height() - 1 - y, b.pixel(x, y));
        convertBgraToYuv420(flipped.scanLine(b.height() - 1), b.width(), b.height(), -ptrdiff_t(b.width()),
                            p.planes());
    } else {
        convertBgraToYuv420(b.bits(), b.width(), b.height(), b.width(), p.planes());
    }
    return p;
}

// The textbook values of BT.601 with video levels.
TEST(BgraToYuv, PlainColours)
{
    struct Case {
        Color32 c;
        int y, u, v;
    } cases[] = {
        {color32(0, 0, 0), 16, 128, 128},      {color32(255, 255, 255), 235, 128, 128},
        {color32(255, 0, 0), 81, 90, 240},     {color32(0, 255, 0), 145, 54, 34},
        {color32(0, 0, 255), 41, 240, 110},    {color32(128, 128, 128), 126, 128, 128},
        {color32(255, 255, 0, 0), 210, 16, 146},  // alpha does not count
    };
    for (const Case& c : cases) {
        const Planes p = convert(Bitmap32(4, 2, c.c));
        for (uint8_t y : p.y)
            EXPECT_EQ(y, c.y) << std::hex << c.c;
        for (size_t i = 0; i < p.u.size(); ++i) {
            EXPECT_EQ(p.u[i], c.u) << std::hex << c.c;
            EXPECT_EQ(p.v[i], c.v) << std::hex << c.c;
        }
    }
}

// Each chroma sample is the mean of its 2 x 2 block; an odd last column or
// row counts its pixels twice.
TEST(BgraToYuv, ChromaIsTheMeanOfItsBlock)
{
    Bitmap32 b(3, 3, color32(0, 0, 0));
    b.setPixel(1, 0, color32(255, 255, 255));  // one white pixel in the first block
    b.setPixel(2, 2, color32(0, 0, 255));      // the corner: a block of one pixel
    const Planes p = convert(b);
    const Planes white = convert(Bitmap32(2, 2, color32(255, 255, 255)));
    EXPECT_EQ(p.y[1], white.y[0]);
    // A quarter white: grey chroma stays 128.
    EXPECT_EQ(p.u[0], 128);
    EXPECT_EQ(p.v[0], 128);
    // The corner block is the blue pixel alone.
    EXPECT_EQ(p.u[3], 240);
    EXPECT_EQ(p.v[3], 110);
    // Right column of the first row: black twice over.
    EXPECT_EQ(p.u[1], 128);
}

TEST(BgraToYuv, BothRowOrdersGiveTheSamePlanes)
{
    for (auto [w, h] : {std::pair{64, 48}, std::pair{17, 9}, std::pair{2, 1}, std::pair{1, 1}}) {
        Bitmap32 b(w, h);
        std::srand(unsigned(w * 31 + h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.setPixel(x, y, 0xFF000000u | uint32_t(std::rand() & 0xFFFFFF));
        const Planes up = convert(b), down = convert(b, true);
        EXPECT_EQ(up.y, down.y) << w << "x" << h;
        EXPECT_EQ(up.u, down.u) << w << "x" << h;
        EXPECT_EQ(up.v, down.v) << w << "x" << h;
    }
}

// Against swscale: luma within one level everywhere; chroma, which
// swscale filters differently, alike where the picture is flat.
TEST(BgraToYuv, AgreesWithSwscale)
{
    const int w = 320, h = 240;
    Bitmap32 b(w, h);
    std::srand(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool noisy = (x / 32 + y / 32) % 2 == 1;
            const int r = noisy ? std::rand() & 255 : x * 255 / w, g = noisy ? std::rand() & 255 : y * 255 / h;
            b.setPixel(x, y, color32(r, g, (x / 64) * 60));
        }
    const Planes ours = convert(b);
    SwsContext* s = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                   nullptr);
    ASSERT_TRUE(s);
    Planes theirs(w, h);
    const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(b.bits()), nullptr, nullptr, nullptr};
    const int srcStride[4] = {w * 4, 0, 0, 0};
    uint8_t* dst[4] = {theirs.y.data(), theirs.u.data(), theirs.v.data(), nullptr};
    const int dstStride[4] = {w, w / 2, w / 2, 0};
    sws_scale(s, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(s);
    for (size_t i = 0; i < ours.y.size(); ++i)
        ASSERT_LE(std::abs(int(ours.y[i]) - int(theirs.y[i])), 1) << i;
    // Chroma in the smooth squares, away from their edges.
    for (int cy = 2; cy < h / 2 - 2; ++cy)
        for (int cx = 2; cx < w / 2 - 2; ++cx) {
            const int x = cx * 2, y = cy * 2;
            if ((x / 32 + y / 32) % 2 == 1 || x % 32 < 6 || x % 32 > 25 || y % 32 < 6 || y % 32 > 25 ||
                x % 64 < 6 || x % 64 > 57)
                continue;
            const size_t i = size_t(cy * (w / 2) + cx);
            ASSERT_LE(std::abs(int(ours.u[i]) - int(theirs.u[i])), 1) << cx << "," << cy;
            ASSERT_LE(std::abs(int(ours.v[i]) - int(theirs.v[i])), 1) << cx << "," << cy;
        }
}

}  // namespace
}  // namespace zib::av
