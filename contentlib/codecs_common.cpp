#include "contentlib/content_codecs.h"

#include "platform/bmp.h"

#include <cstring>

namespace zib::content {

void checkPictureSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        width * height > kMaxPixels)
        throw ContentError("picture size out of range");
}

PictureFormat detectFormat(const uint8_t* data, size_t size)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, png, 8) == 0)
        return PictureFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureFormat::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

Bitmap32 decodeBmpPicture(const uint8_t* data, size_t size)
{
    // The platform codec checks the headers against the bytes present; the
    // content caps are tighter, so look at the size before it allocates.
    if (size < 26)
        throw ContentError("bitmap header cut short");
    auto le32 = [data](size_t o) {
        return int32_t(uint32_t(data[o]) | uint32_t(data[o + 1]) << 8 | uint32_t(data[o + 2]) << 16 |
                       uint32_t(data[o + 3]) << 24);
    };
    const uint32_t headerSize = uint32_t(le32(14));
    int64_t w = 0, h = 0;
    if (headerSize == 12) {  // BITMAPCOREHEADER: 16-bit sizes
        w = int64_t(data[18]) | int64_t(data[19]) << 8;
        h = int64_t(data[20]) | int64_t(data[21]) << 8;
    } else {
        w = le32(18);
        h = le32(22);
    }
    checkPictureSize(w, h < 0 ? -h : h);
    Bitmap32 b = decodeBmp(data, size);
    checkPictureSize(b.width(), b.height());
    return b;
}

}  // namespace zib::content
