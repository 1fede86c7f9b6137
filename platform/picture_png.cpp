// PNG through libpng's simplified interface, which keeps libpng's error
// handling (setjmp) inside libpng, away from our C++ frames.
#include "platform/picture_codecs.h"

#include <png.h>

#include <bit>
#include <string>

namespace zib {

static_assert(std::endian::native == std::endian::little, "BGRA bytes are read as 0xAARRGGBB words");

namespace {

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Sizes from the IHDR chunk, checked before libpng allocates anything.
// Deflate cannot shrink data by more than about 1032:1, so a picture whose
// raw rows would need more than that from the bytes present is damaged (or a
// bomb) and is refused up front.
void checkHeader(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (size < 33 || std::string(reinterpret_cast<const char*>(data + 12), 4) != "IHDR")
        throw PictureError("PNG header missing");
    const int64_t w = be32(data + 16), h = be32(data + 20);
    checkPictureSize(w, h, limits);
    const int depth = data[24];
    int channels = 0;
    switch (data[25]) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: throw PictureError("PNG colour type unknown");
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        throw PictureError("PNG bit depth unknown");
    const int64_t rowBytes = (w * channels * depth + 7) / 8 + 1;
    if (rowBytes * h > int64_t(size) * 1100 + 65536)
        throw PictureError("PNG data too short for its size");
}

struct ImageGuard {
    png_image* image;
    ~ImageGuard() { png_image_free(image); }
};

}  // namespace

Bitmap32 decodePngPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (detectPictureFormat(data, size) != PictureFormat::Png)
        throw PictureError("not a PNG picture");
    checkHeader(data, size, limits);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, data, size))
        throw PictureError(std::string("PNG: ") + image.message);
    checkPictureSize(image.width, image.height, limits);
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine; 8-bit
    // output with alpha is not premultiplied.
    image.format = PNG_FORMAT_BGRA;
    Bitmap32 out(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, out.bits(), int32_t(image.width) * 4, nullptr))
        throw PictureError(std::string("PNG: ") + image.message);
    return out;
}

}  // namespace zib
