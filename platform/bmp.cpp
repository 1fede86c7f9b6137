/*
 * Reads BMP images into Bitmap32 pictures and writes Bitmap32 pictures as BMP images. readBmp
 * walks a stream through the file header, the info header (the 12-byte core form or 40 to 124
 * bytes), optional colour masks, the colour table and the pixel offset, checking each count
 * against the bytes left. It then decodes 1, 4, 8, 16, 24 or 32-bit rows into top-down 0xAARRGGBB
 * pixels. On request it also keeps the bytes around the rows (and the rows themselves only when
 * re-encoding would not reproduce them), with the size and a pixel hash, so writeBitmapStream can
 * write an unchanged picture back byte for byte. Any other picture is written fresh by encode,
 * with a 40-byte header and 24 or 32 bits a pixel.
 */
#include "platform/bmp.h"

#include "platform/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

namespace zib {

namespace {

// Compression codes from the info header: uncompressed, colour masks, and colour masks with an
// alpha mask; any other code is refused.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
// encode writes exactly these two headers and no colour table, so its rows always start at byte
// 54.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

// Little-endian readers; the caller must already know the bytes at p exist.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// Every malformed image ends here as a StreamError, which holds() catches to answer false.
[[noreturn]] void fail(const char* what) { throw StreamError(std::string("bitmap: ") + what); }

// One colour channel described by a bit mask: the value is shifted down and
// scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // shift is the lowest set bit and max the mask shifted down: mask 0x7C00 gives shift 10 and
    // max 31.
    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Scales the field to 0..255, rounded: with max 31 a field of 16 gives (4080 + 15) / 31 = 132.
    // Without a mask it returns none (0 for colours, 255 for alpha). The 64-bit product keeps a
    // full 32-bit mask from overflowing.
    int value(uint32_t px, int none) const
    {
        if (!mask)
            return none;
        const uint64_t v = (px & mask) >> shift;
        return int((v * 255 + max / 2) / max);
    }
};

// Record: an image inside a larger stream, whose sizeImage may reserve bytes past the rows that
// must be skipped; File: a standalone image, where sizeImage is ignored.
enum class Mode { Record, File };

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // absolute value
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
    bool hasAlphaMask = false;
    std::vector<Color32> palette;
};

// Writes the pixel rows of bmp with 24 or 32 bits a pixel, bottom-up, each
// handed to put(data, bytes) as it is made.
template <class Put>
void encodeRows(const Bitmap32& bmp, int bits, Put&& put)
{
    const int w = bmp.empty() ? 0 : bmp.width();
    const int h = bmp.empty() ? 0 : bmp.height();
    // Rows are padded to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
    // bytes, 9 of pixels and 3 of padding.
    const uint32_t rowSize = uint32_t(((int64_t(w) * bits + 31) / 32) * 4);
    // A pixel in memory is blue, green, red, alpha on a little-endian
    // machine: a 32-bit row is the pixels as they are.
    const bool asIs = bits == 32 && std::endian::native == std::endian::little;
    // Only the first w * bits / 8 bytes are overwritten per row, so the padding stays zero.
    std::vector<uint8_t> v(rowSize, 0);
    for (int y = h - 1; y >= 0; --y) {
        const Color32* row = bmp.scanLine(y);
        if (asIs) {
            // In this case rowSize equals w * 4 with no padding, so the scanline is handed over
            // without a copy.
            put(row, rowSize);
            continue;
        }
        uint8_t* out = v.data();
        for (int x = 0; x < w; ++x) {
            const Color32 c = row[x];
            *out++ = uint8_t(blueOf(c));
            *out++ = uint8_t(greenOf(c));
            *out++ = uint8_t(redOf(c));
            if (bits == 32)
                *out++ = uint8_t(alphaOf(c));
        }
        put(v.data(), rowSize);
    }
}

// A hash of the raw pixel bytes, 0 for an empty picture; holds() uses it together with the size to
// recognise the picture that was read.
size_t fingerprintOf(const Bitmap32& bmp)
{
    if (bmp.empty())
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(bmp.bits());
    return std::hash<std::string_view>{}(
        std::string_view(bytes, size_t(bmp.width()) * size_t(bmp.height()) * sizeof(Color32)));
}

// Reads a whole BMP image at the stream position.  Every count taken from
// the headers is checked against the bytes left before it is used.  stored,
// when given, receives what the image holds besides the picture.
Bitmap32 readBmp(Stream& s, Mode mode, bool* allAlphaZero, int* bitsOut = nullptr,
                 StoredBitmapImage* stored = nullptr)
{
    // Cleared first, so a read that throws leaves it empty rather than describing an earlier
    // image.
    if (stored)
        *stored = {};
    // Offsets such as offBits count from the start of the image, not of the stream.
    const int64_t start = s.position();

    // File header.
    if (s.remaining() < kFileHeaderSize)
        fail("file header cut short");
    uint8_t fh[kFileHeaderSize];
    s.readExact(fh, sizeof fh);
    if (fh[0] != 'B' || fh[1] != 'M')
        fail("not a bitmap (no \"BM\")");
    // offBits is the position of the rows; 0 means they follow the headers and colour table
    // directly.
    const uint32_t offBits = u32(fh + 10);

    // Info header: its size first.
    if (s.remaining() < 4)
        fail("info header cut short");
    uint8_t sizeField[4];
    s.readExact(sizeField, 4);
    const uint32_t infoSize = u32(sizeField);
    // The core header has 16-bit sizes and 3-byte table entries; every longer header begins with
    // the 40-byte layout.
    const bool core = infoSize == 12;
    if (!core && (infoSize < kInfoHeaderSize || infoSize > 124))
        fail("unknown info header size");
    // Minus 4 because the size field has already been read.
    if (int64_t(infoSize) - 4 > s.remaining())
        fail("info header cut short");
    std::vector<uint8_t> ih(infoSize);
    std::memcpy(ih.data(), sizeField, 4);
    s.readExact(ih.data() + 4, infoSize - 4);

    Header h;
    uint32_t clrUsed = 0;
    int planes = 0;
    if (core) {
        // Core sizes are unsigned 16-bit, so a core image is never top-down.
        h.width = u16(ih.data() + 4);
        h.height = u16(ih.data() + 6);
        planes = u16(ih.data() + 8);
        h.bits = u16(ih.data() + 10);
    } else {
        const int32_t w = int32_t(u32(ih.data() + 4));
        const int32_t hh = int32_t(u32(ih.data() + 8));
        planes = u16(ih.data() + 12);
        h.bits = u16(ih.data() + 14);
        h.compression = u32(ih.data() + 16);
        h.sizeImage = u32(ih.data() + 20);
        clrUsed = u32(ih.data() + 32);
        // A negative width is refused; a negative height means the rows are stored top-down.
        if (w < 0)
            fail("negative width");
        h.width = w;
        h.topDown = hh < 0;
        // Negated in 64 bits, so the smallest int32 does not overflow; sizeAllowed then rejects
        // the result.
        h.height = hh < 0 ? -int64_t(hh) : int64_t(hh);
        // Headers of 52 bytes or more carry the red, green and blue masks at byte 40; 56 or more
        // add the alpha mask at 52.
        if (infoSize >= 52) {
            for (int i = 0; i < 3; ++i)
                h.masks[i] = u32(ih.data() + 40 + 4 * i);
        }
        if (infoSize >= 56) {
            h.masks[3] = u32(ih.data() + 52);
            h.hasAlphaMask = true;
        }
    }
    if (planes != 1)
        fail("plane count is not 1");
    // 1, 4, 8 and 24 bits must be uncompressed; 16 and 32 may also use masks, but not with a core
    // header.
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (h.compression != kBiRgb)
            fail("unsupported compression");
        break;
    case 16:
    case 32:
        if (core)
            fail("bad bit count");
        if (h.compression != kBiRgb && h.compression != kBiBitfields &&
            h.compression != kBiAlphaBitfields)
            fail("unsupported compression");
        break;
    default:
        fail("bad bit count");
    }
    // Checked before anything is allocated from the width or height.
    if (!Bitmap32::sizeAllowed(h.width, h.height))
        fail("picture size out of range");
    if (bitsOut)
        *bitsOut = h.bits;

    // Colour masks after a plain info header.
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        // After a 40-byte header the masks follow as 3 or 4 extra 32-bit words; longer headers
        // have already supplied them.
        if (infoSize == kInfoHeaderSize) {
            const int n = h.compression == kBiAlphaBitfields ? 4 : 3;
            if (s.remaining() < 4 * n)
                fail("colour masks cut short");
            uint8_t m[16];
            s.readExact(m, size_t(4 * n));
            for (int i = 0; i < n; ++i)
                h.masks[i] = u32(m + 4 * i);
            if (n == 4)
                h.hasAlphaMask = true;
        } else if (h.compression == kBiAlphaBitfields) {
            h.hasAlphaMask = true;
        }
        // A 16-bit pixel cannot hold a mask above bit 15.
        if (h.bits == 16) {
            for (uint32_t& m : h.masks)
                if (m > 0xFFFF)
                    fail("colour mask wider than the pixel");
        }
    } else if (h.bits == 16) {
        // Uncompressed 16-bit pixels are 5-5-5 with bit 15 unused, read as opaque.
        h.masks[0] = 0x7C00;  // 5-5-5
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
        h.masks[3] = 0;
        h.hasAlphaMask = false;
    }

    // Colour table.
    const int entrySize = core ? 3 : 4;
    if (h.bits <= 8) {
        const uint32_t maxColours = 1u << h.bits;
        // clrUsed 0 means a full table: 8 bits gives 256 entries.
        uint32_t n = clrUsed == 0 ? maxColours : clrUsed;
        if (n > maxColours)
            fail("colour table too large");
        if (int64_t(n) * entrySize > s.remaining())
            fail("colour table cut short");
        std::vector<uint8_t> table(size_t(n) * size_t(entrySize));
        if (!table.empty())
            s.readExact(table.data(), table.size());
        h.palette.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = table.data() + size_t(i) * size_t(entrySize);
            // Entries are blue, green, red; a fourth byte in 4-byte entries is ignored and palette
            // colours are opaque.
            h.palette[i] = color32(e[2], e[1], e[0]);
        }
    } else if (clrUsed > 0 && offBits == 0) {
        // An optional table for display devices that the pixels do not use;
        // without a pixel offset the rows follow it.
        if (int64_t(clrUsed) * entrySize > s.remaining())
            fail("colour table cut short");
        s.skip(int64_t(clrUsed) * entrySize);
    }

    // Start of the pixel rows.
    const int64_t headersEnd = s.position() - start;
    if (offBits != 0) {
        // An offset pointing back into the headers would read header bytes as pixels.
        if (int64_t(offBits) < headersEnd)
            fail("pixel offset inside the headers");
        if (int64_t(offBits) - headersEnd > s.remaining())
            fail("pixel offset past the end of the data");
        s.skip(int64_t(offBits) - headersEnd);
    }

    // Width is at most 32768 and bits at most 32, so the row size and the total cannot overflow 64
    // bits.
    const int64_t rowSize = ((h.width * h.bits + 31) / 32) * 4;
    const int64_t needed = rowSize * h.height;
    int64_t extent = needed;
    // In Record mode the bytes between the rows and sizeImage become the tail and are consumed, so
    // the stream ends after the whole image.
    if (mode == Mode::Record && h.sizeImage != 0) {
        if (int64_t(h.sizeImage) < needed)
            fail("image size smaller than the pixel rows");
        extent = h.sizeImage;
    }
    if (extent > s.remaining())
        fail("pixel rows cut short");

    Bitmap32 out;
    // A picture with a zero side still consumes its bytes but gives an empty bitmap.
    if (h.width == 0 || h.height == 0) {
        s.skip(extent);
        if (allAlphaZero)
            *allAlphaZero = false;
        return out;
    }
    // Where the rows begin, which separates the kept header from the rows.
    const int64_t rowsAt = s.position();
    std::vector<uint8_t> rows(static_cast<size_t>(needed));
    s.readExact(rows.data(), rows.size());
    s.skip(extent - needed);

    out.setSize(int(h.width), int(h.height));
    const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
    // 16-bit pixels always go through masks (given or default); 32-bit ones only when compressed
    // with masks, otherwise they are copied.
    const bool useMasks = h.bits == 16 || (h.bits == 32 && h.compression != kBiRgb);
    bool alphaZero = true;
    const int w = int(h.width);
    for (int y = 0; y < int(h.height); ++y) {
        const uint8_t* src = rows.data() + size_t(y) * size_t(rowSize);
        // Bottom-up file row y lands on scanline height - 1 - y.
        Color32* dst = out.scanLine(h.topDown ? y : int(h.height) - 1 - y);
        switch (h.bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / h.bits;
            const int maskBits = (1 << h.bits) - 1;
            for (int x = 0; x < w; ++x) {
                const int byte = src[x / perByte];
                // At 4 bits, perByte is 2: pixel 3 is in byte 1 with shift 8 - 4 * 2 = 0, the low
                // nibble, and pixel 0 takes the high nibble.
                const int shift = 8 - h.bits * (x % perByte + 1);
                const size_t index = size_t((byte >> shift) & maskBits);
                // An index beyond a short colour table becomes opaque black.
                dst[x] = index < h.palette.size() ? h.palette[index] : color32(0, 0, 0);
            }
            break;
        }
        case 16:
            for (int x = 0; x < w; ++x) {
                const uint32_t px = u16(src + 2 * x);
                dst[x] = color32(r.value(px, 0), g.value(px, 0), b.value(px, 0),
                                 h.hasAlphaMask ? a.value(px, 255) : 255);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x)
                dst[x] = color32(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            if (useMasks) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t px = u32(src + 4 * x);
                    dst[x] = color32(r.value(px, 0), g.value(px, 0), b.value(px, 0),
                                     h.hasAlphaMask ? a.value(px, 255) : 255);
                }
            } else {
                for (int x = 0; x < w; ++x) {
                    const uint32_t px = u32(src + 4 * x);
                    if (px >> 24)
                        alphaZero = false;
                    // Read little-endian, the bytes blue, green, red, alpha form 0xAARRGGBB
                    // directly, alpha included as stored.
                    dst[x] = px;
                }
            }
            break;
        }
    }
    if (allAlphaZero)
        *allAlphaZero = h.bits == 32 && !useMasks && alphaZero;
    // The header bytes up to the rows and the tail after them are read back from the stream, then
    // the position returns to the image end.
    if (stored) {
        const int64_t end = s.position();
        StoredBitmapImage kept;
        s.seek(start);
        kept.header = s.readBytes(rowsAt - start);
        s.seek(rowsAt + needed);
        kept.tail = s.readBytes(extent - needed);
        s.seek(end);
        kept.bits = h.bits;
        kept.width = out.width();
        kept.height = out.height();
        kept.fingerprint = fingerprintOf(out);
        // Rows that writing the picture gives again are not kept.
        bool same = (h.bits == 24 || h.bits == 32) && h.compression == kBiRgb && !h.topDown;
        if (same) {
            size_t at = 0;
            encodeRows(out, h.bits, [&](const void* data, size_t n) {
                same = same && std::memcmp(rows.data() + at, data, n) == 0;
                at += n;
            });
        }
        if (!same)
            kept.rows = std::move(rows);
        *stored = std::move(kept);
    }
    return out;
}

// True when bmp is the picture that stored was read with.
bool holds(const StoredBitmapImage& stored, const Bitmap32& bmp)
{
    if (stored.empty() || bmp.empty() || bmp.width() != stored.width || bmp.height() != stored.height ||
        fingerprintOf(bmp) != stored.fingerprint)
        return false;
    // Without kept rows, re-encoding gives the rows read, so the size and fingerprint decide.
    if (stored.rows.empty())
        return true;
    // Kept rows are written as they are: only when they give this picture.
    std::vector<uint8_t> image = stored.header;
    image.insert(image.end(), stored.rows.begin(), stored.rows.end());
    image.insert(image.end(), stored.tail.begin(), stored.tail.end());
    // The kept image is read again in Record mode and its pixels compared with bmp; a kept image
    // that no longer reads gives false.
    MemoryStream s(std::move(image));
    try {
        const Bitmap32 read = readBmp(s, Mode::Record, nullptr);
        return std::equal(read.bits(), read.bits() + size_t(read.width()) * size_t(read.height()), bmp.bits());
    } catch (const StreamError&) {
        return false;
    }
}

// Writes a BMP file image of bmp with 24 or 32 bits a pixel: the headers,
// then the rows bottom-up, each handed to put(data, bytes) as it is made.
template <class Put>
void encode(const Bitmap32& bmp, int bits, Put&& put)
{
    const int w = bmp.empty() ? 0 : bmp.width();
    const int h = bmp.empty() ? 0 : bmp.height();
    const uint32_t rowSize = uint32_t(((int64_t(w) * bits + 31) / 32) * 4);
    const uint32_t imageSize = rowSize * uint32_t(h);
    const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize;
    std::vector<uint8_t> v;
    v.reserve(std::max<uint32_t>(offBits, rowSize));
    v.push_back('B');
    v.push_back('M');
    // The file size covers headers and rows; the two reserved fields after it are zero.
    put32(v, offBits + imageSize);
    put32(v, 0);
    put32(v, offBits);
    put32(v, kInfoHeaderSize);
    put32(v, uint32_t(w));
    put32(v, uint32_t(h));  // positive: bottom-up rows
    put16(v, 1);
    put16(v, uint16_t(bits));
    put32(v, kBiRgb);
    put32(v, imageSize);
    // Resolutions and colour counts are left zero.
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    // The headers go out as one chunk before the rows.
    put(v.data(), v.size());
    encodeRows(bmp, bits, put);
}

std::vector<uint8_t> encode(const Bitmap32& bmp, int bits)
{
    std::vector<uint8_t> v;
    // Enough for 32-bit output; a padded 24-bit row never takes more than 4 bytes a pixel, so it
    // fits too.
    if (!bmp.empty())
        v.reserve(size_t(kFileHeaderSize + kInfoHeaderSize) + size_t(bmp.width()) * size_t(bmp.height()) * 4 + 4);
    encode(bmp, bits, [&](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        v.insert(v.end(), p, p + n);
    });
    return v;
}

}  // namespace

// A stored image that still holds bmp is written back from its kept parts, re-encoding the rows at
// stored->bits when they were not kept; anything else is written fresh, with 32 bits unless bits
// is 24.
void writeBitmapStream(Stream& s, const Bitmap32& bmp, int bits, const StoredBitmapImage* stored)
{
    const auto put = [&](const void* data, size_t n) { s.write(data, n); };
    if (stored && holds(*stored, bmp)) {
        s.writeBytes(stored->header);
        if (stored->rows.empty())
            encodeRows(bmp, stored->bits, put);
        else
            s.writeBytes(stored->rows);
        s.writeBytes(stored->tail);
        return;
    }
    encode(bmp, bits == 24 ? 24 : 32, put);
}

// No alpha check is asked for here, so plain 32-bit pixels keep their alpha as stored.
Bitmap32 readBitmapStream(Stream& s, int* bits, StoredBitmapImage* stored)
{
    return readBmp(s, Mode::Record, nullptr, bits, stored);
}

Bitmap32 decodeBmp(const uint8_t* data, size_t size)
{
    MemoryStream s(data, size);
    bool allAlphaZero = false;
    Bitmap32 bmp = readBmp(s, Mode::File, &allAlphaZero);
    // A plain 32-bit file whose alpha bytes are all zero is read as opaque rather than fully
    // transparent.
    if (allAlphaZero)
        bmp.setAlpha(255);
    return bmp;
}

std::vector<uint8_t> encodeBmp32(const Bitmap32& bmp) { return encode(bmp, 32); }
std::vector<uint8_t> encodeBmp24(const Bitmap32& bmp) { return encode(bmp, 24); }

}  // namespace zib
