/*
 * Tests the transition engine: it is sized with EffectInit, then takes pictures one at a time,
 * each new one pushing the previous newest into the older place. It renders a frame between the
 * two for a progress from 0 to 1000. The tests build salted patterns and ready engines through
 * small helpers, then check exact ends and clamping, where wipes, shapes, pushes, blinds, dissolve
 * and zoom put each picture part way, the crossfade's rounding, how unknown numbers and kNone
 * behave, how pictures of other sizes are fitted, and what happens without a valid size.
 */
#include "transitions/zibeffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

using namespace zib;

namespace {

// A picture whose every pixel (alpha included) depends on its place and salt,
// so a pixel copied from the wrong place or picture shows.
Bitmap32 pattern(int w, int h, uint32_t salt)
{
    // x, y and salt are each multiplied by an odd constant and xor-shifted, so neighbouring pixels
    // and different salts give unrelated values, and a pixel from the wrong place or picture fails
    // a comparison.
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ (salt * 0xC2B2AE3Du);
            v ^= v >> 15;
            v *= 0x2C1B3C6Du;
            v ^= v >> 12;
            b.setPixel(x, y, v);
        }
    return b;
}

// An engine of w x h holding older and then newest, with the given number.
EffectEngine engineWith(const Bitmap32& older, const Bitmap32& newest, int32_t effect)
{
    EffectEngine e;
    e.EffectInit(newest.width(), newest.height());
    // The second call's number replaces this one: the number given with the latest picture chooses
    // the transition, which PicturesPassFromNewestToOlder reads back through effect().
    e.EffectSetPicture(older, EffectEngine::kCrossfade);
    e.EffectSetPicture(newest, effect);
    return e;
}

// Starts from an empty bitmap each time; the engine gives the target its own size, as
// OtherSizesAreFittedAndTargetsResized shows for a target of another size.
Bitmap32 render(EffectEngine& e, int progress)
{
    Bitmap32 out;
    e.EffectRender(out, progress);
    return out;
}

// Numbers a file may carry beyond the offered ones.
const int32_t kOtherNumbers[] = {-1, 2, 4, 30, 777, 1000000, INT32_MIN, INT32_MAX};

// Mirrors the crossfade's arithmetic for one byte. Example at progress 250, black to white: w =
// (64000 + 500) / 1000 = 64, then (0 * 192 + 255 * 64 + 128) >> 8 = 64.
int crossfadeByte(int a, int b, int progress)
{
    // The weight out of 256 is rounded to nearest, so progress 1 gives weight 0 (still the older
    // byte) and 999 gives (255744 + 500) / 1000 = 256 (already the newest byte).
    const int w = (progress * 256 + 500) / 1000;
    return (a * (256 - w) + b * w + 128) >> 8;
}

}  // namespace

TEST(EffectEngine, EndsAreExactForEveryNumberAndSize)
{
    // The offered effects plus numbers a file might carry, so the exact ends hold for unknown
    // numbers too.
    std::vector<int32_t> numbers(EffectEngine::kOfferedEffects.begin(), EffectEngine::kOfferedEffects.end());
    numbers.insert(numbers.end(), std::begin(kOtherNumbers), std::end(kOtherNumbers));
    // Single rows, single columns and odd sizes, so no effect's division by width, height or a
    // cell size can reach a frame it cannot handle at either end.
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 5}, {5, 3}, {1, 7}, {9, 1}, {17, 13}, {64, 48}};
    for (const auto& s : sizes) {
        const Bitmap32 older = pattern(s.w, s.h, 1);
        const Bitmap32 newest = pattern(s.w, s.h, 2);
        for (int32_t n : numbers) {
            SCOPED_TRACE(testing::Message() << "effect " << n << " at " << s.w << "x" << s.h);
            EffectEngine e = engineWith(older, newest, n);
            EXPECT_EQ(render(e, 0), older);
            EXPECT_EQ(render(e, 1000), newest);
            // out of range progress is clamped
            EXPECT_EQ(render(e, -5), older);
            // 1001 is clamped to 1000, so the frame is the newest picture exactly.
            EXPECT_EQ(render(e, 1001), newest);
            // every progress in between renders a whole frame of the engine's size
            for (int p : {1, 250, 500, 999}) {
                const Bitmap32 mid = render(e, p);
                EXPECT_EQ(mid.width(), s.w);
                EXPECT_EQ(mid.height(), s.h);
            }
        }
    }
}

TEST(EffectEngine, LargeFrameRendersEveryEffect)
{
    const Bitmap32 older = pattern(1024, 768, 3);
    const Bitmap32 newest = pattern(1024, 768, 4);
    EffectEngine e;
    e.EffectInit(1024, 768);
    // One engine serves every effect, so this pass also checks that switching numbers leaves no
    // state from the effect before.
    e.EffectSetPicture(older, 1);
    Bitmap32 out;
    for (int32_t n : EffectEngine::kOfferedEffects) {
        SCOPED_TRACE(n);
        // This pairs older with newest only because the pass before ended by setting older again,
        // which moved it back into the newest place.
        e.EffectSetPicture(newest, n);
        e.EffectRender(out, 0);
        EXPECT_EQ(out, older);
        // This frame is not compared; rendering it at full size must still leave the end at 1000
        // exact.
        e.EffectRender(out, 377);
        e.EffectRender(out, 1000);
        EXPECT_EQ(out, newest);
        e.EffectSetPicture(older, 1);  // back, so the next effect starts from older
    }
}

TEST(EffectEngine, EffectsLookDistinct)
{
    const Bitmap32 older = pattern(40, 30, 5);
    const Bitmap32 newest = pattern(40, 30, 6);
    std::vector<std::vector<Bitmap32>> frames;
    for (int32_t n : EffectEngine::kOfferedEffects) {
        EffectEngine e = engineWith(older, newest, n);
        // Frames are pushed in the order of kOfferedEffects, so frames[i] belongs to
        // kOfferedEffects[i] in the messages below.
        frames.push_back({render(e, 300), render(e, 500), render(e, 700)});
        // a transition shows something of both pictures half way
        EXPECT_NE(frames.back()[1], older) << n;
        EXPECT_NE(frames.back()[1], newest) << n;
    }
    // Whole triples are compared, so two effects count as distinct if any of their three frames
    // differ.
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_NE(frames[i], frames[j]) << EffectEngine::kOfferedEffects[i] << " vs "
                                            << EffectEngine::kOfferedEffects[j];
}

TEST(EffectEngine, CrossfadeFollowsItsFormula)
{
    // Three pixels: opaque black to white, transparent to opaque, and two half-alpha colours whose
    // alpha stays 0x80 since (128 * 256 + 128) >> 8 = 128.
    Bitmap32 older(3, 1);
    Bitmap32 newest(3, 1);
    older.setPixel(0, 0, 0xFF000000);
    newest.setPixel(0, 0, 0xFFFFFFFF);
    older.setPixel(1, 0, 0x00102030);
    newest.setPixel(1, 0, 0xFFF0E0D0);
    older.setPixel(2, 0, 0x80FF00FF);
    newest.setPixel(2, 0, 0x8000FF00);
    EffectEngine e = engineWith(older, newest, EffectEngine::kCrossfade);
    // Progress 1 has weight 0 and 2 and 3 have weight 1, and 998 has 255 while 999 has 256, so the
    // rounding at both ends is covered.
    for (int p : {1, 2, 3, 100, 250, 333, 500, 501, 750, 998, 999}) {
        const Bitmap32 out = render(e, p);
        for (int x = 0; x < 3; ++x)
            for (int shift : {0, 8, 16, 24}) {
                const int a = int(older.pixel(x, 0) >> shift) & 0xFF;
                const int b = int(newest.pixel(x, 0) >> shift) & 0xFF;
                EXPECT_EQ(int(out.pixel(x, 0) >> shift) & 0xFF, crossfadeByte(a, b, p))
                    << "progress " << p << " pixel " << x << " shift " << shift;
            }
    }
    // black to white at half way: weight 128, (255 * 128 + 128) >> 8 = 128
    EXPECT_EQ(render(e, 500).pixel(0, 0), 0xFF808080u);
}

TEST(EffectEngine, OtherNumbersCrossfadeAndZeroCuts)
{
    const Bitmap32 older = pattern(11, 7, 7);
    const Bitmap32 newest = pattern(11, 7, 8);
    EffectEngine fade = engineWith(older, newest, EffectEngine::kCrossfade);
    for (int32_t n : kOtherNumbers) {
        // Every number outside the offered set must match the crossfade frame for frame.
        EffectEngine e = engineWith(older, newest, n);
        for (int p : {1, 300, 640, 999})
            EXPECT_EQ(render(e, p), render(fade, p)) << "effect " << n << " progress " << p;
    }
    // kNone cuts: even at progress 0 it shows the newest picture.
    EffectEngine none = engineWith(older, newest, EffectEngine::kNone);
    for (int p : {0, 1, 500, 1000})
        EXPECT_EQ(render(none, p), newest) << p;
}

// Where the newest picture begins: a column for the horizontal wipes, a row
// for the vertical ones.  Everything before `split` comes from `before`.
TEST(EffectEngine, WipeEdgesSitWhereDocumented)
{
    const int w = 1024;
    const int h = 768;
    const Bitmap32 older = pattern(w, h, 9);
    const Bitmap32 newest = pattern(w, h, 10);
    // split is the first column or row where after begins; newestFirst says which picture lies
    // before it. Example: kWipeLeft at 250 on 1024 columns gives 1024 - 256 = 768, newest from
    // there on.
    const struct Case {
        int32_t effect;
        int progress;
        bool horizontal;
        int split;
        bool newestFirst;
    } cases[] = {
        {EffectEngine::kWipeRight, 500, true, 512, true},
        {EffectEngine::kWipeRight, 250, true, 256, true},
        {EffectEngine::kWipeRight, 1, true, 1, true},
        {EffectEngine::kWipeLeft, 500, true, 512, false},
        {EffectEngine::kWipeLeft, 250, true, 768, false},
        {EffectEngine::kWipeDown, 500, false, 384, true},
        {EffectEngine::kWipeDown, 250, false, 192, true},
        {EffectEngine::kWipeUp, 500, false, 384, false},
        {EffectEngine::kWipeUp, 250, false, 576, false},
        {EffectEngine::kWipeUp, 999, false, 1, false},
    };
    // Other rows follow the same scaling: kWipeDown at 250 gives 768 * 250 / 1000 = 192, and
    // kWipeUp at 999 leaves only row 0 older, since 768 - 767 = 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " progress " << c.progress);
        EffectEngine e = engineWith(older, newest, c.effect);
        const Bitmap32 out = render(e, c.progress);
        const Bitmap32& before = c.newestFirst ? newest : older;
        const Bitmap32& after = c.newestFirst ? older : newest;
        // Sampling every 37th row and 13th column keeps the check quick; ASSERT_EQ stops at the
        // first wrong pixel, not one failure per pixel.
        for (int y = 0; y < h; y += 37)
            for (int x = 0; x < w; x += 13) {
                const int along = c.horizontal ? x : y;
                const Bitmap32& want = along < c.split ? before : after;
                ASSERT_EQ(out.pixel(x, y), want.pixel(x, y)) << x << "," << y;
            }
        // both sides of the edge itself
        const int edge = c.split;
        // Reads along row 100 for horizontal wipes and column 100 for vertical ones, the two
        // pixels on either side of the split.
        const auto at = [&](const Bitmap32& b, int i) { return c.horizontal ? b.pixel(i, 100) : b.pixel(100, i); };
        EXPECT_EQ(at(out, edge - 1), at(before, edge - 1));
        EXPECT_EQ(at(out, edge), at(after, edge));
    }
}

TEST(EffectEngine, PushMovesBothPictures)
{
    const Bitmap32 older = pattern(10, 4, 11);
    const Bitmap32 newest = pattern(10, 4, 12);
    EffectEngine e = engineWith(older, newest, EffectEngine::kPushLeft);
    // At 500 of 10 columns both move by 5: older's right half sits on the left, newest's left half
    // enters on the right.
    const Bitmap32 out = render(e, 500);  // shift 5
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out.pixel(x, y), x < 5 ? older.pixel(x + 5, y) : newest.pixel(x - 5, y)) << x << "," << y;
}

TEST(EffectEngine, BlindsCloseEverySlat)
{
    const Bitmap32 older = pattern(3, 100, 13);
    const Bitmap32 newest = pattern(3, 100, 14);
    EffectEngine e = engineWith(older, newest, EffectEngine::kBlinds);
    // With 100 rows each slat holds 10, and half way its first 5 rows show the newest picture.
    const Bitmap32 out = render(e, 500);  // slats of 10 rows, 5 closed
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(out.pixel(1, y), (y % 10) < 5 ? newest.pixel(1, y) : older.pixel(1, y)) << y;
}

TEST(EffectEngine, ShapesGrowFromWhereDocumented)
{
    const int w = 200;
    const int h = 100;
    const Bitmap32 older = pattern(w, h, 15);
    const Bitmap32 newest = pattern(w, h, 16);
    // A pixel must be one picture or the other; any blended pixel fails the EXPECT_EQ inside.
    const auto showsNewest = [&](const Bitmap32& out, int x, int y) {
        if (out.pixel(x, y) == newest.pixel(x, y))
            return true;
        EXPECT_EQ(out.pixel(x, y), older.pixel(x, y)) << x << "," << y;
        return false;
    };
    {
        EffectEngine e = engineWith(older, newest, EffectEngine::kIris);
        const Bitmap32 early = render(e, 10);
        EXPECT_TRUE(showsNewest(early, 100, 50));
        EXPECT_FALSE(showsNewest(early, 100, 0));
        const Bitmap32 late = render(e, 999);  // the corners come last
        EXPECT_FALSE(showsNewest(late, 0, 0));
        EXPECT_FALSE(showsNewest(late, w - 1, h - 1));
        // The circle reaches the middle of the left edge before the corners.
        EXPECT_TRUE(showsNewest(late, 0, 50));
        // a circle, not an ellipse: same distance across and down
        const Bitmap32 half = render(e, 400);
        // The frame is 2:1, so both points 40 pixels from the centre must agree: newest at both or
        // older at both.
        EXPECT_EQ(showsNewest(half, 100 + 40, 50), showsNewest(half, 100, 50 + 40));
    }
    {
        EffectEngine e = engineWith(older, newest, EffectEngine::kBox);
        const Bitmap32 half = render(e, 500);  // the frame's proportions
        // Half way the box covers half the frame in each direction, 50 across and 25 down, so 48
        // and 23 are inside and 52 and 27 outside.
        EXPECT_TRUE(showsNewest(half, 100 + 48, 50));
        EXPECT_TRUE(showsNewest(half, 100, 50 + 23));
        EXPECT_TRUE(showsNewest(half, 100 + 48, 50 + 23));
        EXPECT_FALSE(showsNewest(half, 100 + 52, 50));
        EXPECT_FALSE(showsNewest(half, 100, 50 + 27));
    }
    {
        EffectEngine e = engineWith(older, newest, EffectEngine::kClock);
        // The sweep turns clockwise from twelve: at 260 only the upper right is done; at 740 the
        // lower left is done but the upper left, past 750, is not.
        const Bitmap32 quarter = render(e, 260);  // past three o'clock
        EXPECT_TRUE(showsNewest(quarter, 110, 10));   // upper right
        EXPECT_FALSE(showsNewest(quarter, 110, 90));  // lower right
        EXPECT_FALSE(showsNewest(quarter, 90, 90));   // lower left
        EXPECT_FALSE(showsNewest(quarter, 90, 10));   // upper left
        const Bitmap32 most = render(e, 740);
        EXPECT_TRUE(showsNewest(most, 90, 90));
        EXPECT_FALSE(showsNewest(most, 90, 10));
    }
    {
        EffectEngine e = engineWith(older, newest, EffectEngine::kCheckerboard);
        const Bitmap32 half = render(e, 500);  // cells of 25 x 17: even cells done, odd ones untouched
        EXPECT_TRUE(showsNewest(half, 0, 0));
        EXPECT_TRUE(showsNewest(half, 24, 16));
        EXPECT_FALSE(showsNewest(half, 25, 0));
        EXPECT_FALSE(showsNewest(half, 0, 17));
        EXPECT_TRUE(showsNewest(half, 25, 17));
        // Each even cell fills from its left side: at 250 pixel 0 is done and pixel 24 is not.
        const Bitmap32 quarter = render(e, 250);  // even cells half wiped from the left
        EXPECT_TRUE(showsNewest(quarter, 0, 0));
        EXPECT_FALSE(showsNewest(quarter, 24, 0));
    }
}

TEST(EffectEngine, DissolveIsFixedAndSpreads)
{
    const Bitmap32 older = pattern(64, 64, 17);
    const Bitmap32 newest = pattern(64, 64, 18);
    EffectEngine a = engineWith(older, newest, EffectEngine::kDissolve);
    // A second engine gives the same frames, so the dissolve's order of pixels depends on nothing
    // that varies between engines.
    EffectEngine b = engineWith(older, newest, EffectEngine::kDissolve);
    int previous = 0;
    for (int p : {100, 300, 500, 700, 900}) {
        const Bitmap32 out = render(a, p);
        EXPECT_EQ(out, render(b, p));
        int shown = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (out.pixel(x, y) == newest.pixel(x, y))
                    ++shown;
                else
                    EXPECT_EQ(out.pixel(x, y), older.pixel(x, y));
            }
        // about p thousandths of the pixels, and never one going back
        EXPECT_NEAR(shown, 4096 * p / 1000, 4096 / 20) << p;
        // Pixels only turn to newest as progress grows.
        EXPECT_GE(shown, previous);
        previous = shown;
    }
}

TEST(EffectEngine, ZoomShowsTheWholeNewestPictureShrunk)
{
    Bitmap32 newest(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            newest.setPixel(x, y, 0xFF000000u | uint32_t(y * 8 + x));
    const Bitmap32 older(8, 4, 0xFFFFFFFF);
    EffectEngine e = engineWith(older, newest, EffectEngine::kZoom);
    const Bitmap32 out = render(e, 500);  // 4 x 2 at (2, 1), every other pixel
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            // Every other pixel is taken: out (2, 1) is newest (1, 1) and out (5, 2) is newest (7,
            // 3).
            const Color32 want = inside ? newest.pixel(2 * (x - 2) + 1, 2 * (y - 1) + 1) : 0xFFFFFFFF;
            EXPECT_EQ(out.pixel(x, y), want) << x << "," << y;
        }
}

TEST(EffectEngine, PicturesPassFromNewestToOlder)
{
    const Bitmap32 p1 = pattern(6, 4, 19);
    const Bitmap32 p2 = pattern(6, 4, 20);
    const Bitmap32 p3 = pattern(6, 4, 21);
    EffectEngine e;
    e.EffectInit(6, 4);
    EXPECT_EQ(render(e, 0), Bitmap32(6, 4));  // both start cleared to 0
    EXPECT_EQ(render(e, 1000), Bitmap32(6, 4));
    // The older place keeps its cleared picture; only the newest place holds p1.
    e.EffectSetPicture(p1, 3);
    EXPECT_EQ(render(e, 0), Bitmap32(6, 4));
    EXPECT_EQ(render(e, 1000), p1);
    e.EffectSetPicture(p2, 3);
    // Only two pictures are kept: p1 is dropped once p3 comes.
    e.EffectSetPicture(p3, 3);
    EXPECT_EQ(render(e, 0), p2);
    EXPECT_EQ(render(e, 1000), p3);
    EXPECT_EQ(e.effect(), 3);
}

// The writer's way: the previous frame set with 1 and rendered at 0 into a
// scratch bitmap, then the composed frame set with the cut's number and
// rendered into itself.
TEST(EffectEngine, RendersIntoThePictureJustSet)
{
    const Bitmap32 previous = pattern(16, 9, 22);
    const Bitmap32 composed = pattern(16, 9, 23);
    EffectEngine e;
    e.EffectInit(16, 9);
    for (int p : {0, 400, 1000}) {
        // out is both the picture set and the render target, so the frame must be right though the
        // engine writes into the bitmap it was given.
        Bitmap32 out = composed;
        Bitmap32 temp;
        e.EffectSetPicture(previous, 1);
        e.EffectRender(temp, 0);
        e.EffectSetPicture(out, EffectEngine::kWipeRight);
        e.EffectRender(out, p);
        if (p == 0) {
            EXPECT_EQ(out, previous);
        } else if (p == 1000) {
            EXPECT_EQ(out, composed);
        } else {
            EXPECT_EQ(out.pixel(5, 3), composed.pixel(5, 3));  // edge at 16 * 0.4 = 6
            EXPECT_EQ(out.pixel(6, 3), previous.pixel(6, 3));
        }
        // Rendering at 0 again must still give previous: writing into out left the older picture
        // as it was.
        e.EffectRender(temp, 0);
        EXPECT_EQ(temp, previous);
    }
}

TEST(EffectEngine, OtherSizesAreFittedAndTargetsResized)
{
    EffectEngine e;
    e.EffectInit(4, 4);
    Bitmap32 small(2, 2);
    small.setPixel(0, 0, 1);
    small.setPixel(1, 0, 2);
    small.setPixel(0, 1, 3);
    small.setPixel(1, 1, 4);
    small.setDrawMode(DrawMode::Blend);  // the picture's draw mode plays no part
    small.setMasterAlpha(10);
    // Fitting repeats each pixel of a smaller picture: 2 x 2 becomes 4 x 4 with every source pixel
    // as a 2 x 2 block.
    e.EffectSetPicture(small, EffectEngine::kIris);
    // A target of another size, 7 x 3, is resized to the engine's 4 x 4.
    Bitmap32 out(7, 3, 0xFFFFFFFF);
    e.EffectRender(out, 1000);
    ASSERT_EQ(out.width(), 4);
    ASSERT_EQ(out.height(), 4);
    const Color32 want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixel(x, y), want[y][x]) << x << "," << y;

    e.EffectSetPicture(pattern(9, 13, 24), EffectEngine::kDissolve);  // larger: sampled
    e.EffectSetPicture(pattern(1, 1, 25), EffectEngine::kClock);
    // Only the width is checked: the fitted 9 x 13 and 1 x 1 pictures must render at the engine's
    // size.
    e.EffectRender(out, 500);
    EXPECT_EQ(out.width(), 4);
    e.EffectSetPicture(Bitmap32(), EffectEngine::kZoom);  // empty: cleared to 0
    e.EffectRender(out, 1000);
    EXPECT_EQ(out, Bitmap32(4, 4));
}

TEST(EffectEngine, EngineWithoutSizeDoesNothing)
{
    const Bitmap32 keep = pattern(5, 5, 26);
    // Zero, negative and too large sizes, among them 100000 x 100000 and INT32_MAX x 1.
    const struct { int w, h; } bad[] = {{0, 0}, {0, 5}, {5, 0}, {-1, 5}, {5, -3}, {100000, 100000}, {INT32_MAX, 1}};
    for (const auto& s : bad) {
        EffectEngine e;
        e.EffectInit(8, 8);
        e.EffectInit(s.w, s.h);  // a bad size leaves no engine size behind
        EXPECT_FALSE(e.ready()) << s.w << "x" << s.h;
        e.EffectSetPicture(keep, 1);
        Bitmap32 out = keep;
        // Without a size, render leaves the target as it was.
        e.EffectRender(out, 500);
        EXPECT_EQ(out, keep);
    }
    EffectEngine e;
    Bitmap32 out = keep;
    e.EffectRender(out, 0);  // never initialised
    EXPECT_EQ(out, keep);
    e.EffectInit(5, 5);
    e.EffectSetPicture(keep, 14);
    e.EffectRelease();
    e.EffectRelease();  // twice is harmless
    Bitmap32 untouched(2, 2, 7);
    // After release, render does nothing to the target, not even resize it.
    e.EffectRender(untouched, 1000);
    EXPECT_EQ(untouched, Bitmap32(2, 2, 7));
    e.EffectInit(3, 2);  // usable again, starting from cleared pictures
    e.EffectRender(untouched, 1000);
    // The fresh engine's pictures are cleared, so the 2 x 2 target becomes a 3 x 2 cleared frame.
    EXPECT_EQ(untouched, Bitmap32(3, 2));
}

TEST(EffectEngine, ReinitialisingStartsOver)
{
    EffectEngine e;
    e.EffectInit(20, 10);
    e.EffectSetPicture(pattern(20, 10, 27), EffectEngine::kClock);
    // The new size is the old one transposed: same pixel count, so leftovers of the old size would
    // show as wrong pixels, not as a size mismatch.
    e.EffectInit(10, 20);  // tables and pictures of the old size are gone
    const Bitmap32 older = pattern(10, 20, 28);
    const Bitmap32 newest = pattern(10, 20, 29);
    e.EffectSetPicture(older, 1);
    e.EffectSetPicture(newest, EffectEngine::kClock);
    EXPECT_EQ(render(e, 0), older);
    EXPECT_EQ(render(e, 1000), newest);
    // The clock at 500 must render at the new size, 10 columns wide.
    EXPECT_EQ(render(e, 500).width(), 10);
}
