// Our own TGA reader: colour-mapped (1, 9), true-colour (2, 10) and grey
// (3, 11) pictures, plain or run-length encoded, any row order.
//
// Alpha: a 32-bit pixel's fourth byte is alpha only when the header's
// attribute-bit count (low four bits of the descriptor) says so; files that
// declare 0 attribute bits use that byte for nothing, and their pictures are
// opaque.  A 16-bit pixel's top bit is alpha (0 or 255) likewise only when
// attribute bits are declared.  15- and 24-bit pixels are opaque.
#include "platform/picture_codecs.h"

#include <algorithm>
#include <vector>

namespace zib {

namespace {

// Bounds-checked cursor over the input. Every read goes through need(), which throws PictureError
// when too few bytes remain, so a file that is cut short fails instead of reading past the end.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    size_t left() const { return n_ - pos_; }
    // A negative count is refused as well as one larger than what is left.
    void need(int64_t k) const
    {
        if (k < 0 || uint64_t(k) > left())
            throw PictureError("TGA data cut short");
    }
    uint8_t u8()
    {
        need(1);
        return d_[pos_++];
    }
    uint16_t u16()
    {
        need(2);
        // Low byte first, the order TGA uses for all its 16-bit fields.
        const uint16_t v = uint16_t(d_[pos_] | d_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    const uint8_t* take(int64_t k)
    {
        need(k);
        const uint8_t* p = d_ + pos_;
        pos_ += size_t(k);
        return p;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

// 15- and 16-bit pixels hold 5-5-5 colour with blue in the low bits. expand copies each channel's
// top bits into the low ones, so 31 becomes 255, 16 becomes 132 and 0 stays 0.
Color32 decodeColour(const uint8_t* p, int bits, bool useAlpha)
{
    switch (bits) {
    case 15:
    case 16: {
        const int v = p[0] | p[1] << 8;
        auto expand = [](int c) { return (c << 3) | (c >> 2); };
        const int a = (bits == 16 && useAlpha) ? ((v & 0x8000) ? 255 : 0) : 255;
        return color32(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31), a);
    }
    case 24: return color32(p[2], p[1], p[0]);
    case 32: return color32(p[2], p[1], p[0], useAlpha ? p[3] : 255);
    default: return 0;
    }
}

}  // namespace

Bitmap32 decodeTgaPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    Reader r(data, size);
    const int idLength = r.u8();
    const int mapType = r.u8();
    const int type = r.u8();
    const int mapFirst = r.u16();
    const int mapLength = r.u16();
    const int mapBits = r.u8();
    r.u16();  // x origin
    r.u16();  // y origin
    const int width = r.u16();
    const int height = r.u16();
    const int depth = r.u8();
    const int descriptor = r.u8();
    // Attribute-bit count from the descriptor's low four bits. Any nonzero count turns on alpha
    // for 16- and 32-bit pixels, palette entries included.
    const bool useAlpha = (descriptor & 0x0F) != 0;
    // Descriptor bit 5 means rows are stored top first. Without it the first stored row is the
    // bottom one.
    const bool topDown = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;

    // Types 9 to 11 are the run-length forms of 1 to 3. Type 10 gives base 2, while type 8 gives
    // base 0 and type 12 gives base 4, and both are refused below.
    const bool rle = type >= 9;
    const int base = rle ? type - 8 : type;
    if (base < 1 || base > 3 || mapType > 1)
        throw PictureError("TGA image type unknown");
    // The size is checked before anything is allocated.
    checkPictureSize(width, height, limits);
    r.take(idLength);

    std::vector<Color32> palette;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            throw PictureError("TGA colour map entry size unknown");
        const int entryBytes = (mapBits + 7) / 8;
        // The colour map is consumed whatever the image type, so the cursor lands on the pixel
        // data. Only colour-mapped pictures (base 1) build a palette from it.
        const uint8_t* map = r.take(int64_t(mapLength) * entryBytes);
        if (base == 1) {
            palette.resize(size_t(mapLength));
            for (int i = 0; i < mapLength; ++i)
                palette[size_t(i)] = decodeColour(map + i * entryBytes, mapBits, useAlpha);
        }
    }

    int pixelBytes = 0;
    switch (base) {
    case 1:
        if (mapType != 1 || depth != 8)
            throw PictureError("TGA colour-mapped picture malformed");
        pixelBytes = 1;
        break;
    case 2:
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
            throw PictureError("TGA pixel depth unknown");
        pixelBytes = (depth + 7) / 8;
        break;
    case 3:
        if (depth != 8 && depth != 16)
            throw PictureError("TGA grey depth unknown");
        pixelBytes = depth / 8;
        break;
    }

    auto toColour = [&](const uint8_t* p) -> Color32 {
        switch (base) {
        case 1: {
            // Stored indices are offset by the map's first entry. With mapFirst 16, a pixel byte
            // of 20 selects palette[4]. An index outside the map throws rather than picking a
            // colour.
            const int index = p[0] - mapFirst;
            if (index < 0 || index >= int(palette.size()))
                throw PictureError("TGA colour index outside the map");
            return palette[size_t(index)];
        }
        case 2: return decodeColour(p, depth, useAlpha);
        default:  // grey, with an alpha byte at 16 bits
            return color32(p[0], p[0], p[0], depth == 16 && useAlpha ? p[1] : 255);
        }
    };

    // For 1000 pixels of 24 bits, the run-length bound below is 8 packets of 4 bytes (32 bytes).
    // Unpacked, the bound is 3000 bytes.
    const int64_t count = int64_t(width) * height;
    // Enough bytes for the pixels before the picture is allocated: every
    // run-length packet holds at most 128 pixels.
    if (rle)
        r.need(((count + 127) / 128) * (1 + pixelBytes));
    else
        r.need(count * pixelBytes);

    std::vector<Color32> pixels(size_t(count), 0);
    if (!rle) {
        const uint8_t* p = r.take(count * pixelBytes);
        for (int64_t i = 0; i < count; ++i)
            pixels[size_t(i)] = toColour(p + i * pixelBytes);
    } else {
        int64_t i = 0;
        while (i < count) {
            const int header = r.u8();
            // Each packet covers 1 to 128 pixels. A header of 0x85 means a repeated run of 6.
            const int64_t run = (header & 0x7F) + 1;
            // A packet that runs past the last pixel is an error rather than being cut short.
            if (i + run > count)
                throw PictureError("TGA run passes the end of the picture");
            // With the high bit set, one pixel value is repeated over the run. Otherwise the run's
            // pixels follow one by one.
            if (header & 0x80) {
                const Color32 c = toColour(r.take(pixelBytes));
                for (int64_t k = 0; k < run; ++k)
                    pixels[size_t(i++)] = c;
            } else {
                const uint8_t* p = r.take(run * pixelBytes);
                for (int64_t k = 0; k < run; ++k)
                    pixels[size_t(i++)] = toColour(p + k * pixelBytes);
            }
        }
    }

    // pixels holds the rows in file order. They are placed bottom-up unless the descriptor says
    // top first, and mirrored when bit 4 marks right-to-left storage.
    Bitmap32 out(width, height);
    for (int y = 0; y < height; ++y) {
        const Color32* src = pixels.data() + size_t(y) * size_t(width);
        Color32* dst = out.scanLine(topDown ? y : height - 1 - y);
        if (rightToLeft) {
            for (int x = 0; x < width; ++x)
                dst[width - 1 - x] = src[x];
        } else {
            std::copy_n(src, width, dst);
        }
    }
    return out;
}

}  // namespace zib
