/*
 * Runs each effect from im_neighbourhood.h in place on small pictures built by pattern, fromTable
 * or greys, then compares every pixel with a fixed table of exact ARGB values or with a reference
 * built from another effect or a plain sort. Because the tables are exact, any change to rounding,
 * edge handling or the order in which pixels are read and written shows up as a mismatch. The last
 * test only checks that every effect keeps the width and height of empty, one-pixel and thin
 * pictures.
 */
#include "engine/effects/im_neighbourhood.h"

#include "tests/engine/effects/pixel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace zib;
using zib::testing::expectPixels;
using zib::testing::fromTable;
using zib::testing::pattern;

namespace {

// Builds a w x h picture of greys from row-major values, where entry y * w + x becomes color32(g,
// g, g); v must hold at least w * h entries.
Bitmap32 greys(int w, int h, const std::vector<int>& v)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = v[size_t(y * w + x)];
            b.setPixel(x, y, color32(g, g, g));
        }
    return b;
}
}  // namespace

TEST(Neighbourhood, EmbossFromThePixelBelow)
{
    // Each channel becomes (own - below) / 2 + 127, so red at the top is (10 - 200) / 2 + 127 = 32
    // and blue in the middle is (0 - 70) / 2 + 127 = 92; the last row has no pixel below and keeps
    // its colour and its alpha of 0x80.
    Bitmap32 b = fromTable(1, 3, {color32(10, 20, 30, 9), color32(200, 100, 0, 9), color32(50, 60, 70, 0x80)});
    Effect_Emboss(b);
    expectPixels(b, fromTable(1, 3, {color32(32, 87, 142), color32(202, 147, 92), color32(50, 60, 70, 0x80)}));

    // Equal neighbours give a difference of 0, so every row but the last becomes 127 grey, while
    // the last row keeps (90, 0, 255) with alpha 0.
    Bitmap32 uniform(4, 3, color32(90, 0, 255, 0));
    Effect_Emboss(uniform);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(uniform.pixel(x, 0), color32(127, 127, 127));
        EXPECT_EQ(uniform.pixel(x, 1), color32(127, 127, 127));
        EXPECT_EQ(uniform.pixel(x, 2), color32(90, 0, 255, 0));
    }
}

TEST(Neighbourhood, SplitblurInPlaceWithEdgeRows)
{
    // Distance 1: rows above are read with their new values; at the bottom
    // and right edges the last row and column stand in.
    Bitmap32 b = pattern(4, 3);
    Effect_Splitblur(b, 1);
    expectPixels(b, fromTable(4, 3, {
        0xFF56A22Fu, 0xFF83A455u, 0xFF769593u, 0xFF8077B1u,
        0xFF6A7866u, 0xFF745A84u, 0xFF5C9E71u, 0xFF66808Fu,
        0xFF6B5B7Fu, 0xFF5A6888u, 0xFF688271u, 0xFF659967u,
    }));

    Bitmap32 c = pattern(5, 5);
    Effect_Splitblur(c, 2);
    expectPixels(c, fromTable(5, 5, {
        0xFF617C6Au, 0xFF569363u, 0xFFAB4074u, 0xFF766B77u, 0xFF983C8Au,
        0xFF825967u, 0xFF77B0A0u, 0xFF3C4DA1u, 0xFF4788B4u, 0xFF455583u,
        0xFFA55888u, 0xFF6F7463u, 0xFF7A6386u, 0xFF858E49u, 0xFFA75F5Cu,
        0xFF915392u, 0xFF6C8382u, 0xFF6E6084u, 0xFF789C57u, 0xFF776965u,
        0xFFA95894u, 0xFF797558u, 0xFF966968u, 0xFF7C7850u, 0xFF86705Du,
    }));

    // A distance of 0 or less changes nothing; one larger than the picture
    // stays inside it.
    for (int d : {0, -1, -100}) {
        // Distances of zero or below leave the picture exactly as pattern made it.
        Bitmap32 p = pattern(5, 4);
        Effect_Splitblur(p, d);
        EXPECT_EQ(p, pattern(5, 4)) << d;
    }
    Bitmap32 far = pattern(3, 2);
    Effect_Splitblur(far, 1000000);
    // Pixel (0, 0): its own row and column, the last row and the last column.
    const Bitmap32 p = pattern(3, 2);
    const Color32 q[4] = {p.pixel(0, 0), p.pixel(0, 1), p.pixel(2, 0), p.pixel(2, 1)};
    // The four channel values are summed and shifted right by 2, so the mean is truncated, and a
    // sum of 1021 gives 255.
    auto sum = [&](int (*ch)(Color32)) { return (ch(q[0]) + ch(q[1]) + ch(q[2]) + ch(q[3])) >> 2; };
    EXPECT_EQ(far.pixel(0, 0), color32(sum(redOf), sum(greenOf), sum(blueOf)));
}

TEST(Neighbourhood, GaussianBlurIsSplitblurPassesPlusOneTimes)
{
    // A count of 0 must equal a single Splitblur pass of distance 1.
    Bitmap32 once = pattern(6, 5), ref = pattern(6, 5);
    Effect_GaussianBlur(once, 0);
    Effect_Splitblur(ref, 1);
    EXPECT_EQ(once, ref);

    Bitmap32 thrice = pattern(6, 5);
    Effect_GaussianBlur(thrice, 2);
    // ref already holds the pass from the first check, so these two calls bring it to three
    // passes, matching a count of 2.
    Effect_Splitblur(ref, 1);
    Effect_Splitblur(ref, 1);
    EXPECT_EQ(thrice, ref);

    Bitmap32 none = pattern(6, 5);
    // A count of -1 gives -1 + 1 = 0 passes, so nothing changes.
    Effect_GaussianBlur(none, -1);
    EXPECT_EQ(none, pattern(6, 5));
}

TEST(Neighbourhood, MedianOfTheWindowInsideThePicture)
{
    // Corners use 9 pixels (index 4), the middle of an edge 15 (index
    // round(7.5) = 8), the centre 25 (index 12).
    Bitmap32 b = pattern(5, 5);
    Effect_Median(b);
    expectPixels(b, fromTable(5, 5, {
        0xFF6C7C57u, 0xFF6C9981u, 0xFF758D81u, 0xFF757C90u, 0xFF755E90u,
        0xFF6C7C81u, 0xFF6C9981u, 0xFF6C7C81u, 0xFF757C90u, 0xFF987B90u,
        0xFF8F7C81u, 0xFF758D81u, 0xFF6C7B74u, 0xFF757C74u, 0xFF987B90u,
        0xFF986A90u, 0xFF8F7C90u, 0xFF6C7B90u, 0xFF6C7C90u, 0xFF6C6A90u,
        0xFF8F4D94u, 0xFF8F6A94u, 0xFF8F7BA6u, 0xFF6C9894u, 0xFF6C6A69u,
    }));

    // Every window around the lone white pixel holds at least nine pixels with one white among
    // them, so the median index always lands on black and the dot disappears.
    Bitmap32 dot(7, 6, color32(0, 0, 0));
    dot.setPixel(3, 2, color32(255, 255, 255));
    Effect_Median(dot);
    EXPECT_EQ(dot, Bitmap32(7, 6, color32(0, 0, 0)));

    // Two pixels: index round(1) = 1, the larger value; one pixel: itself.
    Bitmap32 pair = greys(2, 1, {10, 30});
    Effect_Median(pair);
    expectPixels(pair, greys(2, 1, {30, 30}));
    // The alpha of 4 is not kept: the result equals the three-argument color32(1, 2, 3).
    Bitmap32 single(1, 1, color32(1, 2, 3, 4));
    Effect_Median(single);
    EXPECT_EQ(single.pixel(0, 0), color32(1, 2, 3));
}

TEST(Neighbourhood, MedianAgreesWithAPlainSortOfEveryWindow)
{
    // Larger pictures, where most windows lie wholly inside, against a plain
    // sort of the clipped window.
    for (auto [w, h] : {std::pair{23, 17}, std::pair{5, 5}, std::pair{6, 9}, std::pair{4, 8},
                        std::pair{9, 4}, std::pair{40, 6}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Bitmap32 src = pattern(w, h);
        Bitmap32 b = src;
        Effect_Median(b);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Each channel is sorted on its own, so the expected colour can mix red, green and
                // blue taken from different pixels of the window.
                int want[3];
                for (int ch = 0; ch < 3; ++ch) {
                    std::vector<int> v;
                    for (int yy = y - 2; yy <= y + 2; ++yy)
                        for (int xx = x - 2; xx <= x + 2; ++xx)
                            if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                                v.push_back(int(src.pixel(xx, yy) >> (16 - 8 * ch)) & 0xFF);
                    std::sort(v.begin(), v.end());
                    // nearbyint uses the default rounding to nearest, with ties going to even: 15
                    // pixels give 7.5, which becomes 8, 9 give 4.5, which becomes 4, and 2 give 1.
                    want[ch] = v[size_t(std::nearbyint(v.size() / 2.0))];
                }
                ASSERT_EQ(b.pixel(x, y), color32(want[0], want[1], want[2])) << x << "," << y;
            }
    }
}

TEST(Neighbourhood, ErosionDilationBoxMeanAndMode)
{
    // Mode 0 keeps the smaller of box grey and own grey, mode 1 the larger;
    // the outer edge keeps its colours and alpha.
    Bitmap32 m0 = pattern(5, 4);
    // Inner pixels become opaque grey while the one-pixel ring keeps the original values with
    // their alpha.
    Effect_ErosionDilation(m0, 0, 0);
    expectPixels(m0, fromTable(5, 4, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u,
        0x816CE544u, 0xFF6D6D6Du, 0xFF787878u, 0xFF7C7C7Cu, 0x85404174u,
        0x82CD0281u, 0xFF656565u, 0xFF666666u, 0xFF757575u, 0x86A15EB1u,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x87027BEEu,
    }));
    Bitmap32 m1 = pattern(5, 4);
    Effect_ErosionDilation(m1, 0, 1);
    expectPixels(m1, fromTable(5, 4, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u,
        0x816CE544u, 0xFF7C7C7Cu, 0xFF7D7D7Du, 0xFF8C8C8Cu, 0x85404174u,
        0x82CD0281u, 0xFF727272u, 0xFF7D7D7Du, 0xFF797979u, 0x86A15EB1u,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x87027BEEu,
    }));
    Bitmap32 twice = pattern(5, 4);
    // With a first argument of 1 and mode 7, the lower inner row matches mode 0 and the upper one
    // is darker still (0x6A against 0x6D).
    Effect_ErosionDilation(twice, 1, 7);
    expectPixels(twice, fromTable(5, 4, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u,
        0x816CE544u, 0xFF6A6A6Au, 0xFF737373u, 0xFF7A7A7Au, 0x85404174u,
        0x82CD0281u, 0xFF656565u, 0xFF666666u, 0xFF757575u, 0x86A15EB1u,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x87027BEEu,
    }));
    Bitmap32 none = pattern(5, 4);
    Effect_ErosionDilation(none, -1, 0);
    EXPECT_EQ(none, pattern(5, 4));
}

TEST(Neighbourhood, AverageRoundsTiesToEven)
{
    // Only the inner 2 x 2 changes; the ring keeps its colours and alpha.
    Bitmap32 b = pattern(4, 4);
    Effect_Average(b);
    expectPixels(b, fromTable(4, 4, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u,
        0x816CE544u, 0xFF717C60u, 0xFF76738Au, 0x840BAAEFu,
        0x82CD0281u, 0xFF62698Eu, 0xFF677086u, 0x856CC72Cu,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u,
    }));

    // Centre weight 4: red 2 gives 8/16 = 0.5 -> 0, green 6 gives 1.5 -> 2,
    // blue 255 gives 63.75 -> 64.
    Bitmap32 c(3, 3, color32(0, 0, 0));
    c.setPixel(1, 1, color32(2, 6, 255));
    Effect_Average(c);
    EXPECT_EQ(c.pixel(1, 1), color32(0, 2, 64));
}

TEST(Neighbourhood, FreiChenSumsFourEdgeResponses)
{
    // Inner pixels: the saturated sum of the four responses; the outer edge,
    // which no response reaches, the saturated fourfold of its old colours.
    Bitmap32 b = pattern(4, 4);
    // The draw mode is set before the call and checked afterwards, so the effect must restore
    // whatever mode it finds.
    b.setDrawMode(DrawMode::Opaque);
    Effect_FreiChen(b);
    expectPixels(b, fromTable(4, 4, {
        0xFF2CFF1Cu, 0xFFFFFF68u, 0xFFFFFFFFu, 0xFFFFFFFFu,
        0xFFFFFFFFu, 0xFF008500u, 0xFF322836u, 0xFF2CFFFFu,
        0xFFFF08FFu, 0xFF32693Fu, 0xFF000047u, 0xFFFFFFB0u,
        0xFFB87CFFu, 0xFFFFFFFFu, 0xFFFFFF28u, 0xFFFFFFFFu,
    }));
    EXPECT_EQ(b.drawMode(), DrawMode::Opaque);

    // A uniform picture has no edges inside.
    Bitmap32 flat(5, 5, color32(40, 40, 40));
    Effect_FreiChen(flat);
    // Inside a uniform picture every response is 0; the edge pixel becomes 4 * 40 = 160 in each
    // channel.
    EXPECT_EQ(flat.pixel(2, 2), color32(0, 0, 0));
    EXPECT_EQ(flat.pixel(0, 0), color32(160, 160, 160));
}

TEST(Neighbourhood, GreyMorphologyTables)
{
    // A zero entry marks an inner pixel that withInner fills in; the ring keeps the pattern's
    // values and alpha.
    const std::vector<Color32> edge = {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u,
        0x816CE544u, 0, 0, 0, 0x85404174u,
        0x82CD0281u, 0, 0, 0, 0x86A15EB1u,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x87027BEEu,
    };
    auto withInner = [&](std::vector<int> inner) {
        std::vector<Color32> px = edge;
        // Row-major indices of the inner 3 x 2 block of a 5 x 4 picture: (1,1), (2,1), (3,1),
        // (1,2), (2,2), (3,2).
        const int at[6] = {6, 7, 8, 11, 12, 13};
        for (int i = 0; i < 6; ++i)
            px[size_t(at[i])] = color32(inner[size_t(i)], inner[size_t(i)], inner[size_t(i)]);
        return fromTable(5, 4, px);
    };
    const struct {
        const char* name;
        void (*fn)(Bitmap32&);
        std::vector<int> inner;
    } cases[] = {
        {"dilation", Effect_GreyScaleDilation, {0x94, 0xA3, 0xA3, 0xA3, 0xB3, 0xB3}},
        {"erosion", Effect_GreyScaleErosion, {0x3D, 0x3D, 0x51, 0x4F, 0x4F, 0x4F}},
        // The kept edge is brighter than the inner pixels, so opening ends
        // like dilation and closing like erosion on this picture.
        {"opening", Effect_GreyScaleOpening, {0x94, 0xA3, 0xA3, 0xA3, 0xB3, 0xB3}},
        {"closing", Effect_GreyScaleClosing, {0x3D, 0x3D, 0x51, 0x4F, 0x4F, 0x4F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 b = pattern(5, 4);
        c.fn(b);
        expectPixels(b, withInner(c.inner));
    }

    Bitmap32 hm = pattern(5, 4);
    // Unlike the other morphology effects, hit-and-miss turns the ring opaque black instead of
    // keeping it.
    Effect_GreyScaleItandMiss(hm);
    expectPixels(hm, fromTable(5, 4, {
        0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
        0xFF000000u, 0xFF575757u, 0xFF666666u, 0xFF525252u, 0xFF000000u,
        0xFF000000u, 0xFF545454u, 0xFF646464u, 0xFF646464u, 0xFF000000u,
        0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
    }));
}

TEST(Neighbourhood, OpeningRemovesABrightDotAndClosingADarkOne)
{
    std::vector<int> v(25, 50);
    v[12] = 200;
    // The single 200 dot on a 50 background must vanish completely under opening.
    Bitmap32 open = greys(5, 5, v);
    Effect_GreyScaleOpening(open);
    EXPECT_EQ(open, greys(5, 5, std::vector<int>(25, 50)));

    // Closing keeps the bright dot (it grows, then shrinks back).
    Bitmap32 close = greys(5, 5, v);
    Effect_GreyScaleClosing(close);
    EXPECT_EQ(close, greys(5, 5, v));

    std::vector<int> d(25, 200);
    d[12] = 20;
    // A dark 20 dot on a 200 background is filled in by closing, the mirror case of the opening
    // check.
    Bitmap32 dark = greys(5, 5, d);
    Effect_GreyScaleClosing(dark);
    EXPECT_EQ(dark, greys(5, 5, std::vector<int>(25, 200)));
}

TEST(Neighbourhood, HitAndMissOfAUniformPictureIsBlack)
{
    // The result is black everywhere, and the input alpha of 0x10 is not carried over.
    Bitmap32 b(6, 5, color32(90, 120, 30, 0x10));
    Effect_GreyScaleItandMiss(b);
    EXPECT_EQ(b, Bitmap32(6, 5, color32(0, 0, 0)));
}

TEST(Neighbourhood, OutlineKeepsTheOutermostRingOfAWhiteSquare)
{
    // 8 x 8 black with a white 4 x 4 square at (2, 2); grey 128 at the top
    // right stays; the outer edge keeps its colours (alpha too).
    std::vector<int> v(64, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            v[size_t(y * 8 + x)] = 255;
    // Index 1 * 8 + 6 is pixel (6, 1), a grey that must come through unchanged.
    v[1 * 8 + 6] = 128;
    Bitmap32 b = greys(8, 8, v);
    b.setPixel(0, 0, color32(255, 255, 255, 3));
    Effect_Outline(b);
    std::vector<int> want = v;
    // Only the four central pixels of the square have white on all four sides, so they alone turn
    // black, leaving a ring of 12 white pixels.
    want[3 * 8 + 3] = want[3 * 8 + 4] = want[4 * 8 + 3] = want[4 * 8 + 4] = 0;
    Bitmap32 expect = greys(8, 8, want);
    expect.setPixel(0, 0, color32(255, 255, 255, 3));
    expectPixels(b, expect);

    // A white pixel touching black only diagonally stays white.
    Bitmap32 diag = greys(3, 3, {0, 255, 255, 255, 255, 255, 255, 255, 255});
    Effect_Outline(diag);
    EXPECT_EQ(diag.pixel(1, 1), color32(255, 255, 255));
    // Grey is (R + G + B) / 3: a pale colour of grey 254 is no white and
    // becomes its grey.
    Bitmap32 grey = fromTable(3, 3, std::vector<Color32>(9, color32(255, 255, 254)));
    Effect_Outline(grey);
    EXPECT_EQ(grey.pixel(1, 1), color32(254, 254, 254));
}

TEST(Neighbourhood, EveryEffectSurvivesTinyAndEmptyPictures)
{
    const std::vector<std::pair<std::string, std::function<void(Bitmap32&)>>> effects = {
        {"Emboss", Effect_Emboss},
        {"Splitblur 1", [](Bitmap32& b) { Effect_Splitblur(b, 1); }},
        {"Splitblur 3", [](Bitmap32& b) { Effect_Splitblur(b, 3); }},
        {"Splitblur -2", [](Bitmap32& b) { Effect_Splitblur(b, -2); }},
        {"Splitblur max", [](Bitmap32& b) { Effect_Splitblur(b, 2147483647); }},
        {"GaussianBlur", [](Bitmap32& b) { Effect_GaussianBlur(b, 2); }},
        {"Median", Effect_Median},
        {"ErosionDilation", [](Bitmap32& b) { Effect_ErosionDilation(b, 1, 1); }},
        {"Average", Effect_Average},
        {"FreiChen", Effect_FreiChen},
        {"Dilation", Effect_GreyScaleDilation},
        {"Erosion", Effect_GreyScaleErosion},
        {"Opening", Effect_GreyScaleOpening},
        {"Closing", Effect_GreyScaleClosing},
        {"ItandMiss", Effect_GreyScaleItandMiss},
        {"Outline", Effect_Outline},
    };
    // These sizes include an empty picture and single rows and columns, where every window is
    // clipped on at least one side.
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {2, 2}, {2, 9}, {9, 2}, {3, 3}};
    for (const auto& [name, fn] : effects)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(name + " " + std::to_string(w) + "x" + std::to_string(h));
            Bitmap32 b = pattern(w, h);
            // Only the size is checked here: the pixel values of these edge cases are not
            // compared.
            fn(b);
            EXPECT_EQ(b.width(), w);
            EXPECT_EQ(b.height(), h);
        }
}
