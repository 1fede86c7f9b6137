// Small pictures and slow reference formulas shared by the effect tests.
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>
#include <vector>

namespace zib::testfx {

// A picture whose pixels are a fixed pseudo-random mix (alpha too), so that
// every channel of every pixel differs from its neighbours.
inline Bitmap32 noisePicture(int w, int h, uint32_t seed = 1, bool randomAlpha = true)
{
    Bitmap32 b(w, h);
    uint32_t s = seed * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            Color32 c = s;
            if (!randomAlpha)
                c |= 0xFF000000u;
            b.setPixel(x, y, c);
        }
    return b;
}

inline Bitmap32 filled(int w, int h, Color32 c) { return Bitmap32(w, h, c); }

}  // namespace zib::testfx
