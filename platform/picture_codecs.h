// Decoders of picture files: PNG, JPEG, JPEG 2000 (JP2 files and bare
// codestreams), BMP, GIF and TGA, each into a Bitmap32 (0xAARRGGBB, not
// premultiplied).
//
// Every decoder treats its input as hostile: the picture's size is taken from
// its header and checked against the caller's limits and against the bytes
// present before anything is allocated, and any damage (a header that does
// not add up, data cut short, an unknown variant) throws PictureError.  The
// content library and the editor's picture files share these decoders with
// limits of their own.
#pragma once

#include "platform/bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace zib {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture's size lies outside the caller's limits.
class PictureSizeError : public PictureError {
public:
    PictureSizeError() : PictureError("picture size out of range") {}
};

// The largest picture a caller accepts.
struct PictureLimits {
    int maxSide = 16384;
    int64_t maxPixels = int64_t(1) << 24;
};

// Throws PictureSizeError unless width x height lies within the limits (and
// neither side is 0 or less).
void checkPictureSize(int64_t width, int64_t height, const PictureLimits& limits);

enum class PictureFormat { Unknown, Png, Jpeg, Jpeg2000, Bmp, Gif, Tga };

// Recognised by the leading bytes: the signatures of PNG, JPEG, JP2 files
// and JPEG 2000 codestreams, BMP and GIF.  TGA has no signature; a header
// whose image type, colour map and depth fields form a picture this reader
// knows counts as TGA, so detection tries it last.
PictureFormat detectPictureFormat(const uint8_t* data, size_t size);

// The file's own alpha (tRNS included); opaque when it has none.
Bitmap32 decodePngPicture(const uint8_t* data, size_t size, const PictureLimits& limits);
// Opaque.  Grey pictures come out grey; CMYK and YCCK pictures are converted
// to RGB (Adobe-style inverted values when the file carries an Adobe marker,
// plain ink values otherwise).  Warnings of the decoder (data cut short,
// corrupt entropy data) count as damage.
Bitmap32 decodeJpegPicture(const uint8_t* data, size_t size, const PictureLimits& limits);
// JP2 files and bare codestreams with one to four components (grey, grey and
// alpha, RGB, RGB and alpha; YCC is converted), components of any precision
// scaled to 8 bits, subsampled components stretched to the full size.
Bitmap32 decodeJpeg2000Picture(const uint8_t* data, size_t size, const PictureLimits& limits);
// Any depth the platform's BMP codec reads (see bmp.h).
Bitmap32 decodeBmpPicture(const uint8_t* data, size_t size, const PictureLimits& limits);
// The first image of the file on its logical screen; pixels the image does
// not cover, and its transparent colour, are transparent.
Bitmap32 decodeGifPicture(const uint8_t* data, size_t size, const PictureLimits& limits);
// Colour-mapped, true-colour and grey, plain or run-length encoded, any row
// order.
Bitmap32 decodeTgaPicture(const uint8_t* data, size_t size, const PictureLimits& limits);

// By detectPictureFormat; an unknown format throws PictureError.
Bitmap32 decodePicture(const uint8_t* data, size_t size, const PictureLimits& limits);

}  // namespace zib
