/*
 * Checks the convolution and Kuwahara (oil-paint) filters against references written out pixel by
 * pixel: referenceConvolution and referenceKuwahara give the expected bitmaps. Other tests pin
 * entries of the preset table, exact lookup of presets by key, sizes, divisors and short kernels
 * that leave the picture unchanged, clamping and the signs of sums and divisors, and the oil-paint
 * tie-break and half-to-even mean. In both references, only pixels whose whole neighbourhood lies
 * inside the picture are rewritten, with a three-argument color32, and border pixels keep their
 * input value and alpha.
 */
#include "engine/effects/im_convolution.h"

#include "effects_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zib {
namespace {

using testfx::filled;
using testfx::noisePicture;

// The convolution written out pixel by pixel, as the filter is defined.
Bitmap32 referenceConvolution(const Bitmap32& in, const int32_t* k, int n, int64_t divisor)
{
    Bitmap32 out = in;
    // r is the kernel radius, and only pixels with a full n x n neighbourhood are computed; for n
    // = 7 on a 23-pixel width, x runs from 3 to 19.
    const int r = n / 2;
    for (int y = r; y <= in.height() - 1 - r; ++y)
        for (int x = r; x <= in.width() - 1 - r; ++x) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                // Shifts of 16, 8 and 0 pick the red, green and blue bytes in turn.
                const int shift = 16 - 8 * ch;
                int64_t sum = 0;
                // The kernel is read row-major: row i pairs with the vertical offset i - r and
                // column j with the horizontal offset j - r.
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        sum += int64_t(k[i * n + j]) *
                               ((in.pixel(x - r + j, y - r + i) >> shift) & 0xFF);
                // The sum is 64-bit so that large coefficients cannot overflow it. Division
                // truncates toward zero before the clamp, so 700 / 3 gives 233 and a negative
                // quotient gives 0.
                v[ch] = int(std::clamp<int64_t>(sum / divisor, 0, 255));
            }
            out.setPixel(x, y, color32(v[0], v[1], v[2]));
        }
    return out;
}

TEST(ConvolutionTest, EveryPresetMatchesTheFormula)
{
    const Bitmap32 pic = noisePicture(23, 17, 3);
    for (const ConvolutionPreset& p : convolutionPresets()) {
        for (int n : {3, 5, 7}) {
            Bitmap32 b = pic;
            // The expected bitmap reads the first n x n entries of the 7 x 7 record as one block,
            // with the divisor taken from kKernelDivisorIndex.
            ApplyConvolution(b, p.kernel, n);
            EXPECT_EQ(b, referenceConvolution(pic, p.kernel.data(), n, p.kernel[kKernelDivisorIndex]))
                << p.name << " size " << n;
        }
    }
}

TEST(ConvolutionTest, PresetTable)
{
    const auto& presets = convolutionPresets();
    EXPECT_STREQ(presets[0].name, "No filtering");
    // Index 24 is 3 x 7 + 3, the centre of the 7 x 7 record.
    EXPECT_EQ(presets[0].kernel[24], 1);
    // Bartlett: a(i) a(j), a = 1 2 3 4 3 2 1, over 256.
    EXPECT_EQ(presets[6].kernel[3 * 7 + 3], 16);
    EXPECT_EQ(presets[6].kernel[0], 1);
    EXPECT_EQ(presets[6].kernel[kKernelDivisorIndex], 256);
    int sum = 0;
    for (int i = 0; i < 49; ++i)
        sum += presets[6].kernel[size_t(i)];
    EXPECT_EQ(sum, 256);
    EXPECT_EQ(presets[7].kernel[3 * 7 + 3], 67);
    EXPECT_EQ(presets[7].kernel[kKernelDivisorIndex], 999);
    // 3 x 3 kernels sit in the centre of the 7 x 7 record.
    EXPECT_EQ(presets[9].kernel[2 * 7 + 2], 1);
    EXPECT_EQ(presets[9].kernel[3 * 7 + 3], 4);
    // 5 x 5 kernels too.
    EXPECT_EQ(presets[11].kernel[3 * 7 + 3], 8);
    EXPECT_EQ(presets[11].kernel[1 * 7 + 1], 0);
    EXPECT_EQ(presets[11].kernel[1 * 7 + 2], 1);
    // Waggle: three ones, over 3.
    EXPECT_EQ(presets[26].kernel[0 * 7 + 1], 1);
    EXPECT_EQ(presets[26].kernel[1 * 7 + 6], 1);
    EXPECT_EQ(presets[26].kernel[6 * 7 + 2], 1);
    EXPECT_EQ(presets[27].kernel[3 * 7 + 3], 168);
    int keys = 0;
    for (const auto& p : presets)
        keys += p.key != nullptr;
    EXPECT_EQ(keys, 12);
}

TEST(ConvolutionTest, KeysAreExact)
{
    const Bitmap32 pic = noisePicture(12, 12, 5);
    for (const ConvolutionPreset& p : convolutionPresets()) {
        if (p.key == nullptr)
            continue;
        Bitmap32 b = pic;
        // Lookup by key runs the full 7 x 7 record, which is why the expected bitmap uses size 7.
        Convolution(b, p.key);
        EXPECT_EQ(b, referenceConvolution(pic, p.kernel.data(), 7, p.kernel[kKernelDivisorIndex]))
            << p.key;
    }
    // Keys must match exactly: a different case, a trailing space, an empty string or a name that
    // is not a key leaves the picture unchanged.
    for (const char* key : {"blur", "Blur", "BLUR ", "", "NOSUCH", "TRACECONTOUR"}) {
        Bitmap32 b = pic;
        Convolution(b, key);
        EXPECT_EQ(b, pic) << key;
    }
}

TEST(ConvolutionTest, BlurKeyBlursInnerPixels)
{
    // A single white dot on black: BLUR spreads it as 1 2 1 / 2 4 2 / 1 2 1 over 16.
    Bitmap32 b = filled(11, 11, color32(0, 0, 0, 10));
    // Worked values: 160 x 4 / 16 = 40 at the centre, 160 x 2 / 16 = 20 at an edge neighbour and
    // 160 / 16 = 10 at a corner neighbour; (3, 3) is two pixels away and gets 0.
    b.setPixel(5, 5, color32(160, 160, 160, 10));
    Convolution(b, "BLUR");
    EXPECT_EQ(b.pixel(5, 5), color32(40, 40, 40));
    EXPECT_EQ(b.pixel(4, 5), color32(20, 20, 20));
    EXPECT_EQ(b.pixel(4, 4), color32(10, 10, 10));
    EXPECT_EQ(b.pixel(3, 3), color32(0, 0, 0));
    // The three-pixel border keeps colour and alpha.
    EXPECT_EQ(b.pixel(2, 5), color32(0, 0, 0, 10));
    EXPECT_EQ(b.pixel(8, 8), color32(0, 0, 0, 10));
}

TEST(ConvolutionTest, SobelOnUniformGrey)
{
    Bitmap32 b = filled(10, 9, color32(128, 128, 128, 100));
    Convolution(b, "SOBELPASS");
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x) {
            // For a 10 x 9 picture with radius 3, the inner area is x from 3 to 6 and y from 3 to
            // 5.
            const bool inner = x >= 3 && x <= 6 && y >= 3 && y <= 5;
            EXPECT_EQ(b.pixel(x, y), inner ? color32(0, 0, 0) : color32(128, 128, 128, 100))
                << x << "," << y;
        }
}

TEST(ConvolutionTest, ShiftKernelMovesThePicture)
{
    // Only coefficient: 1 at row 1, column 5: each inner pixel takes the pixel
    // two columns right and two rows up.
    KernelRecord k{};
    // Row 1, column 5 is offset by -2 rows and +2 columns from the centre (3, 3), so output (x, y)
    // reads input (x + 2, y - 2).
    k[1 * 7 + 5] = 1;
    k[kKernelDivisorIndex] = 1;
    const Bitmap32 pic = noisePicture(12, 10, 8, false);
    Bitmap32 b = pic;
    ApplyConvolution(b, k, 7);
    // With width 12 and height 10 the inner area is x from 3 to 8 and y from 3 to 6.
    for (int y = 3; y <= 6; ++y)
        for (int x = 3; x <= 8; ++x)
            EXPECT_EQ(b.pixel(x, y), pic.pixel(x + 2, y - 2));
}

TEST(ConvolutionTest, SizesThatDoNothing)
{
    const Bitmap32 pic = noisePicture(9, 9, 2);
    // Preset 9 is a 3 x 3 kernel, with centre 4 as checked in PresetTable.
    KernelRecord k = convolutionPresets()[9].kernel;
    struct Case {
        int size;
        int w, h;
    } cases[] = {{4, 9, 9}, {0, 9, 9}, {9, 9, 9}, {3, 2, 9}, {3, 9, 2}, {5, 4, 9}, {7, 9, 6}, {7, 0, 0}};
    for (const Case& c : cases) {
        Bitmap32 b = pic.copy(QRect(0, 0, c.w, c.h));
        const Bitmap32 before = b;
        ApplyConvolution(b, k, c.size);
        EXPECT_EQ(b, before) << c.size << " " << c.w << "x" << c.h;
    }
    // Exactly N wide and high: only the centre pixel changes.
    Bitmap32 b = pic.copy(QRect(0, 0, 3, 3));
    const int32_t one[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    ApplyConvolution3x3(b, one, 1);
    // The centre coefficient 1 over divisor 1 keeps the colour, but rewriting the pixel makes its
    // alpha 255.
    EXPECT_EQ(b.pixel(1, 1), pic.pixel(1, 1) | 0xFF000000u);
    EXPECT_EQ(b.pixel(0, 0), pic.pixel(0, 0));
}

TEST(ConvolutionTest, DivisorZeroIsSkipped)
{
    const Bitmap32 pic = noisePicture(9, 9, 4);
    KernelRecord k = convolutionPresets()[9].kernel;
    // A zero divisor leaves the picture unchanged for every size, whether called through
    // ApplyConvolution or directly.
    k[kKernelDivisorIndex] = 0;
    for (int n : {3, 5, 7}) {
        Bitmap32 b = pic;
        ApplyConvolution(b, k, n);
        EXPECT_EQ(b, pic);
    }
    Bitmap32 b = pic;
    ApplyConvolution5x5(b, std::span<const int32_t>(k.data(), 25), 0);
    EXPECT_EQ(b, pic);
}

TEST(ConvolutionTest, ShortKernelSpanIsRefused)
{
    const Bitmap32 pic = noisePicture(9, 9, 4);
    // Eight coefficients are one short of 3 x 3, so the call leaves the picture unchanged.
    const int32_t eight[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Bitmap32 b = pic;
    ApplyConvolution3x3(b, eight, 1);
    EXPECT_EQ(b, pic);
}

TEST(ConvolutionTest, LimitsAndSigns)
{
    // Each case has a single centre coefficient on an (n + 2)-square picture, so the inner area is
    // 3 x 3 and its middle is checked. For example, 3 x 100 / 4 = 75 and 200000 x 77 / 200000 =
    // 77.
    struct Case {
        int32_t centre;
        int divisor;
        int in;
        int out;
    } cases[] = {
        {-1, 1, 100, 0},     // negative sum gives 0
        {3, 1, 100, 255},    // above 255 x divisor gives 255
        {3, 4, 100, 75},     // 300 div 4
        {7, 3, 100, 233},    // 700 div 3 truncates
        {-3, -4, 100, 75},   // both negative
        {3, -4, 100, 0},     // negative quotient
        {1, 70000, 255, 0},  // large divisor
        {200000, 200000, 77, 77},
        {2000000000, 1, 1, 255},  // products beyond 32 bits
        {INT32_MIN, -1, 1, 255},
    };
    for (const Case& c : cases) {
        for (int n : {3, 5, 7}) {
            std::vector<int32_t> k(size_t(n * n), 0);
            k[size_t(n * n / 2)] = c.centre;
            Bitmap32 b = filled(n + 2, n + 2, color32(c.in, c.in, c.in, 0));
            if (n == 3)
                ApplyConvolution3x3(b, k, c.divisor);
            else if (n == 5)
                ApplyConvolution5x5(b, k, c.divisor);
            else
                ApplyConvolution7x7(b, k, c.divisor);
            EXPECT_EQ(b.pixel(n / 2 + 1, n / 2 + 1), color32(c.out, c.out, c.out))
                << c.centre << "/" << c.divisor << " n=" << n;
        }
    }
}

TEST(ConvolutionTest, LargePictureMatchesFormula)
{
    // Big enough to be split into bands on several threads.
    const Bitmap32 pic = noisePicture(300, 200, 9);
    // The kernel is symmetric, mixes signs and uses divisor 27, so clamping at both ends takes
    // place on noise input.
    const int32_t k5[25] = {1, 2, 3, 2, 1, 2, -4, 6, -4, 2, 3, 6, 9, 6, 3, 2, -4, 6, -4, 2, 1, 2, 3, 2, 1};
    Bitmap32 b = pic;
    ApplyConvolution5x5(b, k5, 27);
    EXPECT_EQ(b, referenceConvolution(pic, k5, 5, 27));
}

// ---- Kuwahara -----------------------------------------------------------

// The oil-paint filter written out as defined: four regions, sample
// standard deviations, first smallest wins, mean rounded half to even.
Bitmap32 referenceKuwahara(const Bitmap32& in)
{
    // Region A covers rows y-2..y-1 and columns x-2..x; B rows y-2..y, columns x..x+1; C rows
    // y..y+2, columns x-1..x; D rows y+1..y+2, columns x..x+2. Each region holds six pixels.
    Bitmap32 out = in;
    for (int y = 2; y <= in.height() - 3; ++y)
        for (int x = 2; x <= in.width() - 3; ++x) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int shift = 16 - 8 * ch;
                auto val = [&](int xx, int yy) { return double((in.pixel(xx, yy) >> shift) & 0xFF); };
                std::vector<std::vector<double>> regions(4);
                for (int yy = y - 2; yy <= y - 1; ++yy)
                    for (int xx = x - 2; xx <= x; ++xx)
                        regions[0].push_back(val(xx, yy));
                for (int yy = y - 2; yy <= y; ++yy)
                    for (int xx = x; xx <= x + 1; ++xx)
                        regions[1].push_back(val(xx, yy));
                for (int yy = y; yy <= y + 2; ++yy)
                    for (int xx = x - 1; xx <= x; ++xx)
                        regions[2].push_back(val(xx, yy));
                for (int yy = y + 1; yy <= y + 2; ++yy)
                    for (int xx = x; xx <= x + 2; ++xx)
                        regions[3].push_back(val(xx, yy));
                // bestSd starts huge, so the first region is always taken, and the strict < below
                // keeps the earlier region on ties.
                double bestSd = 1e300, bestMean = 0;
                for (auto& r : regions) {
                    double s = 0;
                    for (double d : r)
                        s += d;
                    const double mean = s / 6;
                    double q = 0;
                    for (double d : r)
                        q += (d - mean) * (d - mean);
                    // Compare on the exact integer 36 x variance to avoid
                    // rounding between equal spreads.
                    const double key = std::round(q * 36);
                    if (key < bestSd) {
                        bestSd = key;
                        bestMean = s;
                    }
                }
                // nearbyint uses the current rounding mode, round-half-to-even by default, so a
                // sum of 15 gives 2.5 and then 2.
                v[ch] = int(std::nearbyint(bestMean / 6));
            }
            out.setPixel(x, y, color32(v[0], v[1], v[2]));
        }
    return out;
}

TEST(KuwaharaTest, MatchesDefinition)
{
    for (auto [w, h, seed] : {std::tuple{5, 5, 1}, std::tuple{9, 7, 2}, std::tuple{31, 12, 3},
                              std::tuple{200, 90, 4}}) {
        const Bitmap32 pic = noisePicture(w, h, uint32_t(seed));
        Bitmap32 b = pic;
        Kuwahara5x5(b);
        EXPECT_EQ(b, referenceKuwahara(pic)) << w << "x" << h;
    }
}

TEST(KuwaharaTest, FromAnotherSource)
{
    const Bitmap32 src = noisePicture(40, 30, 6);
    Bitmap32 inPlace = src;
    Kuwahara5x5(inPlace);
    // The destination is prefilled, so its border shows it was not written. Its inner pixels must
    // equal the in-place result, which shows the filter reads only from src.
    Bitmap32 dst(40, 30, 0x12345678u);
    Kuwahara5x5(dst, src);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inner = x >= 2 && x < 38 && y >= 2 && y < 28;
            EXPECT_EQ(dst.pixel(x, y), inner ? inPlace.pixel(x, y) : 0x12345678u);
        }
    // A width of 39 against the source's 40 leaves the destination unchanged.
    Bitmap32 other(39, 30, 7);
    Kuwahara5x5(other, src);  // sizes differ: nothing
    EXPECT_EQ(other, Bitmap32(39, 30, 7));
}

TEST(KuwaharaTest, TieGoesToTheEarlierRegion)
{
    // Around the centre (2, 2) of a 5 x 5 picture: A = rows 0-1, cols 0-2;
    // B = rows 0-2, cols 2-3; C = rows 2-4, cols 1-2; D = rows 3-4, cols 2-4.
    // A and D are uniform with different values, B and C are not.
    const int grid[5][5] = {
        {10, 10, 10, 0, 250},
        {10, 10, 10, 250, 0},
        {0, 250, 0, 250, 0},
        {250, 0, 20, 20, 20},
        {0, 250, 20, 20, 20},
    };
    // Region A is all 10 and D all 20, both with zero spread, so they tie and A, checked first,
    // wins. Setting (0, 0) to 11 gives A some spread and lets D win.
    auto make = [&](bool spoilA) {
        Bitmap32 b(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                b.setPixel(x, y, color32(grid[y][x], grid[y][x], grid[y][x]));
        if (spoilA)
            b.setPixel(0, 0, color32(11, 11, 11));
        return b;
    };
    Bitmap32 tie = make(false);
    Kuwahara5x5(tie);
    EXPECT_EQ(tie.pixel(2, 2), color32(10, 10, 10));  // equal spread: A before D
    Bitmap32 spoilt = make(true);
    Kuwahara5x5(spoilt);
    EXPECT_EQ(spoilt.pixel(2, 2), color32(20, 20, 20));  // D strictly smaller
}

TEST(KuwaharaTest, MeanRoundsHalfToEven)
{
    struct Case {
        int values[6];
        int mean;
    } cases[] = {
        {{0, 0, 0, 1, 1, 1}, 0},  // 3/6 = 0.5 -> 0
        {{1, 1, 1, 2, 2, 2}, 2},  // 9/6 = 1.5 -> 2
        {{2, 2, 2, 3, 3, 3}, 2},  // 15/6 = 2.5 -> 2
        {{0, 0, 0, 0, 1, 1}, 0},  // 2/6
        {{0, 0, 1, 1, 1, 1}, 1},  // 4/6
    };
    for (const Case& c : cases) {
        // Region A (rows 0-1, cols 0-2 of a 5 x 5) holds the values; the
        // others are made very uneven so that A is the most uniform.
        Bitmap32 b(5, 5);
        const int wild[5][5] = {{0, 0, 0, 255, 0},
                                {0, 0, 0, 0, 255},
                                {255, 0, 0, 255, 0},
                                {0, 255, 0, 255, 0},
                                {255, 0, 255, 0, 255}};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                b.setPixel(x, y, color32(wild[y][x], wild[y][x], wild[y][x]));
        // Value i goes to (i % 3, i / 3), filling region A; the 0 and 255 pixels of the wild grid
        // make B, C and D spread far more widely.
        for (int i = 0; i < 6; ++i) {
            const int v = c.values[i];
            b.setPixel(i % 3, i / 3, color32(v, v, v));
        }
        Kuwahara5x5(b);
        EXPECT_EQ(b.pixel(2, 2), color32(c.mean, c.mean, c.mean)) << c.mean;
    }
}

TEST(KuwaharaTest, UniformAndEdges)
{
    Bitmap32 b = filled(8, 8, color32(90, 40, 200, 7));
    Kuwahara5x5(b);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inner = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            // For an 8 x 8 picture, the inner area is 2 to 5 on both axes; those pixels keep their
            // colour but become opaque, while the border keeps alpha 7.
            EXPECT_EQ(b.pixel(x, y), color32(90, 40, 200, inner ? 255 : 7));
        }
    // Left half black, right half white: the edge stays sharp.
    Bitmap32 e(12, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            e.setPixel(x, y, x < 6 ? color32(0, 0, 0) : color32(255, 255, 255));
    Kuwahara5x5(e);
    // At each inner pixel, at least one region lies wholly on one side of the edge and has zero
    // spread. At x = 5, region A (columns 3 to 5) is all black; at x = 6, region B (columns 6 to
    // 7) is all white.
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 9; ++x)
            EXPECT_EQ(e.pixel(x, y), x < 6 ? color32(0, 0, 0) : color32(255, 255, 255)) << x;
    // Too small: unchanged.
    for (auto [w, h] : {std::pair{4, 9}, std::pair{9, 4}, std::pair{0, 0}}) {
        // noisePicture is given at least 1 x 1, and the copy then cuts it to w x h, which gives 0
        // x 0 for the last case.
        Bitmap32 s = noisePicture(std::max(w, 1), std::max(h, 1), 3).copy(QRect(0, 0, w, h));
        const Bitmap32 before = s;
        Kuwahara5x5(s);
        EXPECT_EQ(s, before);
    }
}

TEST(ConvolutionTest, Set255)
{
    struct Case {
        int in, out;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {1000, 255}};
    // Set255 clamps to 0..255: -5 gives 0 and 1000 gives 255, and values inside the range pass
    // through.
    for (const Case& c : cases)
        EXPECT_EQ(Set255(c.in), c.out);
}

}  // namespace
}  // namespace zib
