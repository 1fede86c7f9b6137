// Writer of the picture formats that the platform's picture reader knows and
// the content writer does not: GIF and JPEG 2000.  Tests make their fixtures
// with it (PNG, JPEG, TGA and BMP come from the content writer and the
// platform's BMP codec), and the seed tool makes the picture fuzzer's seeds.
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>
#include <vector>

namespace zib::picturewriter {

using Bytes = std::vector<uint8_t>;

struct GifOptions {
    bool interlaced = false;
    // The picture's fully transparent pixels get a palette entry of their own,
    // named in a graphic control extension.
    bool transparency = true;
    // The image lies at (left, top) on a logical screen of this size (0: the
    // picture's own size).
    int left = 0, top = 0;
    int screenWidth = 0, screenHeight = 0;
};
// The picture needs at most 255 distinct opaque colours (256 without
// transparency); alpha is taken as all or nothing.  Codes are LZW-compressed
// with the table reset when it fills.  Throws std::invalid_argument when the
// colours do not fit.
Bytes encodeGif(const Bitmap32& pic, const GifOptions& o = {});

enum class Jpeg2000Kind { Grey, Rgb, Rgba };
enum class Jpeg2000Container { Jp2, Codestream };
// Lossless (reversible wavelet), 8 bits per component: decoding gives the
// picture back exactly.  Grey stores the intensity (61 R + 174 G + 21 B) >> 8.
Bytes encodeJpeg2000(const Bitmap32& pic, Jpeg2000Kind kind = Jpeg2000Kind::Rgb,
                     Jpeg2000Container container = Jpeg2000Container::Jp2);

}  // namespace zib::picturewriter
