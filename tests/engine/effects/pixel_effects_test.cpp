/*
 * Checks the per-pixel colour effects, the mosaic, noise, HSL conversion and dithering against
 * expected pixels that are either worked out by hand or recomputed from a RandomSequence with the
 * same seed. The table test runs each effect on a 1 x 1 picture and then on an empty one. The
 * noise tests rebuild every drawn value, so they depend on the number and order of draws per
 * pixel. Inputs mostly carry alpha 0, and outputs are compared as whole 32-bit pixels, so a change
 * in how an effect sets alpha fails here.
 */
#include "engine/effects/im_effects.h"

#include "effects_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zib {
namespace {

using testfx::filled;
using testfx::noisePicture;

// One pixel in, one pixel out, for the effects that map each pixel alone.
struct PixelCase {
    const char* name;
    // Wraps the effect with its arguments fixed, so effects of different signatures fit one table.
    std::function<void(Bitmap32&)> effect;
    Color32 in;
    // Compared as the whole 32-bit pixel, alpha included.
    Color32 out;
};

// In the solarize case every channel of (200,100,50) becomes 255 minus itself, 100 and 50
// included, although they are not above 100. IncDecRGB adds its offsets and limits to 0..255:
// 200+100 gives 255, 50-100 gives 0, 3+5 gives 8. Mono noise of amount 1 keeps the pixel, as a
// draw below 1 is always 0 and half of 1 is 0.
TEST(PixelEffectsTest, Table)
{
    // Worked values: binary takes the truncated channel mean and turns white only above the
    // threshold, so (101,101,102) has mean 304/3 = 101 and is white, while a mean of exactly 100
    // is black. Saturation 0 gives the grey mean 110 of (200,100,30); at 510 each channel moves
    // twice its distance from 110, so 290, 90 and -50 are limited to 255, 90 and 0. At 128 the
    // grey 98 of (100,97,97) gets +1.004 and -0.502, truncated to 99 and 98.
    const PixelCase cases[] = {
        {"binary mean 100", [](Bitmap32& b) { Effect_ToBinary(b, 100); }, color32(100, 100, 100, 0), 0xFF000000u},
        {"binary mean 101", [](Bitmap32& b) { Effect_ToBinary(b, 100); }, color32(101, 101, 101, 0), 0xFFFFFFFFu},
        {"binary mean truncates", [](Bitmap32& b) { Effect_ToBinary(b, 100); }, color32(101, 101, 102, 0), 0xFFFFFFFFu},
        {"binary below", [](Bitmap32& b) { Effect_ToBinary(b, 100); }, color32(0, 150, 152, 9), 0xFF000000u},
        {"solarize above", [](Bitmap32& b) { Effect_Solarize(b, 100); }, color32(200, 100, 50, 0), color32(55, 155, 205)},
        {"solarize not above", [](Bitmap32& b) { Effect_Solarize(b, 100); }, color32(100, 100, 100, 0), color32(100, 100, 100)},
        {"solarize 255", [](Bitmap32& b) { Effect_Solarize(b, 255); }, color32(255, 255, 255, 0), color32(255, 255, 255)},
        {"saturation 255 keeps", [](Bitmap32& b) { Effect_Saturation(b, 255); }, color32(200, 100, 30, 0), color32(200, 100, 30)},
        {"saturation 0 grey", [](Bitmap32& b) { Effect_Saturation(b, 0); }, color32(200, 100, 30, 0), color32(110, 110, 110)},
        {"saturation 510 doubles", [](Bitmap32& b) { Effect_Saturation(b, 510); }, color32(200, 100, 30, 0), color32(255, 90, 0)},
        {"saturation truncates toward zero", [](Bitmap32& b) { Effect_Saturation(b, 128); }, color32(100, 97, 97, 0), color32(99, 98, 98)},
        {"split red", [](Bitmap32& b) { Effect_SplitColors(b, 0); }, color32(1, 2, 3, 0), color32(1, 0, 0)},
        {"split green", [](Bitmap32& b) { Effect_SplitColors(b, 1); }, color32(1, 2, 3, 0), color32(0, 2, 0)},
        {"split blue", [](Bitmap32& b) { Effect_SplitColors(b, 2); }, color32(1, 2, 3, 0), color32(0, 0, 3)},
        {"split other", [](Bitmap32& b) { Effect_SplitColors(b, 3); }, color32(1, 2, 3, 0), color32(1, 2, 3)},
        {"incdec rgb", [](Bitmap32& b) { Effect_IncDecRGB(b, 100, -100, 5); }, color32(200, 50, 3, 0), color32(255, 0, 8)},
        {"cmyk zero", [](Bitmap32& b) { Effect_IncDecCMYK(b, 0, 0, 0, 0); }, color32(200, 100, 30, 0), color32(200, 100, 30)},
        {"cmyk black", [](Bitmap32& b) { Effect_IncDecCMYK(b, 0, 0, 0, 10); }, color32(200, 100, 30, 0), color32(190, 90, 20)},
        {"cmyk cyan", [](Bitmap32& b) { Effect_IncDecCMYK(b, 20, 0, 0, 0); }, color32(200, 100, 30, 0), color32(180, 100, 30)},
        {"cmyk limit", [](Bitmap32& b) { Effect_IncDecCMYK(b, 0, 0, 300, 0); }, color32(200, 100, 30, 0), color32(200, 100, 0)},
        {"heightmap 1", [](Bitmap32& b) { Effect_Heightmap(b, 1); }, color32(200, 100, 30, 0), color32(110, 110, 110)},
        {"heightmap 2", [](Bitmap32& b) { Effect_Heightmap(b, 2); }, color32(200, 200, 200, 0), color32(144, 144, 144)},
        {"heightmap 257", [](Bitmap32& b) { Effect_Heightmap(b, 257); }, color32(200, 200, 200, 0), color32(200, 200, 200)},
        {"posterize 50", [](Bitmap32& b) { Effect_Posterize(b, 50); }, color32(25, 75, 124, 0), color32(0, 100, 100)},
        {"posterize limits", [](Bitmap32& b) { Effect_Posterize(b, 100); }, color32(255, 250, 249, 0), color32(255, 200, 200)},
        {"mono noise 0", [](Bitmap32& b) { Effect_addmononoise(b, 0); }, color32(1, 2, 3, 0), color32(1, 2, 3)},
        {"mono noise 1", [](Bitmap32& b) { Effect_addmononoise(b, 1); }, color32(1, 2, 3, 0), color32(1, 2, 3)},
        {"mosaic 1", [](Bitmap32& b) { Effect_Mosaic(b, 1); }, color32(1, 2, 3, 0), color32(1, 2, 3)},
    };
    // Each case gets a fresh 1 x 1 picture, so no case sees another's result.
    for (const PixelCase& c : cases) {
        Bitmap32 b(1, 1, c.in);
        c.effect(b);
        EXPECT_EQ(b.pixel(0, 0), c.out) << c.name;
        Bitmap32 e;
        c.effect(e);  // an empty picture stays empty
        EXPECT_TRUE(e.empty()) << c.name;
    }
}

TEST(PixelEffectsTest, ExtremeArgumentsAreSafe)
{
    const Bitmap32 pic = noisePicture(9, 7, 3);
    Random r(1);
    // Every effect gets the same extreme value for all its arguments; the check is only that each
    // call returns and the width stays 9.
    for (int v : {INT32_MIN, -256, -1, 0, 1, 255, 256, INT32_MAX}) {
        // The noise effects share r by reference, so their draws follow on from one another across
        // all values.
        const std::function<void(Bitmap32&)> effects[] = {
            [&](Bitmap32& b) { Effect_addmononoise(b, v, r); },
            [&](Bitmap32& b) { Effect_addcolornoise(b, v, r); },
            [&](Bitmap32& b) { Effect_Posterize(b, v); },
            [&](Bitmap32& b) { Effect_Solarize(b, v); },
            [&](Bitmap32& b) { Effect_ToBinary(b, v); },
            [&](Bitmap32& b) { Effect_Mosaic(b, v); },
            [&](Bitmap32& b) { Effect_Saturation(b, v); },
            [&](Bitmap32& b) { Effect_SplitColors(b, v); },
            [&](Bitmap32& b) { Effect_IncDecRGB(b, v, v, v); },
            [&](Bitmap32& b) { Effect_IncDecHSL(b, v, v, v); },
            [&](Bitmap32& b) { Effect_IncDecCMYK(b, v, v, v, v); },
            [&](Bitmap32& b) { Effect_Heightmap(b, v); },
        };
        for (const auto& e : effects) {
            // A fresh copy for every call, so each effect starts from the same noise picture.
            Bitmap32 b = pic;
            e(b);
            EXPECT_EQ(b.width(), 9);
        }
    }
}

TEST(PixelEffectsTest, PosterizeZeroDoesNothing)
{
    const Bitmap32 pic = noisePicture(4, 4, 1);
    Bitmap32 b = pic;
    // Step 0 must leave every pixel, alpha included, as it was; the equality compares whole
    // pictures.
    Effect_Posterize(b, 0);
    EXPECT_EQ(b, pic);
}

TEST(PixelEffectsTest, IntToByte)
{
    // IntToByte limits to 0..255 instead of wrapping: -1 gives 0 and 256 gives 255.
    EXPECT_EQ(IntToByte(-1), 0);
    EXPECT_EQ(IntToByte(256), 255);
    EXPECT_EQ(IntToByte(77), 77);
    EXPECT_EQ(ByteToInt(200), 200);
}

TEST(MosaicTest, BlocksFromTheTopLeft)
{
    // 12 x 7 with size 5: blocks of 5, 5, 2 columns by 5, 2 rows.
    const Bitmap32 pic = noisePicture(12, 7, 2);
    Bitmap32 b = pic;
    Effect_Mosaic(b, 5);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            // The top-left pixel of the pixel's block; for x = 11, 11/5*5 = 10, the start of the
            // last, two-column block.
            const int bx = (x / 5) * 5, by = (y / 5) * 5;
            // Mosaic output is opaque, hence the alpha bits set on the expected pixel.
            EXPECT_EQ(b.pixel(x, y), pic.pixel(bx, by) | 0xFF000000u) << x << "," << y;
        }
    Bitmap32 big = noisePicture(300, 200, 3);
    const Bitmap32 bigBefore = big;
    Effect_Mosaic(big, 7);
    // The last pixel of a 300 x 200 picture lies in the partial block that starts at 42*7 = 294
    // and 28*7 = 196.
    EXPECT_EQ(big.pixel(299, 199), bigBefore.pixel(294, 196) | 0xFF000000u);
}

TEST(NoiseTest, MonoNoiseRepeatsWithSeed)
{
    const Bitmap32 pic = filled(40, 30, color32(10, 100, 250, 0));
    // Two generators with the same seed must give the same picture.
    Random a(4321), b(4321);
    Bitmap32 x = pic, y = pic;
    Effect_addmononoise(x, 128, a);
    Effect_addmononoise(y, 128, b);
    EXPECT_EQ(x, y);
    // The drawn values, row by row: n in 0..63 for amount 128, the same n
    // on all three channels, limited at 255.
    RandomSequence seq(4321);
    for (int yy = 0; yy < 30; ++yy)
        for (int xx = 0; xx < 40; ++xx) {
            const int n = std::max(seq.next(128) - 64, 0);
            // ASSERT stops at the first mismatch, so a shift in the draw order does not print 1200
            // failures.
            ASSERT_EQ(x.pixel(xx, yy), color32(10 + n, 100 + n, std::min(250 + n, 255)));
        }
}

TEST(NoiseTest, ColourNoiseDrawsBlueGreenRed)
{
    Bitmap32 b(2, 1, color32(250, 0, 100, 0));
    Random r(99);
    Effect_addcolornoise(b, 40, r);
    RandomSequence seq(99);
    // Each pixel takes three draws of amount 40, minus 20, for blue, then green, then red.
    for (int x = 0; x < 2; ++x) {
        const int nb = std::max(seq.next(40) - 20, 0);
        const int ng = std::max(seq.next(40) - 20, 0);
        const int nr = std::max(seq.next(40) - 20, 0);
        // Red is expected modulo 256, so it wraps; green starts at 0 and blue at 100, where n of
        // at most 19 cannot overflow.
        EXPECT_EQ(b.pixel(x, 0), color32((250 + nr) % 256, ng, 100 + nb));
    }
    // A bright channel can wrap to dark: 250 + 10 gives 4.
    Bitmap32 wrap(1, 1, color32(250, 0, 0));
    Random r2(0);
    // Find a seed that gives 10 for red (the third draw).
    for (uint32_t seed = 0;; ++seed) {
        RandomSequence s(seed);
        s.next(40);
        s.next(40);
        if (s.next(40) - 20 == 10) {
            r2.setSeed(seed);
            break;
        }
    }
    Effect_addcolornoise(wrap, 40, r2);
    EXPECT_EQ(redOf(wrap.pixel(0, 0)), 4);
}

TEST(NoiseTest, LargePictureMatchesOnePass)
{
    // Split into bands on several threads, the numbers are those of one pass.
    const Bitmap32 pic = noisePicture(400, 300, 4);
    Bitmap32 b = pic;
    Random r(7);
    // Draws of amount 1000 minus 500 reach up to 499; the expected n is capped at 255, and each
    // channel sum again at 255.
    Effect_addmononoise(b, 1000, r);
    RandomSequence seq(7);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const int n = std::min(std::max(seq.next(1000) - 500, 0), 255);
            const Color32 p = pic.pixel(x, y);
            ASSERT_EQ(b.pixel(x, y), color32(std::min(redOf(p) + n, 255), std::min(greenOf(p) + n, 255),
                                             std::min(blueOf(p) + n, 255)));
        }
    // The generator moved past exactly one draw per pixel.
    EXPECT_EQ(r.seed(), seq.state());
}

TEST(HslTest, Conversions)
{
    // Worked for (200,150,100): l = (200+100)/2 = 150, s = 100*255/210 = 121, h = 3251250/153000 =
    // 21. For (255,0,128) the hue is negative: -8323200/390150 truncates to -21, and 510 - 21 =
    // 489 masked to 8 bits gives 233. Pure red has l = 255/2 = 127.
    struct Case {
        Color32 in;
        int h, s, l;
    } cases[] = {
        {color32(128, 128, 128), 0, 0, 128},
        {color32(255, 0, 0), 0, 255, 127},
        {color32(0, 255, 0), 85, 255, 127},
        {color32(0, 0, 255), 170, 255, 127},
        {color32(255, 0, 128), (((0 - 128) * 65025) / (255 * 1530) + 510) & 0xFF, 255, 127},
        {color32(200, 150, 100), ((50 * 65025) / (100 * 1530)), (100 * 255) / (510 - 300), 150},
    };
    for (const Case& c : cases) {
        uint8_t h, s, l;
        RGBtoHSL(c.in, h, s, l);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
    }
    EXPECT_EQ(HSLtoRGB(0, 0, 0), 0u);
    // HSL to RGB is not the exact inverse: full saturation at lightness 127 comes back as
    // (253,1,1), not pure red, and alpha is 0.
    EXPECT_EQ(HSLtoRGB(0, 255, 127), color32(253, 1, 1, 0));
    EXPECT_EQ(HSLtoRGB(0, 0, 200), color32(200, 200, 200, 0));
}

TEST(HslTest, ZeroOffsetsKeepColoursCloseButTransparent)
{
    const Bitmap32 pic = noisePicture(16, 16, 5);
    Bitmap32 b = pic;
    Effect_IncDecHSL(b, 0, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Color32 p = pic.pixel(x, y), q = b.pixel(x, y);
            // With zero offsets every pixel comes back with alpha 0 and each channel within 16 of
            // the original.
            EXPECT_EQ(alphaOf(q), 0);
            EXPECT_NEAR(redOf(q), redOf(p), 16);
            EXPECT_NEAR(greenOf(q), greenOf(p), 16);
            EXPECT_NEAR(blueOf(q), blueOf(p), 16);
        }
    // A hue turn of -256 is a full turn.
    Bitmap32 c = pic, d = pic;
    Effect_IncDecHSL(c, -256, 0, 0);
    Effect_IncDecHSL(d, 0, 0, 0);
    EXPECT_EQ(c, d);
}

TEST(DitherTest, LuminanceErrorDiffusion)
{
    // 3 x 2 of grey 200: luminance trunc(0.2989*200 + 0.5866*200 + 0.1145*200) = 200.
    Bitmap32 b(3, 2, color32(200, 200, 200, 0));
    // Every pixel becomes opaque black or opaque white.
    Effect_Dither(b);
    // Row 0: x0 v=200 black, q=50: cur[1]+=50, next[0..1]+=50, next[2]+=50.
    //        x1 v=250 black, q=62: cur[2]+=62, next[1]+=62 (112), next[2]+=62 (112), next[3]+=64.
    //        x2 v=262 white, v=7, q=1: next[2]+=1 (113), next[3]+=1 (65), next[4]+=4.
    // Row 1: x0 v=250 black, q=62: cur[1]=112+62.  x1 v=200+174=374 white, v=119, q=29:
    //        cur[2]=113+29=142.  x2 v=342 white.
    EXPECT_EQ(b.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(b.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixel(0, 1), 0xFF000000u);
    EXPECT_EQ(b.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixel(2, 1), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zib
