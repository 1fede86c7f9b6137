/*
 * Recognises a picture's format by its leading bytes and sends the bytes to the matching decoder,
 * with checkPictureSize as the shared size test. The BMP wrapper reads the width and height from
 * the header and tests them against the caller's limits before the platform codec allocates
 * anything. It tests the decoded size again afterwards and turns the codec's StreamError into
 * PictureError.
 */
#include "platform/picture_codecs.h"

#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstring>

namespace zib {

namespace {

// Little-endian reads; callers must make sure the bytes exist.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int32_t le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The 18-byte TGA header of a picture the TGA reader knows, or a file that
// ends in the TGA 2.0 footer.
bool looksLikeTga(const uint8_t* d, size_t n)
{
    if (n < 18)
        return false;
    static const char footer[] = "TRUEVISION-XFILE.";  // with its NUL: 18 bytes
    if (n >= 44 && std::memcmp(d + n - 18, footer, 18) == 0)
        return true;
    const int mapType = d[1], type = d[2];
    const int mapLength = le16(d + 5), mapBits = d[7];
    const int width = le16(d + 12), height = le16(d + 14), depth = d[16], descriptor = d[17];
    // Types 9 to 11 are the run-length forms of 1 to 3, so type 10 gives base 2 (true colour).
    const int base = type >= 9 ? type - 8 : type;
    if (type < 1 || type > 11 || base < 1 || base > 3 || width == 0 || height == 0)
        return false;
    if ((descriptor & 0xC0) != 0)  // interleaving, unused since 1989
        return false;
    // Without a colour map the map length must be 0, and a colour-mapped image (base 1) is
    // refused.
    if (mapType == 0) {
        if (mapLength != 0 || base == 1)
            return false;
    } else if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return false;
    } else {
        return false;
    }
    // Allowed depths by kind: base 1 is colour-mapped, base 2 true colour, base 3 grey.
    switch (base) {
    case 1: return depth == 8;
    case 2: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    default: return depth == 8 || depth == 16;
    }
}

}  // namespace

void checkPictureSize(int64_t width, int64_t height, const PictureLimits& limits)
{
    // Short-circuit order matters: the product is only formed once both sides are at most maxSide,
    // so it cannot overflow int64.
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        width * height > limits.maxPixels)
        throw PictureSizeError();
}

PictureFormat detectPictureFormat(const uint8_t* data, size_t size)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t jp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t j2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    if (!data)
        return PictureFormat::Unknown;
    if (size >= 8 && std::memcmp(data, png, 8) == 0)
        return PictureFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureFormat::Jpeg;
    // Either a JP2 signature box or a bare codestream that starts with its SOC and SIZ markers.
    if ((size >= 12 && std::memcmp(data, jp2, 12) == 0) || (size >= 4 && std::memcmp(data, j2k, 4) == 0))
        return PictureFormat::Jpeg2000;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return PictureFormat::Bmp;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return PictureFormat::Gif;
    // Tried last because TGA has no signature and could match bytes of another format.
    if (looksLikeTga(data, size))
        return PictureFormat::Tga;
    return PictureFormat::Unknown;
}

Bitmap32 decodeBmpPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    // The codec checks the headers against the bytes present; the caller's
    // limits may be tighter, so look at the size before it allocates.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        throw PictureError("bitmap header cut short");
    // The size of the info header, at offset 14, tells which layout the width and height fields
    // use.
    const uint32_t headerSize = uint32_t(le32(data + 14));
    int64_t w = 0, h = 0;
    if (headerSize == 12) {  // BITMAPCOREHEADER: 16-bit sizes
        w = le16(data + 18);
        h = le16(data + 20);
    } else {
        w = le32(data + 18);
        h = le32(data + 22);
    }
    // A negative height marks top-down rows, so its magnitude is checked: h = -300 is tested as
    // 300.
    checkPictureSize(w, h < 0 ? -h : h, limits);
    try {
        Bitmap32 b = decodeBmp(data, size);
        // Checked again in case the codec's idea of the size differs from the raw header fields.
        checkPictureSize(b.width(), b.height(), limits);
        return b;
    } catch (const StreamError& e) {
        throw PictureError(std::string("bitmap: ") + e.what());
    }
}

Bitmap32 decodePicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    switch (detectPictureFormat(data, size)) {
    case PictureFormat::Png: return decodePngPicture(data, size, limits);
    case PictureFormat::Jpeg: return decodeJpegPicture(data, size, limits);
    case PictureFormat::Jpeg2000: return decodeJpeg2000Picture(data, size, limits);
    case PictureFormat::Bmp: return decodeBmpPicture(data, size, limits);
    case PictureFormat::Gif: return decodeGifPicture(data, size, limits);
    case PictureFormat::Tga: return decodeTgaPicture(data, size, limits);
    // Falls through to the throw below.
    case PictureFormat::Unknown: break;
    }
    throw PictureError("picture format unknown");
}

}  // namespace zib
