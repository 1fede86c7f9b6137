// Picture decoders behind the content library (the platform's, with the
// content caps), and the limits that every piece of outside data is checked
// against before memory is allocated.
//
// Content files come from downloads, so every decoder treats its input as
// hostile: sizes are checked against the bytes present and against the caps
// below, and any damage throws ContentError (or StreamError from the checked
// streams).  The exported functions turn every exception into a failure
// result.
#pragma once

#include "platform/bitmap32.h"
#include "platform/picture_codecs.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace zib::content {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Content pictures are icons, balloons, borders and frame sources a few
// hundred pixels across; these caps leave ample room and keep a damaged
// header from asking for gigabytes.
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(1) << 24;       // 64 MiB of 32-bit pixels
constexpr int64_t kMaxFileBytes = int64_t(64) << 20;  // a whole content file

// Throws ContentError unless width x height is a picture size we accept.
void checkPictureSize(int64_t width, int64_t height);

// The formats that content bodies embed.
enum class PictureFormat { Unknown, Jpeg, Bmp, Png };
// Recognised by the leading bytes; other picture formats count as unknown.
PictureFormat detectFormat(const uint8_t* data, size_t size);

// Each returns a picture with alpha (0xAARRGGBB, not premultiplied) or throws.
// PNG: the file's own alpha (tRNS included); opaque when it has none.
Bitmap32 decodePng(const uint8_t* data, size_t size);
// JPEG: opaque.  Grey pictures come out grey; CMYK and YCCK pictures are
// converted to RGB (Adobe-style inverted values when the file carries an
// Adobe marker, plain ink values otherwise).  Warnings of the decoder (data
// cut short, corrupt entropy data) count as damage.
Bitmap32 decodeJpeg(const uint8_t* data, size_t size);
// TGA: colour-mapped, true-colour and grey, plain or run-length encoded.
Bitmap32 decodeTga(const uint8_t* data, size_t size);
// BMP through the platform codec, with the content caps applied.
Bitmap32 decodeBmpPicture(const uint8_t* data, size_t size);

}  // namespace zib::content
