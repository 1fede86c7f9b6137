/*
 * Binds the platform's picture decoders and size check to the content caps kMaxSide and
 * kMaxPixels. Each one rethrows any PictureError as a ContentError carrying the same message, so
 * callers of the content library catch a single exception type.
 */
#include "contentlib/content_codecs.h"

namespace zib::content {

namespace {

constexpr PictureLimits kContentLimits{kMaxSide, kMaxPixels};

// The platform's decoder with the content caps; its failures become ours.
template <class Decoder>
Bitmap32 decodeWith(Decoder decoder, const uint8_t* data, size_t size)
{
    try {
        // Exceptions other than PictureError pass through unchanged.
        return decoder(data, size, kContentLimits);
    } catch (const PictureError& e) {
        throw ContentError(e.what());
    }
}

}  // namespace

void checkPictureSize(int64_t width, int64_t height)
{
    try {
        zib::checkPictureSize(width, height, kContentLimits);
    } catch (const PictureError& e) {
        throw ContentError(e.what());
    }
}

PictureFormat detectFormat(const uint8_t* data, size_t size)
{
    switch (detectPictureFormat(data, size)) {
    case zib::PictureFormat::Png: return PictureFormat::Png;
    case zib::PictureFormat::Jpeg: return PictureFormat::Jpeg;
    case zib::PictureFormat::Bmp: return PictureFormat::Bmp;
    // Any other format the platform recognises maps to Unknown, as does an unrecognised one.
    default: return PictureFormat::Unknown;
    }
}

Bitmap32 decodePng(const uint8_t* data, size_t size) { return decodeWith(decodePngPicture, data, size); }
Bitmap32 decodeJpeg(const uint8_t* data, size_t size) { return decodeWith(decodeJpegPicture, data, size); }
Bitmap32 decodeTga(const uint8_t* data, size_t size) { return decodeWith(decodeTgaPicture, data, size); }
Bitmap32 decodeBmpPicture(const uint8_t* data, size_t size)
{
    return decodeWith(zib::decodeBmpPicture, data, size);
}

}  // namespace zib::content
