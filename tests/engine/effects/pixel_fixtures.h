// Small pictures and pixel checks shared by the effect tests.
#pragma once

#include "platform/bitmap32.h"

#include <gtest/gtest.h>

#include <vector>

namespace zib::testing {

// Every channel of every pixel differs from its neighbours; no pixel is
// opaque, so written pixels (opaque) are easy to tell from kept ones.
inline Bitmap32 pattern(int w, int h)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, color32((x * 53 + y * 97 + 11) & 255, (x * 151 + y * 29 + 200) & 255,
                                     (x * x * 19 + y * 61 + 7) & 255, 0x80 + x + y));
    return b;
}

// A w x h picture from its pixels, row by row.
inline Bitmap32 fromTable(int w, int h, const std::vector<Color32>& px)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, px[size_t(y * w + x)]);
    return b;
}

inline void expectPixels(const Bitmap32& got, const Bitmap32& want)
{
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            EXPECT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at (" << x << ", " << y << ")";
}

}  // namespace zib::testing
