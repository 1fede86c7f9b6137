#include "engine/effects/im_geometric.h"

#include "tests/engine/effects/pixel_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace zib;
using zib::testing::expectPixels;
using zib::testing::fromTable;
using zib::testing::pattern;

namespace {

constexpr Color32 opaque(Color32 c) { return c | 0xFF000000u; }

int greyAt(const Bitmap32& b, int x, int y) { return blueOf(b.pixel(x, y)); }

}  // namespace

TEST(Geometric, AddborderCentresThePicture)
{
    const Bitmap32 pic = pattern(2, 2);
    const struct {
        int w, h, ox, oy;
    } cases[] = {
        {2, 2, 0, 0},  // the picture's own size: unchanged
        {5, 2, 2, 0},  // 1.5 rounds to 2
        {3, 3, 0, 0},  // 0.5 rounds to 0
        {7, 4, 2, 1},  // 2.5 rounds to 2
        {6, 8, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bitmap32 b = pic;
        Effect_Addborder(b, c.w, c.h);
        ASSERT_EQ(b.width(), c.w);
        ASSERT_EQ(b.height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = x >= c.ox && x < c.ox + 2 && y >= c.oy && y < c.oy + 2;
                EXPECT_EQ(b.pixel(x, y), inside ? pic.pixel(x - c.ox, y - c.oy) : 0u)
                    << "at (" << x << ", " << y << ")";
            }
    }

    // Smaller in either direction: nothing.
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{-3, -3}}) {
        Bitmap32 b = pic;
        Effect_Addborder(b, w, h);
        EXPECT_EQ(b, pic);
    }
    // A size the bitmap cannot take is an error and changes nothing.
    Bitmap32 b = pic;
    EXPECT_THROW(Effect_Addborder(b, 100000, 100000), std::length_error);
    EXPECT_EQ(b, pic);
    // An empty picture becomes a transparent canvas.
    Bitmap32 e;
    Effect_Addborder(e, 3, 2);
    EXPECT_EQ(e, Bitmap32(3, 2));
}

TEST(Geometric, WaveHMovesColumnsDownAlongASine)
{
    // Amplitude 1, mode 0 on 4 x 5: source rows 2 and 1; offsets 0, 0, 1, 0
    // (each pixel uses the offset of the pixel before it).  Whole pixels
    // move, alpha included.
    Bitmap32 b = pattern(4, 5);
    Effect_WaveH(b, 1, 0, 0);
    expectPixels(b, fromTable(4, 5, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u,
        0x816CE544u, 0x82A17C57u, 0x83D61390u, 0x840BAAEFu,
        0x816CE544u, 0x82A17C57u, 0x843730CDu, 0x840BAAEFu,
        0x82CD0281u, 0x83029994u, 0x83D61390u, 0x856CC72Cu,
        0x848F3CFBu, 0x85C4D30Eu, 0x843730CDu, 0x872E01A6u,
    }));

    Bitmap32 m2 = pattern(7, 7);
    Effect_WaveH(m2, 2, 3, 2);
    expectPixels(m2, fromTable(7, 7, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u, 0x8514BBE2u, 0x864952B3u,
        0x816CE544u, 0x82A17C57u, 0x83D61390u, 0x840BAAEFu, 0x85404174u, 0x8675D81Fu, 0x87AA6FF0u,
        0x82CD0281u, 0x83029994u, 0x843730CDu, 0x856CC72Cu, 0x86A15EB1u, 0x87D6F55Cu, 0x880B8C2Du,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x87027BEEu, 0x88371299u, 0x896CA96Au,
        0x82CD0281u, 0x83029994u, 0x86F96A47u, 0x872E01A6u, 0x8863982Bu, 0x87D6F55Cu, 0x8ACDC6A7u,
        0x85F05938u, 0x8625F04Bu, 0x843730CDu, 0x888F1EE3u, 0x86A15EB1u, 0x8AF94C13u, 0x880B8C2Du,
        0x86517675u, 0x87860D88u, 0x88BBA4C1u, 0x89F03B20u, 0x8A25D2A5u, 0x8B5A6950u, 0x8C8F0021u,
    }));

    Bitmap32 m1 = pattern(7, 7);
    Effect_WaveH(m1, 2, 0, 1);
    expectPixels(m1, fromTable(7, 7, {
        0x800BC807u, 0x81405F1Au, 0x8275F653u, 0x83AA8DB2u, 0x84DF2437u, 0x8514BBE2u, 0x864952B3u,
        0x816CE544u, 0x82A17C57u, 0x83D61390u, 0x840BAAEFu, 0x85404174u, 0x8675D81Fu, 0x87AA6FF0u,
        0x82CD0281u, 0x83029994u, 0x843730CDu, 0x856CC72Cu, 0x86A15EB1u, 0x87D6F55Cu, 0x880B8C2Du,
        0x832E1FBEu, 0x8463B6D1u, 0x85984D0Au, 0x86CDE469u, 0x86A15EB1u, 0x88371299u, 0x896CA96Au,
        0x82CD0281u, 0x83029994u, 0x86F96A47u, 0x856CC72Cu, 0x8863982Bu, 0x87D6F55Cu, 0x8ACDC6A7u,
        0x85F05938u, 0x8625F04Bu, 0x843730CDu, 0x888F1EE3u, 0x89C4B568u, 0x8AF94C13u, 0x880B8C2Du,
        0x86517675u, 0x87860D88u, 0x88BBA4C1u, 0x89F03B20u, 0x8A25D2A5u, 0x8B5A6950u, 0x8C8F0021u,
    }));

    // Mode 3, an amplitude of 0 or less, or one too large for the picture:
    // nothing.
    for (auto [a, mode] : {std::pair{1, 3}, std::pair{1, -1}, std::pair{0, 0}, std::pair{-2, 0},
                           std::pair{INT_MIN, 1}, std::pair{3, 0}, std::pair{INT_MAX, 2}}) {
        Bitmap32 p = pattern(6, 9);
        Effect_WaveH(p, a, 2, mode);
        EXPECT_EQ(p, pattern(6, 9)) << a << " " << mode;
    }
}

TEST(Geometric, WaveVShiftsTheMiddleOfEveryRow)
{
    // Amplitude 2, factor 2: offset round(2 sin(pi / 2)) = 2 for columns
    // 4..7 of a 10-wide picture, read from the unchanged row.
    Bitmap32 b = pattern(10, 2);
    Effect_WaveV(b, 2, 2, 0);
    const Bitmap32 src = pattern(10, 2);
    const int from[10] = {0, 1, 2, 3, 6, 7, 8, 9, 8, 9};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(b.pixel(x, y), src.pixel(from[x], y)) << x;

    // Factor -2 gives offset -2; factor 1 gives round(1.414) = 1.
    Bitmap32 back = pattern(10, 1);
    Effect_WaveV(back, 2, -2, 0);
    const int fromBack[10] = {0, 1, 2, 3, 2, 3, 4, 5, 8, 9};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(back.pixel(x, 0), src.pixel(fromBack[x], 0)) << x;
    Bitmap32 one = pattern(10, 1);
    Effect_WaveV(one, 2, 1, 0);
    const int fromOne[10] = {0, 1, 2, 3, 5, 6, 7, 8, 8, 9};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(one.pixel(x, 0), src.pixel(fromOne[x], 0)) << x;

    for (int a : {0, -1, 4, INT_MAX, INT_MIN}) {
        Bitmap32 p = pattern(10, 3);
        Effect_WaveV(p, a, 1, 0);
        EXPECT_EQ(p, pattern(10, 3)) << a;
    }
}

TEST(Geometric, Wave2PushesPixelsAndWrapsOnce)
{
    // Mode 0, amplitude 1, period 1 on 4 x 5: row shifts round(sin y) =
    // 0, 1, 1, 0, -1.  Row 1: x + 1, where 4 wraps to 4 - 3 = 1; row 4:
    // x - 1, where -1 stays at 0.
    const Bitmap32 src = pattern(4, 5);
    Bitmap32 b = src;
    Effect_Wave2(b, 1, 1, 0);
    auto s = [&](int x, int y) { return opaque(src.pixel(x, y)); };
    expectPixels(b, fromTable(4, 5, {
        s(0, 0), s(1, 0), s(2, 0), s(3, 0),
        src.pixel(0, 1), s(3, 1), s(1, 1), s(2, 1),
        src.pixel(0, 2), s(3, 2), s(1, 2), s(2, 2),
        s(0, 3), s(1, 3), s(2, 3), s(3, 3),
        s(1, 4), s(2, 4), s(3, 4), src.pixel(3, 4),
    }));

    // Mode 1, amplitude 2, period 100: every row moves down round(2 cos(y /
    // 100)) = 2; rows 3 and 4 would land past the last row (5 and 6) and
    // lose 4, landing on rows 1 and 2.
    Bitmap32 v = pattern(2, 5);
    Effect_Wave2(v, 2, 100, 1);
    const Bitmap32 vs = pattern(2, 5);
    const int fromRow[5] = {0, 3, 4, 1, 2};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x) {
            const Color32 want = y == 0 ? vs.pixel(x, 0) : opaque(vs.pixel(x, fromRow[y]));
            EXPECT_EQ(v.pixel(x, y), want) << x << "," << y;
        }

    // Another mode keeps every pixel in place and makes it opaque.
    Bitmap32 other = pattern(5, 4);
    Effect_Wave2(other, 3, 2, 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(other.pixel(x, y), opaque(pattern(5, 4).pixel(x, y)));
}

TEST(Geometric, ArcTan2Quadrants)
{
    const float pi = std::numbers::pi_v<float>;
    const struct {
        float x, y, want;
    } cases[] = {
        {1, 0, 0},       {1, 1, pi / 4},        {0, 1, pi / 2},      {0, -1, -pi / 2},
        {0, 0, -pi / 2}, {-1, 0, pi},           {-1, -1, 5 * pi / 4}, {-1, 1, 3 * pi / 4},
        {2, -2, -pi / 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ArcTan2(c.x, c.y), c.want, 1e-6) << c.x << ", " << c.y;
}

TEST(Geometric, TwistFixedPointsAndQuarterTurn)
{
    Bitmap32 zero = pattern(5, 5);
    Effect_Twist(zero, 0);
    EXPECT_EQ(zero, pattern(5, 5));

    // A very large amount turns the picture a quarter turn: target (x, y)
    // takes (4 - y, x) on a 5 x 5 picture; every pixel becomes opaque.
    // Rounding puts some source points a hair left of column 0 or above row
    // 0; they must read that column or row, not the next one.
    const Bitmap32 src = pattern(5, 5);
    for (int amount : {INT_MAX, INT_MIN}) {
        Bitmap32 b = src;
        Effect_Twist(b, amount);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(b.pixel(x, y), opaque(src.pixel(4 - y, x))) << x << "," << y;
    }

    // The centre of an odd-sized picture stays; a uniform picture stays
    // uniform.
    Bitmap32 c = pattern(7, 5);
    Effect_Twist(c, 3);
    EXPECT_EQ(c.pixel(3, 2), opaque(pattern(7, 5).pixel(3, 2)));
    Bitmap32 flat(6, 4, color32(30, 60, 90, 5));
    Effect_Twist(flat, -2);
    EXPECT_EQ(flat, Bitmap32(6, 4, color32(30, 60, 90)));
}

TEST(Geometric, FishEyeInvertsAboutACircle)
{
    // Amount 2.5 sqrt 2 on 8 x 8: circle radius 2 around (4, 4).  Points on
    // it are mirrored through the centre, points at distance 1 go out to
    // distance 4 on the other side, where column or row 8 wraps to 0.
    const Bitmap32 src = pattern(8, 8);
    Bitmap32 b = src;
    Effect_FishEye(b, 2.5 * std::numbers::sqrt2);
    const struct {
        int x, y, sx, sy;
    } cases[] = {
        {4, 4, 4, 4}, {6, 4, 2, 4}, {2, 4, 6, 4}, {4, 2, 4, 6}, {4, 6, 4, 2},
        {5, 4, 0, 4}, {3, 4, 0, 4}, {4, 5, 4, 0}, {4, 3, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.pixel(c.x, c.y), opaque(src.pixel(c.sx, c.sy))) << c.x << "," << c.y;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(alphaOf(b.pixel(x, y)), 255);

    for (double amount : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        Bitmap32 p = src;
        Effect_FishEye(p, amount);
        EXPECT_EQ(p, src) << amount;
    }
    Bitmap32 flat(5, 6, color32(1, 2, 3, 0));
    Effect_FishEye(flat, -7.5);
    EXPECT_EQ(flat, Bitmap32(5, 6, color32(1, 2, 3)));
    // Amounts so small or large that source points fly far away still land
    // inside the picture.
    for (double amount : {1e-300, 1e300, -1e-12}) {
        Bitmap32 p = src;
        Effect_FishEye(p, amount);
        EXPECT_EQ(p.width(), 8);
    }
}

TEST(Geometric, ConvertToPolarMovesPixelsForward)
{
    // The centre of a 3 x 3 picture goes to (round(1.5), round(1.5)) = (2, 2);
    // targets that receive nothing keep their colours.
    Bitmap32 b = pattern(3, 3);
    Effect_ConvertToPolar(b);
    expectPixels(b, fromTable(3, 3, {
        0x800BC807u, 0xFF75F653u, 0x8275F653u,
        0x816CE544u, 0xFF405F1Au, 0xFF3730CDu,
        0xFF0BC807u, 0xFF6CE544u, 0xFF029994u,
    }));
    Bitmap32 c = pattern(5, 4);
    Effect_ConvertToPolar(c);
    expectPixels(c, fromTable(5, 4, {
        0x800BC807u, 0xFF404174u, 0xFF027BEEu, 0x83AA8DB2u, 0x84DF2437u,
        0x816CE544u, 0xFFAA8DB2u, 0xFF0BAAEFu, 0xFF6CC72Cu, 0xFFCDE469u,
        0xFFDF2437u, 0xFF75F653u, 0xFFD61390u, 0xFF3730CDu, 0xFF984D0Au,
        0x832E1FBEu, 0xFF405F1Au, 0xFFA17C57u, 0xFF029994u, 0xFF63B6D1u,
    }));
    Bitmap32 one(1, 1, color32(9, 8, 7, 6));
    Effect_ConvertToPolar(one);
    EXPECT_EQ(one.pixel(0, 0), color32(9, 8, 7));
}

TEST(Geometric, ShiftXYWrapsPastTheFarEdge)
{
    const Bitmap32 src = pattern(3, 2);
    auto s = [&](int x, int y) { return opaque(src.pixel(x, y)); };
    const struct {
        int dx, dy;
        std::vector<Color32> want;
    } cases[] = {
        {1, 0, {s(2, 0), s(0, 0), s(1, 0), s(2, 1), s(0, 1), s(1, 1)}},
        {3, 0, {s(0, 0), s(1, 0), s(2, 0), s(0, 1), s(1, 1), s(2, 1)}},  // by the width: in place
        {0, 1, {s(0, 1), s(1, 1), s(2, 1), s(0, 0), s(1, 0), s(2, 0)}},
        {2, 2, {s(1, 0), s(2, 0), s(0, 0), s(1, 1), s(2, 1), s(0, 1)}},
        // Targets before the first column stay in it; later sources win.
        {-1, 0, {s(1, 0), s(2, 0), src.pixel(2, 0), s(1, 1), s(2, 1), src.pixel(2, 1)}},
        // Far past the edge even after wrapping: the last column.
        {7, 0, {src.pixel(0, 0), src.pixel(1, 0), s(2, 0), src.pixel(0, 1), src.pixel(1, 1), s(2, 1)}},
    };
    for (const auto& c : cases) {
        Bitmap32 b = src;
        Effect_ShiftXY(b, c.dx, c.dy);
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        expectPixels(b, fromTable(3, 2, c.want));
    }
}

TEST(Geometric, TestIsAMirroredNegative)
{
    Bitmap32 b = fromTable(3, 1, {color32(0, 10, 255, 4), color32(1, 2, 3, 0), color32(200, 100, 50, 255)});
    Effect_Test(b);
    expectPixels(b, fromTable(3, 1, {color32(55, 155, 205), color32(254, 253, 252), color32(255, 245, 0)}));
}

TEST(Geometric, MandelbrotColoursAndSymmetry)
{
    // 26 x 20: steps of exactly 1/8 in both directions, so row y and row
    // 20 - y lie mirrored about the real axis.
    Bitmap32 b(26, 20, color32(1, 1, 1, 1));
    Effect_MandelBrot(b, 0);
    EXPECT_EQ(b.pixel(16, 10), color32(255 - 199, 255 - 12, 255 - 89));  // c = 0, inside
    EXPECT_EQ(b.pixel(0, 0), color32(248, 243, 230));                    // c = -2 - 1.25i, one step
    EXPECT_EQ(b.pixel(8, 10), color32(255 - 199, 255 - 12, 255 - 89));   // c = -1, inside
    for (int y = 1; y < 20; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(b.pixel(x, y), b.pixel(x, 20 - y)) << x << "," << y;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 26; ++x)
            EXPECT_EQ(alphaOf(b.pixel(x, y)), 255);
    Bitmap32 again(26, 20);
    Effect_MandelBrot(again, 12345);
    EXPECT_EQ(again, b);
}

TEST(Geometric, GradientCornersAndRamps)
{
    Bitmap32 ramp(256, 2);
    Effect_Gradient(ramp, 0, 255, 0);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(ramp.pixel(x, 1), color32(x, x, x)) << x;

    const struct {
        int from, to, mode;
        int tl, tr, bl, br, centre;  // on 5 x 3
    } cases[] = {
        {0, 255, 0, 0, 255, 0, 255, 128},     // 127.5 rounds to 128
        {0, 255, 1, 0, 0, 255, 255, 128},
        {0, 255, 2, 0, 128, 128, 255, 128},
        {0, 200, 3, 0, 0, 0, 0, 100},         // a pyramid: from at the corners
        {255, 0, 0, 0, 255, 0, 255, 128},     // reversed positions and span: the same ramp
        {100, 50, 1, 50, 50, 100, 100, 75},
        {7, 99, 5, 7, 7, 7, 7, 7},            // other modes: from everywhere
        {0, 511, 0, 0, 255, 0, 255, 0},       // 255.5 rounds to 256, low 8 bits 0
        {-10, 0, 0, 246, 0, 246, 0, 251},     // -5 keeps its low 8 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to) + " " + std::to_string(c.mode));
        Bitmap32 b(5, 3, color32(1, 2, 3, 4));
        Effect_Gradient(b, c.from, c.to, c.mode);
        EXPECT_EQ(greyAt(b, 0, 0), c.tl);
        EXPECT_EQ(greyAt(b, 4, 0), c.tr);
        EXPECT_EQ(greyAt(b, 0, 2), c.bl);
        EXPECT_EQ(greyAt(b, 4, 2), c.br);
        EXPECT_EQ(greyAt(b, 2, 1), c.centre);
        EXPECT_EQ(b.pixel(1, 1), color32(greyAt(b, 1, 1), greyAt(b, 1, 1), greyAt(b, 1, 1)));
    }

    // A single row or column has no span to divide: nothing happens.
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
        Bitmap32 p = pattern(w, h);
        Effect_Gradient(p, 0, 255, 2);
        EXPECT_EQ(p, pattern(w, h));
    }
}

TEST(Geometric, TileRepeatsTheTopLeftCorner)
{
    // 9 x 9 with count 2 gives tiles narrower than 5: nothing.
    Bitmap32 small = pattern(9, 9);
    Effect_tile(small, 2);
    EXPECT_EQ(small, pattern(9, 9));
    for (int count : {0, -1, 3, INT_MAX}) {
        Bitmap32 p = pattern(12, 12);
        Effect_tile(p, count);
        EXPECT_EQ(p, pattern(12, 12)) << count;
    }

    // 11 x 12 with count 2: tiles of 5 x 6; column 10 continues the last
    // tile.  Pixels are copied as they are (the picture draws opaquely).
    const Bitmap32 src = pattern(11, 12);
    Bitmap32 b = src;
    Effect_tile(b, 2);
    const int col[11] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5};
    const int row[12] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(b.pixel(x, y), src.pixel(col[x], row[y])) << x << "," << y;

    // Drawn with blending, fully transparent pixels leave the picture as it
    // was; opaque ones tile as before.
    Bitmap32 clear(10, 10, color32(5, 6, 7, 0));
    clear.setPixel(7, 7, color32(200, 0, 0, 0));
    clear.setDrawMode(DrawMode::Blend);
    Bitmap32 clearBefore = clear;
    Effect_tile(clear, 2);
    EXPECT_EQ(clear, clearBefore);

    Bitmap32 blended = pattern(10, 10);
    blended.setAlpha(255);
    blended.setDrawMode(DrawMode::Blend);
    Bitmap32 plain = blended;
    plain.setDrawMode(DrawMode::Opaque);
    Effect_tile(blended, 2);
    Effect_tile(plain, 2);
    EXPECT_EQ(blended, plain);
    // 10 x 10 with count 2: every 5 x 5 tile shows the top-left corner.
    const Bitmap32 ten = pattern(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(plain.pixel(x, y), opaque(ten.pixel(x % 5, y % 5))) << x << "," << y;
}

TEST(Geometric, EveryEffectSurvivesTinyAndEmptyPictures)
{
    const std::vector<std::pair<std::string, std::function<void(Bitmap32&)>>> effects = {
        {"WaveH", [](Bitmap32& b) { Effect_WaveH(b, 1, 2, 2); }},
        {"WaveH big", [](Bitmap32& b) { Effect_WaveH(b, INT_MAX, INT_MAX, 0); }},
        {"WaveH negative", [](Bitmap32& b) { Effect_WaveH(b, -5, 1, 0); }},
        {"WaveV", [](Bitmap32& b) { Effect_WaveV(b, 1, 3, 0); }},
        {"WaveV negative", [](Bitmap32& b) { Effect_WaveV(b, -1, 3, 0); }},
        {"Wave2", [](Bitmap32& b) { Effect_Wave2(b, 3, 2, 2); }},
        {"Wave2 extreme", [](Bitmap32& b) { Effect_Wave2(b, INT_MIN, INT_MIN, 2); }},
        {"Wave2 huge", [](Bitmap32& b) { Effect_Wave2(b, INT_MAX, 0, 2); }},
        {"Twist", [](Bitmap32& b) { Effect_Twist(b, 1); }},
        {"FishEye", [](Bitmap32& b) { Effect_FishEye(b, 3.0); }},
        {"FishEye tiny", [](Bitmap32& b) { Effect_FishEye(b, 1e-300); }},
        {"ConvertToPolar", Effect_ConvertToPolar},
        {"ShiftXY", [](Bitmap32& b) { Effect_ShiftXY(b, 1, -1); }},
        {"ShiftXY extreme", [](Bitmap32& b) { Effect_ShiftXY(b, INT_MAX, INT_MIN); }},
        {"Test", Effect_Test},
        {"MandelBrot", [](Bitmap32& b) { Effect_MandelBrot(b, 0); }},
        {"Gradient", [](Bitmap32& b) { Effect_Gradient(b, INT_MIN, INT_MAX, 3); }},
        {"tile", [](Bitmap32& b) { Effect_tile(b, 1); }},
    };
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {2, 2}, {2, 9}, {9, 2}, {3, 3}};
    for (const auto& [name, fn] : effects)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(name + " " + std::to_string(w) + "x" + std::to_string(h));
            Bitmap32 b = pattern(w, h);
            fn(b);
            EXPECT_EQ(b.width(), w);
            EXPECT_EQ(b.height(), h);
        }
    for (const auto& [w, h] : sizes) {
        Bitmap32 b = pattern(w, h);
        Effect_Addborder(b, w + 1, h + 2);
        EXPECT_EQ(b.width(), w + 1);
        EXPECT_EQ(b.height(), h + 2);
    }
}
