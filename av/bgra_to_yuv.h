// 32-bit pictures to the encoders' 4:2:0 planes.
//
// ITU-R BT.601 with video levels (Y 16..235, Cb and Cr 16..240), as every
// output format expects; each chroma sample is the mean of its 2 x 2 block of
// pixels.  Integer arithmetic with 16 fraction bits, rounded to nearest:
//   Y  = 16  + ( 65.481 R + 128.553 G + 24.966 B) / 255
//   Cb = 128 + (-37.797 R -  74.203 G + 112.0  B) / 255
//   Cr = 128 + (112.0   R -  93.786 G - 18.214 B) / 255
// Alpha is ignored.  The loops are written for the compiler's vectoriser
// and built for several instruction sets, chosen when the program starts.
#pragma once

#include "platform/bitmap32.h"

#include <cstddef>
#include <cstdint>

namespace zib::av {

struct YuvPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride, uStride, vStride;  // bytes from one row to the next
};

// Converts width x height pixels (rows `stride` pixels apart; a negative
// stride walks the rows upwards, for a picture stored bottom-up) into the
// planes, which must hold width x height luma and ceil(width / 2) x
// ceil(height / 2) chroma samples.  Reads exactly the pixels given.
void convertBgraToYuv420(const Color32* pixels, int width, int height, ptrdiff_t stride, const YuvPlanes& out);

}  // namespace zib::av
