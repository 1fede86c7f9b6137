#include "engine/effects/im_basic.h"

#include "effects_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zib {
namespace {

using testfx::filled;
using testfx::noisePicture;

// ---- tone tables ----------------------------------------------------------

// Entries worked out by hand from the definition, entry = round(y x 255)
// with y = x + b, (1 + c)(x - 0.5) + 0.5 or x to the power g and x = i / 255,
// at settings (hundredths) across each range; -1 marks an entry whose y x 255
// lies within 0.02 of a tie, left to the single-precision rule.
TEST(ToneTableTest, WorkedValues)
{
    const int entries[] = {0, 1, 17, 64, 100, 128, 200, 254, 255};
    struct Row {
        const char* table;
        int setting;
        int expected[9];
    } rows[] = {
        {"brightness", -100, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"brightness", -37, {0, 0, 0, 0, 6, 34, 106, 160, 161}},
        {"brightness", 15, {38, 39, 55, 102, 138, 166, 238, 255, 255}},
        {"brightness", 64, {163, 164, 180, 227, 255, 255, 255, 255, 255}},
        {"contrast", -50, {64, 64, 72, 96, 114, 128, 164, 191, 191}},
        {"contrast", 30, {0, 0, 0, 45, 92, 128, 222, 255, 255}},
        {"gamma", 1, {0, 241, 248, -1, 253, 253, 254, 255, 255}},
        {"gamma", 45, {0, 21, 75, 137, 167, 187, 229, 255, 255}},
        {"gamma", 220, {0, 0, 1, 12, 33, 56, 149, 253, 255}},
        {"gamma", 500, {0, 0, 0, 0, 2, 8, 76, 250, 255}},
    };
    for (const Row& r : rows) {
        const double v = double(r.setting * 0.01L);
        const std::string table = r.table;
        const Lut t = table == "brightness" ? brightnessLut(v) : table == "contrast" ? contrastLut(v) : gammaLut(v);
        for (size_t k = 0; k < std::size(entries); ++k) {
            if (r.expected[k] >= 0) {
                EXPECT_EQ(int(t[size_t(entries[k])]), r.expected[k]) << table << " " << r.setting << " " << entries[k];
            }
        }
    }
}

TEST(ToneTableTest, DocumentedValues)
{
    const Lut b05 = brightnessLut(0.5);
    EXPECT_EQ(b05[0], 128);  // 127.5 rounds to the even 128
    EXPECT_EQ(b05[200], 255);
    const Lut b02 = brightnessLut(0.2);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(b02[size_t(i)], std::min(i + 51, 255)) << i;
    const Lut cm1 = contrastLut(-1.0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(cm1[size_t(i)], 128);
    EXPECT_EQ(contrastLut(0.0), identityLut());
    EXPECT_EQ(gammaLut(1.0), identityLut());
    const Lut g0 = gammaLut(0.0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(g0[size_t(i)], 255);
    EXPECT_EQ(gammaLut(6.0), gammaLut(5.0));
    EXPECT_EQ(gammaLut(-1.0), g0);
    EXPECT_EQ(gammaLut(std::nan("")), g0);
    EXPECT_EQ(brightnessLut(std::nan(""))[100], 0);
    EXPECT_EQ(brightnessLut(1e300)[0], 255);
    EXPECT_LT(gammaLut(2.0)[128], 128);
    const Lut dark = brightnessLut(-2.0);
    EXPECT_EQ(dark[255], 0);
}

TEST(ToneTableTest, AdjustmentsMakePixelsOpaque)
{
    const Bitmap32 pic = noisePicture(13, 7, 1);
    Bitmap32 b = pic;
    contrast(b, 0.0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(b.pixel(x, y), pic.pixel(x, y) | 0xFF000000u);
    Bitmap32 c = pic;
    brightness(c, 0.2);
    const Color32 p = pic.pixel(3, 4);
    EXPECT_EQ(c.pixel(3, 4), color32(std::min(redOf(p) + 51, 255), std::min(greenOf(p) + 51, 255),
                                     std::min(blueOf(p) + 51, 255)));
    Bitmap32 e;
    gamma(e, 2.0);
    EXPECT_TRUE(e.empty());
}

TEST(ToneTableTest, StretchIntensity)
{
    Bitmap32 b(6, 1);
    const int in[6] = {0, 10, 11, 15, 20, 200};
    for (int x = 0; x < 6; ++x)
        b.setPixel(x, 0, color32(in[x], in[x], in[x], 3));
    StretchIntensity(b, 10, 20);
    const int out[6] = {0, 0, 25, 127, 255, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(b.pixel(x, 0), color32(out[x], out[x], out[x])) << x;
    // lo + 1 > hi - 1: unchanged.
    for (auto [lo, hi] : {std::pair{10, 11}, std::pair{10, 10}, std::pair{-1, 100}, std::pair{0, 300},
                          std::pair{INT32_MAX, 0}, std::pair{0, INT32_MIN}}) {
        Bitmap32 c = noisePicture(4, 4, 2);
        const Bitmap32 before = c;
        StretchIntensity(c, lo, hi);
        EXPECT_EQ(c, before);
    }
}

// ---- FillLut and BuildLUT ---------------------------------------------------

TEST(LutTest, FillLutRamps)
{
    Lut t{};
    FillLut(t, 0, 0, 255, 255);
    EXPECT_EQ(t, identityLut());

    Lut r;
    r.fill(7);
    FillLut(r, 10, 0, 200, 255);
    EXPECT_EQ(r[9], 7);  // outside the ramp: untouched
    EXPECT_EQ(r[201], 7);
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(r[200], 255);
    // step = (256 << 16) div 190
    const int step = (256 << 16) / 190;
    for (int i = 10; i < 200; ++i)
        EXPECT_EQ(r[size_t(i)], ((i - 10) * step) >> 16) << i;

    Lut same;
    same.fill(9);
    FillLut(same, 40, 0, 40, 255);
    for (uint8_t v : same)
        EXPECT_EQ(v, 9);
}

TEST(LutTest, SmallTablesAreNotOverrun)
{
    std::vector<uint8_t> small(100, 1);
    FillLut(small, 0, 0, 255, 255);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(small[size_t(i)], i);
    std::vector<uint8_t> z(10, 5);
    BuildLUT(z);
    for (uint8_t v : z)
        EXPECT_EQ(v, 0);
}

// ---- AutoContrast and ApplyLUTRGB -----------------------------------------

TEST(AutoContrastTest, FullRangeChangesNothing)
{
    Bitmap32 b = noisePicture(4, 4, 3);
    b.setPixel(0, 0, color32(0, 0, 0, 0));
    b.setPixel(1, 0, color32(255, 255, 255, 0));
    const Bitmap32 before = b;
    AutoContrast(b);
    EXPECT_EQ(b, before);
}

TEST(AutoContrastTest, StretchesEachChannel)
{
    // Red spans 10..200, green 0..255, blue 50..60.
    Bitmap32 b(3, 1);
    b.setPixel(0, 0, color32(10, 0, 50, 0));
    b.setPixel(1, 0, color32(200, 255, 60, 0));
    b.setPixel(2, 0, color32(105, 128, 55, 0));
    AutoContrast(b);
    EXPECT_EQ(b.pixel(0, 0), color32(0, 0, 0));
    EXPECT_EQ(b.pixel(1, 0), color32(255, 255, 255));
    Lut red{};
    FillLut(red, 10, 0, 200, 255);
    Lut blue{};
    FillLut(blue, 50, 0, 60, 255);
    EXPECT_EQ(b.pixel(2, 0), color32(red[105], 128, blue[55]));
}

TEST(AutoContrastTest, OneValuedChannelStaysAsItIs)
{
    // Blue is 77 everywhere: its table would be undefined; it keeps 77.
    Bitmap32 b(2, 1);
    b.setPixel(0, 0, color32(10, 20, 77, 5));
    b.setPixel(1, 0, color32(200, 100, 77, 5));
    AutoContrast(b);
    EXPECT_EQ(b.pixel(0, 0), color32(0, 0, 77));
    EXPECT_EQ(b.pixel(1, 0), color32(255, 255, 77));
    // An all-black frame stays black (and becomes opaque).
    Bitmap32 black(3, 3, color32(0, 0, 0, 0));
    AutoContrast(black);
    EXPECT_EQ(black, Bitmap32(3, 3, color32(0, 0, 0)));
}

TEST(ApplyLutTest, SourceIntoDestinationAndSizes)
{
    Lut inv{};
    for (int i = 0; i < 256; ++i)
        inv[size_t(i)] = uint8_t(255 - i);
    const Lut id = identityLut();
    const Bitmap32 src = noisePicture(5, 4, 6);
    Bitmap32 dst(5, 4);
    ApplyLUTRGB(dst, src, inv, id, id);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const Color32 p = src.pixel(x, y);
            EXPECT_EQ(dst.pixel(x, y), color32(255 - redOf(p), greenOf(p), blueOf(p)));
        }
    // A smaller destination takes only as many pixels as it holds.
    Bitmap32 small(2, 2, 0x12345678u);
    ApplyLUTRGB(small, src, id, id, id);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(small.bits()[i], src.bits()[i] | 0xFF000000u);
    Bitmap32 empty;
    ApplyLUTRGB(empty, src, id, id, id);
    EXPECT_TRUE(empty.empty());
}

// ---- rotation and flips ----------------------------------------------------

TEST(GeometryTest, Flips)
{
    const Bitmap32 pic = noisePicture(5, 3, 7);
    Bitmap32 h = pic;
    ImageFlipHoriz(h);
    Bitmap32 v = pic;
    ImageFlipVert(v);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(h.pixel(x, y), pic.pixel(4 - x, y));
            EXPECT_EQ(v.pixel(x, y), pic.pixel(x, 2 - y));
        }
    EXPECT_EQ(h.pixel(2, 1), pic.pixel(2, 1));  // odd width: middle column stays
    Bitmap32 e;
    ImageFlipHoriz(e);
    ImageFlipVert(e);
}

TEST(GeometryTest, RotateInvariants)
{
    // 0 and 360 degrees keep the picture.
    const Bitmap32 pic = noisePicture(9, 7, 8);
    for (long double a : {0.0L, 360.0L}) {
        Bitmap32 b = pic;
        imagerotate(b, a);
        EXPECT_EQ(b, pic) << double(a);
    }
    // 180 degrees turns an odd-sized picture exactly.
    Bitmap32 r = pic;
    imagerotate(r, 180.0L);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(r.pixel(x, y), pic.pixel(8 - x, 6 - y));
    // 90 degrees of a wide picture: it stands upright in the middle five
    // columns, opaque black beside it; its left and right ends are lost.
    Bitmap32 wide = noisePicture(21, 5, 9, false);
    const Bitmap32 before = wide;
    imagerotate(wide, 90.0L);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x) {
            if (x < 8 || x > 12)
                EXPECT_EQ(wide.pixel(x, y), 0xFF000000u) << x << "," << y;
            else
                EXPECT_EQ(wide.pixel(x, y), before.pixel(10 + (2 - y), 2 - (10 - x))) << x << "," << y;
        }
    EXPECT_EQ(wide.pixel(10, 2), before.pixel(10, 2));
    // Counter-clockwise: the pixel right of the centre moves above it.
    EXPECT_EQ(wide.pixel(10, 1), before.pixel(11, 2));
    EXPECT_EQ(wide.pixel(9, 2), before.pixel(10, 1));
}

// ---- colours ----------------------------------------------------------------

TEST(ColourTest, CountColors)
{
    Bitmap32 b(4, 1);
    b.setPixel(0, 0, color32(1, 2, 3, 0));
    b.setPixel(1, 0, color32(1, 2, 3, 255));  // differs only in alpha
    b.setPixel(2, 0, color32(1, 2, 4, 0));
    b.setPixel(3, 0, color32(255, 255, 255, 9));
    EXPECT_EQ(CountColors32(b), 3);
    EXPECT_EQ(CountColors32(Bitmap32()), 0);
    EXPECT_EQ(CountColors32(Bitmap32(10, 10, 0x80FFFFFFu)), 1);
}

TEST(ColourTest, ColorAddKeepAlpha)
{
    EXPECT_EQ(ColorAddKeepAlpha(color32(10, 200, 0, 7), color32(5, 100, 0, 99)), color32(15, 255, 0, 7));
}

// ---- dithers -------------------------------------------------------------

TEST(DitherTest, FloydSteinbergKeepsOrClears)
{
    const Bitmap32 pic = noisePicture(7, 5, 10);
    Bitmap32 b0 = pic;
    Bitmap32FloydSteinbergDither(b0, 0);
    EXPECT_EQ(b0, pic);
    Bitmap32 b8 = pic;
    Bitmap32FloydSteinbergDither(b8, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(b8.pixel(x, y), pic.pixel(x, y) & 0xFF000000u);
}

TEST(DitherTest, FloydSteinbergSmallFixture)
{
    // 3 x 2, bits 4 (keep the high nibble, remainders 0..15).  First row is
    // scanned right to left, the second left to right.
    Bitmap32 b(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.setPixel(x, y, color32(0x1F, 0x20, 0x0F, 100 + x + 3 * y));
    Bitmap32FloydSteinbergDither(b, 4);
    // Row 0, x = 2 (first in its direction): remainder 15/0/15.
    //   (1,0) += 7/16 -> 15*7>>4 = 6; (1,1) += 1/16 -> 0; (2,1) += 5/16 -> 4.
    // Row 0, x = 1: value 0x1F+6 = 0x25 -> keep 0x20, rem 5; blue 15+6=21 -> 0x10, rem 5.
    //   (0,0) += 5*7>>4 = 2; (0,1) += 5*1>>4 = 0; (1,1) += 5*5>>4 = 1; (2,1) += 5*3>>4 = 0.
    // Row 0, x = 0: red 0x1F+2 = 0x21 -> 0x20 rem 1; blue 15+2 = 17 -> 0x10 rem 1.
    //   (0,1) += 1*5>>4 = 0 (last in its direction: nothing to the side).
    EXPECT_EQ(b.pixel(2, 0), color32(0x10, 0x20, 0x00, 102));
    EXPECT_EQ(b.pixel(1, 0), color32(0x20, 0x20, 0x10, 101));
    EXPECT_EQ(b.pixel(0, 0), color32(0x20, 0x20, 0x10, 100));
    // Row 1 (left to right): (0,1) = 1F/20/0F, (1,1) = 1F+1/20/0F+1 = 20/20/10,
    // (2,1) = 1F+4 = 23/20/0F+4 = 13.
    // x = 0: rem 15/0/15 -> (1,1) += 6: 26/20/16 ; x = 1: 0x20 rem 6 / 0x10 rem 6 -> (2,1) += 2.
    EXPECT_EQ(b.pixel(0, 1), color32(0x10, 0x20, 0x00, 103));
    EXPECT_EQ(b.pixel(1, 1), color32(0x20, 0x20, 0x10, 104));
    EXPECT_EQ(b.pixel(2, 1), color32(0x20, 0x20, 0x10, 105));
}

TEST(DitherTest, BlackAndWhiteOnMidGrey)
{
    Bitmap32 b(8, 8, color32(128, 128, 128, 200));
    Bitmap32FloydSteinbergDitherBW(b);
    int white = 0, black = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Color32 p = b.pixel(x, y);
            EXPECT_EQ(alphaOf(p), 200);
            if ((p & 0xFFFFFF) == 0xFFFFFF)
                ++white;
            else if ((p & 0xFFFFFF) == 0)
                ++black;
        }
    EXPECT_EQ(white + black, 64);
    EXPECT_GT(white, 16);
    EXPECT_GT(black, 16);
}

TEST(DitherTest, BlackAndWhiteSmallFixture)
{
    // 2 x 1: scanned right to left.  (1,0) = 100 -> black, error 100 each;
    // (0,0) gets round(700/16) = 44 -> 144 -> white.
    Bitmap32 b(2, 1, color32(100, 100, 100, 1));
    Bitmap32FloydSteinbergDitherBW(b);
    EXPECT_EQ(b.pixel(1, 0), color32(0, 0, 0, 1));
    EXPECT_EQ(b.pixel(0, 0), color32(255, 255, 255, 1));
}

}  // namespace
}  // namespace zib
