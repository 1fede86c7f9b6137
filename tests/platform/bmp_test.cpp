/*
 * Tests BMP reading and writing, both as whole files through decodeBmp and as bitmaps embedded in
 * a MemoryStream record through readBitmapStream and writeBitmapStream. BmpFile builds a
 * little-endian BMP byte image from a few header fields and raw stored rows, so each test can
 * shape exactly the bytes a reader sees. Stream tests put a marker byte or value after the image,
 * because the reader must stop exactly at the image's end for the next field of the record to read
 * correctly. When a StoredBitmapImage captured on reading is passed back, an unchanged picture is
 * written as the same bytes it was read from. Truncated or damaged input must throw StreamError
 * from both readers.
 */
#include "platform/bmp.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zib;

namespace {

// Writes the low 16 bits of x, low byte first, as BMP stores its fields; higher bits are dropped.
void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// Writes x as four bytes, least significant first.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// A hand-made bitmap file: headers from the fields, then the given rows as
// they are stored (already padded, in file order).
struct BmpFile {
    int32_t width = 1;
    // Positive stores rows bottom-up, negative top-down, as the tests below rely on.
    int32_t height = 1;
    uint32_t planes = 1;
    uint32_t bits = 24;
    uint32_t compression = 0;
    // Written as biSizeImage; a non-zero value is what readBitmapStream takes as the image's
    // extent in a stream (see ImageSizeDecidesTheExtent).
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    // Written as biSize and also used to cut or pad the 40 header bytes below: 12 keeps only their
    // first part, 0 drops them all, 56 adds 16 zero bytes.
    uint32_t infoSize = 40;
    std::vector<uint32_t> masks;    // written after the info header
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    std::vector<uint8_t> rows;
    // A positive value inserts that many 0xEE bytes before the rows; a negative one only moves the
    // offset back into the headers, removing no bytes.
    int64_t offBitsDelta = 0;  // added to the computed pixel offset
    bool magic = true;

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> v;
        // E.g. the defaults give 14 + 40 = 54; an 8-bit file with two palette entries gives 62.
        const uint32_t headers = 14 + infoSize + uint32_t(4 * masks.size()) + uint32_t(4 * palette.size());
        v.push_back(magic ? 'B' : 'X');
        v.push_back('M');
        // bfSize counts headers and rows but not a gap added by offBitsDelta.
        put32(v, uint32_t(headers + rows.size()));
        // Both reserved fields as one zero word.
        put32(v, 0);
        // With the defaults and offBitsDelta = -20 this is 34, inside the info header.
        put32(v, uint32_t(int64_t(headers) + offBitsDelta));
        put32(v, infoSize);
        put32(v, uint32_t(width));
        put32(v, uint32_t(height));
        put16(v, planes);
        put16(v, bits);
        put32(v, compression);
        put32(v, sizeImage);
        // Resolution in pixels per metre, the same on both axes.
        put32(v, 2835);
        put32(v, 2835);
        put32(v, clrUsed);
        put32(v, 0);
        // Cuts or pads the info header to infoSize, so masks and palette always begin at 14 +
        // infoSize.
        v.resize(14 + infoSize, 0);
        for (uint32_t m : masks)
            put32(v, m);
        for (uint32_t c : palette)
            put32(v, c);
        if (offBitsDelta > 0)
            v.resize(v.size() + size_t(offBitsDelta), 0xEE);
        v.insert(v.end(), rows.begin(), rows.end());
        return v;
    }
};

// Alpha is the top byte of a Color32, as the values in the tests show (0x80FF0000 is
// half-transparent red).
constexpr Color32 opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// px lists pixels row by row from y = 0; an ASSERT failure returns from this helper at once, so
// the loop never reads a bitmap of the wrong size.
void expectPixels(const Bitmap32& b, int w, int h, const std::vector<Color32>& px)
{
    ASSERT_EQ(b.width(), w);
    ASSERT_EQ(b.height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(b.pixel(x, y), px[size_t(y * w + x)]) << std::hex << "at " << x << "," << y;
}

}  // namespace

TEST(BitmapStream, RoundTripKeepsBytesAndAlpha)
{
    Bitmap32 b(3, 2);
    b.setPixel(0, 0, 0x00112233);  // fully transparent, colour kept
    b.setPixel(1, 0, 0x80FF0000);
    b.setPixel(2, 0, 0xFF00FF00);
    b.setPixel(0, 1, 0x01010203);
    b.setPixel(1, 1, 0xFE0000FF);
    b.setPixel(2, 1, 0xFFFFFFFF);
    MemoryStream s;
    writeBitmapStream(s, b);
    // The value after the image checks that reading leaves the stream right at the image's end.
    s.writeI32(0x5A5A);  // the next field of a record
    const auto& d = s.data();
    // 54 header bytes, 3 × 2 pixels of 4 bytes each (24), then the 4 appended bytes.
    ASSERT_EQ(d.size(), 54u + 24u + 4u);
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    // 54 + 24 = 78 fits in the low byte of the field.
    EXPECT_EQ(d[2], 78);  // bfSize
    EXPECT_EQ(d[10], 54);  // bfOffBits
    EXPECT_EQ(d[14], 40);  // biSize
    EXPECT_EQ(d[18], 3);   // width
    EXPECT_EQ(d[22], 2);   // height, positive: bottom-up
    EXPECT_EQ(d[28], 32);  // bits
    EXPECT_EQ(d[34], 24);  // biSizeImage
    // First stored row is the bottom one, pixels as B G R A.
    const std::vector<uint8_t> firstPixel(d.begin() + 54, d.begin() + 58);
    // Pixel (0,1) = 0x01010203 is stored with blue first and alpha last.
    EXPECT_EQ(firstPixel, (std::vector<uint8_t>{0x03, 0x02, 0x01, 0x01}));
    // The top row is stored second, starting at 54 + 3 × 4 = 66.
    const std::vector<uint8_t> topLeft(d.begin() + 66, d.begin() + 70);
    EXPECT_EQ(topLeft, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x00}));

    s.seek(0);
    const Bitmap32 r = readBitmapStream(s);
    EXPECT_EQ(r, b);
    // 78 is bfSize: the reader consumed the image and nothing more.
    EXPECT_EQ(s.position(), 78);
    EXPECT_EQ(s.readI32(), 0x5A5A);
}

TEST(BitmapStream, EmptyBitmap)
{
    MemoryStream s;
    writeBitmapStream(s, Bitmap32());
    // An empty bitmap writes the 54 header bytes and no rows.
    EXPECT_EQ(s.size(), 54);
    s.writeU8(7);
    s.seek(0);
    EXPECT_TRUE(readBitmapStream(s).empty());
    EXPECT_EQ(s.readU8(), 7);
}

TEST(BitmapStream, ImageSizeDecidesTheExtent)
{
    BmpFile f;
    f.width = 1;
    f.height = 1;
    f.bits = 24;
    f.rows = {1, 2, 3, 0, 9, 9, 9, 9};  // one padded row and 4 bytes more
    f.sizeImage = 8;
    auto bytes = f.bytes();
    bytes.push_back(0x42);
    MemoryStream s(bytes);
    const Bitmap32 b = readBitmapStream(s);
    // Stored bytes 1, 2, 3 are blue, green, red, giving 0x030201.
    EXPECT_EQ(b.pixel(0, 0), opaque(0x030201));
    // The four 9 bytes past the padded row were skipped because sizeImage says the image is 8
    // bytes long.
    EXPECT_EQ(s.readU8(), 0x42);
}

// A picture read from a record and written back unchanged gives the image
// it was read from, byte for byte: resolution (2835 pixels a metre),
// reserved fields, colour table, a gap before the rows, bytes past them,
// rows of any depth or order and padding that is not zero.  Once its pixels
// change, it is written afresh (no resolution).
TEST(BitmapStream, AnUnchangedPictureIsWrittenBackAsItWasRead)
{
    // patch is either null or a function that rewrites header bytes after bytes() has built them.
    struct Case {
        const char* what;
        BmpFile file;
        std::vector<uint8_t> (*patch)(std::vector<uint8_t>);
    };
    auto base = [](uint32_t bits, std::vector<uint8_t> rows) {
        BmpFile f;
        f.width = 2;
        f.height = 2;
        f.bits = bits;
        f.rows = std::move(rows);
        return f;
    };
    // Each row holds 2 pixels of 3 bytes and 2 padding bytes.
    const std::vector<uint8_t> rows24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const std::vector<uint8_t> rows32 = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255};
    std::vector<Case> cases;
    cases.push_back({"24 bits", base(24, rows24), nullptr});
    cases.push_back({"32 bits with alpha", base(32, rows32), nullptr});
    {
        BmpFile f = base(24, rows24);
        f.sizeImage = 16;
        cases.push_back({"24 bits with the image size filled in", f, nullptr});
    }
    {
        BmpFile f = base(24, rows24);
        f.rows.insert(f.rows.end(), {0xEE, 0xEE, 0xEE, 0xEE});
        f.sizeImage = 20;
        cases.push_back({"bytes past the rows in the image size", f, nullptr});
    }
    {
        BmpFile f = base(24, rows24);
        // Index 6 is the first padding byte of the first stored row.
        f.rows[6] = 0x5A;  // padding
        cases.push_back({"padding that is not zero", f, nullptr});
    }
    {
        BmpFile f = base(24, rows24);
        f.height = -2;
        cases.push_back({"rows top-down", f, nullptr});
    }
    {
        BmpFile f = base(24, rows24);
        f.offBitsDelta = 6;
        cases.push_back({"a gap before the rows", f, nullptr});
    }
    {
        // Two index bytes and two padding bytes per row.
        BmpFile f = base(8, {0, 1, 0, 0, 1, 0, 0, 0});
        f.palette = {0x00FF0000, 0x0000FF00};
        f.clrUsed = 2;
        cases.push_back({"8 bits with a colour table", f, nullptr});
    }
    {
        // 2 pixels × 2 bytes fill a row of 4 bytes, so there is no padding.
        BmpFile f = base(16, {0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0xFF, 0x7F});
        f.compression = 3;
        f.masks = {0x7C00, 0x03E0, 0x001F};
        cases.push_back({"16 bits with masks", f, nullptr});
    }
    {
        BmpFile f = base(32, rows32);
        f.compression = 3;
        f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        cases.push_back({"32 bits with masks", f, nullptr});
    }
    cases.push_back({"reserved fields and important colours", base(24, rows24), [](std::vector<uint8_t> b) {
                         // Bytes 6–9 hold the two reserved fields of the file header;
                         // biClrImportant sits at 14 + 36 = 50.
                         b[6] = 0x12;  // bfReserved1
                         b[9] = 0x34;  // bfReserved2
                         b[50] = 7;    // biClrImportant
                         return b;
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = c.file.bytes();
        if (c.patch)
            image = c.patch(image);
        std::vector<uint8_t> record = image;
        record.push_back(0x42);  // the next field
        MemoryStream in(record);
        StoredBitmapImage asRead;
        int bits = 0;
        // bits receives the stored depth; asRead captures the image as it was read.
        Bitmap32 picture = readBitmapStream(in, &bits, &asRead);
        EXPECT_EQ(in.readU8(), 0x42);
        ASSERT_FALSE(asRead.empty());

        MemoryStream out;
        // Depth 32 is asked for, yet the stored bytes come back because the pixels still match.
        writeBitmapStream(out, picture, 32, &asRead);
        EXPECT_EQ(out.data(), image);
        // A copy of the same pixels is the same picture.
        const Bitmap32 copy = picture;
        MemoryStream again;
        // A different requested depth still gives the stored bytes, so the pixel comparison, not
        // the bitmap object, decides.
        writeBitmapStream(again, copy, 24, &asRead);
        EXPECT_EQ(again.data(), image);

        // Changed, it is written as any new picture is.
        picture.setPixel(1, 1, picture.pixel(1, 1) ^ 0x00010000u);
        MemoryStream changed, fresh;
        writeBitmapStream(changed, picture, 32, &asRead);
        writeBitmapStream(fresh, picture, 32);
        // Once the pixels differ, asRead has no effect on the output.
        EXPECT_EQ(changed.data(), fresh.data());
    }
}

TEST(BitmapStream, ZeroAlphaIsKeptInStreamsButNotInFiles)
{
    BmpFile f;
    f.width = 2;
    f.height = 1;
    f.bits = 32;
    // Every alpha byte is zero.
    f.rows = {1, 2, 3, 0, 4, 5, 6, 0};
    MemoryStream s(f.bytes());
    // The stream reader keeps the zero alpha as stored.
    expectPixels(readBitmapStream(s), 2, 1, {0x00030201, 0x00060504});
    // decodeBmp treats a file whose alpha is zero everywhere as having no alpha, so every pixel
    // comes out opaque.
    expectPixels(decodeBmp(f.bytes()), 2, 1, {opaque(0x030201), opaque(0x060504)});
    f.rows[3] = 0x80;  // one pixel with alpha: the file keeps its alpha
    // Once one pixel has non-zero alpha, every pixel keeps its own alpha, the zero included.
    expectPixels(decodeBmp(f.bytes()), 2, 1, {0x80030201, 0x00060504});
}

TEST(DecodeBmp, Depths)
{
    struct Case {
        const char* what;
        BmpFile file;
        int w, h;
        std::vector<Color32> pixels;
    };
    std::vector<Case> cases;
    {
        BmpFile f;  // 1 bit, 10 wide (2 bytes of bits, padded to 4), bottom-up
        f.width = 10;
        f.height = 2;
        f.bits = 1;
        f.palette = {0x000000, 0xFFFFFF};
        f.rows = {0b10000000, 0b01000000, 0, 0,   // bottom row: x=0 and x=9
                  0b01010101, 0b00000000, 0, 0};  // top row: odd x
        std::vector<Color32> px(20, opaque(0));
        // The top row is y = 0, so odd x gives indices 1, 3, 5, 7; the bottom row's x = 0 and x =
        // 9 are indices 10 and 19.
        for (int x = 1; x < 8; x += 2)
            px[size_t(x)] = opaque(0xFFFFFF);
        px[10] = opaque(0xFFFFFF);
        px[19] = opaque(0xFFFFFF);
        cases.push_back({"1 bit", f, 10, 2, px});
    }
    {
        BmpFile f;  // 4 bits, 3 wide, top-down, 16 colours
        f.width = 3;
        f.height = -2;
        f.bits = 4;
        for (uint32_t i = 0; i < 16; ++i)
            f.palette.push_back(i * 0x101010);
        // The three pixels take 1.5 bytes; the fourth nibble and the last two bytes are padding.
        f.rows = {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0};
        cases.push_back({"4 bits top-down", f, 3, 2,
                         {opaque(0x101010), opaque(0x202020), opaque(0x303030), opaque(0xF0F0F0),
                          opaque(0xE0E0E0), opaque(0xD0D0D0)}});
    }
    {
        BmpFile f;  // 8 bits with a short table: an index past it is black
        f.width = 3;
        f.height = 1;
        f.bits = 8;
        f.clrUsed = 2;
        f.palette = {0x0000FF, 0x00FF00};
        // Index 7 lies past the two entries clrUsed allows, so it gives opaque black; the final 0
        // is padding.
        f.rows = {1, 0, 7, 0};
        cases.push_back({"8 bits", f, 3, 1, {opaque(0x00FF00), opaque(0x0000FF), opaque(0)}});
    }
    {
        BmpFile f;  // 16 bits 5-5-5
        f.width = 4;
        f.height = 1;
        f.bits = 16;
        // 0x4210 has 16 in each 5-bit field, which comes out as 0x84 per channel.
        f.rows = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42};
        cases.push_back({"16 bits 555", f, 4, 1,
                         {opaque(0xFF0000), opaque(0x00FF00), opaque(0x0000FF), opaque(0x848484)}});
    }
    {
        BmpFile f;  // 16 bits 5-6-5 by bit fields, bottom-up, 2 rows
        f.width = 1;
        f.height = 2;
        f.bits = 16;
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.rows = {0x00, 0xF8, 0, 0,    // bottom: red
                  0x20, 0x00, 0, 0};   // top: green 1 of 63
        // The 6-bit green value 1 comes out as 0x04; the expected list gives the top row first.
        cases.push_back({"16 bits 565", f, 1, 2, {opaque(0x000400), opaque(0xFF0000)}});
    }
    {
        BmpFile f;  // 24 bits, 2 wide (6 bytes, padded to 8), top-down
        f.width = 2;
        f.height = -2;
        f.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"24 bits top-down", f, 2, 2,
                         {opaque(0x030201), opaque(0x060504), opaque(0x090807), opaque(0x0C0B0A)}});
    }
    {
        BmpFile f;  // 32 bits by bit fields with alpha (a V4-sized header holds the masks)
        f.width = 1;
        f.height = 1;
        f.bits = 32;
        f.compression = 3;
        f.infoSize = 40;
        f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // R G B A in memory order
        // With only three masks there is no alpha mask, so the 0x44 byte is dropped and the pixel
        // is opaque.
        f.rows = {0x11, 0x22, 0x33, 0x44};
        cases.push_back({"32 bits fields", f, 1, 1, {opaque(0x112233)}});
    }
    {
        BmpFile f;  // a gap between the headers and the rows is skipped
        f.width = 1;
        f.height = 1;
        f.offBitsDelta = 6;
        f.rows = {1, 2, 3, 0};
        cases.push_back({"gap before rows", f, 1, 1, {opaque(0x030201)}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPixels(decodeBmp(c.file.bytes()), c.w, c.h, c.pixels);
        MemoryStream s(c.file.bytes());
        expectPixels(readBitmapStream(s), c.w, c.h, c.pixels);
        // Zero remaining shows that the reader consumed the gap and the rows to the very end.
        EXPECT_EQ(s.remaining(), 0);
    }
}

TEST(DecodeBmp, HeaderWithMasksAndAlpha)
{
    // A 56-byte header carries the four masks itself.
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    // File size: 14 file-header bytes, the 56-byte header and one 4-byte pixel.
    put32(v, 14 + 56 + 4);
    put32(v, 0);
    put32(v, 14 + 56);
    put32(v, 56);
    put32(v, 1);
    put32(v, 1);
    put16(v, 1);
    put16(v, 32);
    put32(v, 3);
    // biSizeImage, one 4-byte pixel.
    put32(v, 4);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    // The four masks fill the last 16 bytes of the 56-byte header, in the order red, green, blue,
    // alpha.
    put32(v, 0xFF000000);  // red in the high byte
    put32(v, 0x00FF0000);
    put32(v, 0x0000FF00);
    put32(v, 0x000000FF);  // alpha in the low byte
    v.insert(v.end(), {0x40, 0x30, 0x20, 0x10});
    // The little-endian word is 0x10203040: red 0x10, green 0x20, blue 0x30 and alpha 0x40.
    expectPixels(decodeBmp(v), 1, 1, {0x40102030});
}

TEST(DecodeBmp, CoreHeader)
{
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    put32(v, 0);
    put32(v, 0);
    put32(v, 14 + 12 + 6);
    // A 12-byte header whose width, height, planes and bit count are 16-bit fields.
    put32(v, 12);
    put16(v, 2);
    put16(v, 1);
    put16(v, 1);
    put16(v, 8);
    // This header has 256 three-byte entries; only two are used.
    std::vector<uint8_t> table(256 * 3, 0);
    table[3] = 0xAA;  // entry 1 blue
    v.insert(v.end(), table.begin(), table.end());
    v.insert(v.end(), {1, 0, 0, 0});
    // offBits above was computed for no table: fix it.
    const uint32_t off = uint32_t(14 + 12 + table.size());
    v[10] = uint8_t(off);
    v[11] = uint8_t(off >> 8);
    // x = 0 has index 1, blue 0xAA; x = 1 has index 0, black.
    expectPixels(decodeBmp(v), 2, 1, {opaque(0x0000AA), opaque(0)});
}

TEST(DecodeBmp, Encoders)
{
    Bitmap32 b(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            b.setPixel(x, y, color32(x * 80, y * 80, 7, 100 + x));
    // The 32-bit encoding keeps every alpha value exactly.
    EXPECT_EQ(decodeBmp(encodeBmp32(b)), b);
    const std::vector<uint8_t> f24 = encodeBmp24(b);
    // Each row of 3 pixels takes 9 bytes, padded to 12.
    EXPECT_EQ(f24.size(), 54u + 3u * 12u);
    Bitmap32 opaqueCopy = b;
    // A 24-bit file has no alpha, so decoding gives 255 everywhere.
    opaqueCopy.setAlpha(255);
    EXPECT_EQ(decodeBmp(f24), opaqueCopy);
}

TEST(DecodeBmp, EveryTruncationIsAnError)
{
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.bits = 8;
    f.clrUsed = 4;
    f.palette = {1, 2, 3, 4};
    // Three index bytes and one padding byte per row, for two rows.
    f.rows = std::vector<uint8_t>(8, 1);
    const std::vector<uint8_t> full = f.bytes();
    EXPECT_NO_THROW(decodeBmp(full));
    // Every prefix shorter than the whole file, the empty one included, must fail in both readers.
    for (size_t n = 0; n < full.size(); ++n) {
        EXPECT_THROW(decodeBmp(full.data(), n), StreamError) << "cut at " << n;
        MemoryStream s(full.data(), n);
        EXPECT_THROW(readBitmapStream(s), StreamError) << "cut at " << n;
    }
}

TEST(DecodeBmp, DamagedHeaders)
{
    // Each case damages a valid 2×2 24-bit file, e.g. width 1000 needs 3000 bytes a row where 16
    // are given, and 256 colours claim a 1024-byte table that was never written.
    struct Case {
        const char* what;
        void (*damage)(BmpFile&);
    } cases[] = {
        {"no BM", [](BmpFile& f) { f.magic = false; }},
        {"huge width", [](BmpFile& f) { f.width = 40000; }},
        {"huge height", [](BmpFile& f) { f.height = 40000; }},
        {"largest width", [](BmpFile& f) { f.width = INT32_MAX; }},
        {"largest top-down height", [](BmpFile& f) { f.height = INT32_MIN; }},
        {"too many pixels", [](BmpFile& f) { f.width = 30000; f.height = 30000; }},
        {"negative width", [](BmpFile& f) { f.width = -1; }},
        {"wide but no rows", [](BmpFile& f) { f.width = 1000; }},
        {"bit count 0", [](BmpFile& f) { f.bits = 0; }},
        {"bit count 7", [](BmpFile& f) { f.bits = 7; }},
        {"bit count 64", [](BmpFile& f) { f.bits = 64; }},
        {"planes 0", [](BmpFile& f) { f.planes = 0; }},
        {"run-length compression", [](BmpFile& f) { f.compression = 1; }},
        {"bit fields at 24 bits", [](BmpFile& f) { f.compression = 3; }},
        {"unknown compression", [](BmpFile& f) { f.compression = 99; }},
        {"offset past end", [](BmpFile& f) { f.offBitsDelta = 1000; f.rows.clear(); }},
        {"offset inside headers", [](BmpFile& f) { f.offBitsDelta = -20; }},
        {"info size 0", [](BmpFile& f) { f.infoSize = 0; }},
        {"info size 200", [](BmpFile& f) { f.infoSize = 200; }},
        {"info size past end", [](BmpFile& f) { f.infoSize = 124; f.rows.clear(); }},
        {"colour table too large", [](BmpFile& f) { f.bits = 8; f.clrUsed = 300; }},
        {"colour table past end", [](BmpFile& f) { f.bits = 8; f.clrUsed = 256; }},
        {"image size below the rows", [](BmpFile& f) { f.sizeImage = 2; }},
        {"image size past end", [](BmpFile& f) { f.sizeImage = 0x7FFFFFFF; }},
        {"16-bit mask wider than the pixel",
         [](BmpFile& f) {
             f.bits = 16;
             f.compression = 3;
             // These masks have bits above the 16 that a pixel holds.
             f.masks = {0xFF0000, 0xFF00, 0xFF};
         }},
    };
    for (const auto& c : cases) {
        BmpFile f;
        f.width = 2;
        f.height = 2;
        f.bits = 24;
        f.rows = std::vector<uint8_t>(16, 0x55);
        c.damage(f);
        const std::vector<uint8_t> bytes = f.bytes();
        MemoryStream s(bytes);
        EXPECT_THROW(readBitmapStream(s), StreamError) << c.what;
        // rfind at position 0 is a prefix test: the image-size cases are checked only on the
        // stream reader.
        if (std::string(c.what).rfind("image size", 0) != 0) {  // files ignore biSizeImage
            EXPECT_THROW(decodeBmp(bytes), StreamError) << c.what;
        }
    }
}
