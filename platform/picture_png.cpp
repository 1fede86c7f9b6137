// PNG through libpng, with the samples as the file holds them: no gamma or
// colour-space conversion; 16-bit samples keep their high byte (v >> 8).
//
// libpng reports errors with longjmp.  The one function that calls setjmp
// (readRows) keeps no object with a destructor of its own, so a jump out of
// libpng skips nothing; everything C++ lives in its caller.
#include "platform/picture_codecs.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

// The input and what went wrong, shared with libpng's callbacks.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[128];
};

void readData(png_structp png, png_bytep out, size_t n)
{
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (n > src->size - src->pos)
        png_error(png, "data cut short");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void onError(png_structp png, png_const_charp message)
{
    auto* src = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// What the caller's picture must be: asked once the size is known.
using SizeFn = Color32* (*)(void* ctx, uint32_t width, uint32_t height);

// Reads the picture as 8-bit BGRA rows into the memory that size() gives
// (rows of width x 4 bytes, top first).  False with src->message set on any
// failure.
bool readRows(Source* src, int maxSide, SizeFn size, void* ctx)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, onError, onWarning);
    if (!png) {
        std::snprintf(src->message, sizeof src->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(src->message, sizeof src->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, src, readData);
    png_set_user_limits(png, uint32_t(maxSide), uint32_t(maxSide));
    png_read_info(png, info);

    const png_byte type = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (trns)
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);  // the high byte: v >> 8
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !trns)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) {
        std::snprintf(src->message, sizeof src->message, "unexpected row layout");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Color32* bits = size(ctx, w, h);
    if (!bits) {
        std::snprintf(src->message, sizeof src->message, "picture too large");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < h; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(bits + size_t(y) * w), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

Bitmap32 decodePngPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (detectPictureFormat(data, size) != PictureFormat::Png)
        throw PictureError("not a PNG picture");
    checkHeader(data, size, limits);

    struct Target {
        const PictureLimits* limits;
        Bitmap32 picture;
        bool tooLarge = false;
    } target{&limits, {}, false};
    const SizeFn sizeFn = [](void* ctx, uint32_t w, uint32_t h) -> Color32* {
        auto* t = static_cast<Target*>(ctx);
        try {
            checkPictureSize(w, h, *t->limits);
            t->picture.setSize(int(w), int(h));
            t->picture.clear(0xFF000000u);
            return t->picture.bits();
        } catch (...) {
            t->tooLarge = true;
            return nullptr;
        }
    };
    Source src{data, size, 0, {}};
    if (!readRows(&src, limits.maxSide, sizeFn, &target)) {
        if (target.tooLarge)
            throw PictureSizeError();
        throw PictureError(std::string("PNG: ") + src.message);
    }
    return std::move(target.picture);
}

}  // namespace zib
