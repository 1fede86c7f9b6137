/*
 * Tests the frame filter object: its 100-byte record, that settings read from a record are kept as
 * read, and that Apply gives exactly the pixels of running the filters one by one in a fixed
 * order. That order is brightness, contrast, gamma, automatic contrast, mosaic, spray, grey, blue
 * tone, sepia tone, oil paint, two levels, noise and tiling. Further tests check the result on
 * every width of vector loops, that the kept tone tables follow each change of a setting, and that
 * rectangle or ellipse regions limit which pixels change. The timing test checks that DrawAt
 * filters only inside the start-to-end span. The helpers save a record to bytes and read an int at
 * a byte offset, so tests can check the layout and patch single fields.
 */
#include "engine/objects/obj_filter.h"

#include "tests/engine/effects/effects_fixtures.h"
#include "engine/effects/byte_tables.h"
#include "engine/effects/im_basic.h"
#include "engine/effects/im_convolution.h"
#include "engine/effects/im_effects.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace zib {
namespace {

using testfx::filled;
using testfx::noisePicture;

// Returns the bytes SaveToStream writes for o, which is the whole record.
std::vector<uint8_t> save(const FrameFilterObj& o)
{
    MemoryStream s;
    o.SaveToStream(s);
    return s.data();
}

// Reads the 32-bit int at byte offset off in host byte order; many fields sit at odd offsets such
// as 55, so it copies with memcpy instead of casting the pointer.
int32_t i32At(const std::vector<uint8_t>& b, size_t off)
{
    int32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// ---- record -------------------------------------------------------------------

TEST(FilterRecordTest, LayoutAndRoundTrip)
{
    // Each field gets its own value so that the offset checks below can tell fields apart.
    FrameFilterObj o;
    o.start = 1111;
    o.duration = 2222;
    o.appearLength = 3;
    o.disappearLength = 4;
    o.appearKind = 5;
    o.disappearKind = 6;
    o.contrast = -7;
    o.brightness = 8;
    o.gamma = 250;
    o.autoContrast = true;
    o.reserved = 0xA5;
    o.mosaic = true;
    o.mosaicSize = 9;
    o.gray = true;
    o.blueTone = false;
    o.sepiaTone = true;
    o.spray = false;
    o.kuwahara = true;
    o.bin = true;
    o.binThreshold = 77;
    o.noise = true;
    o.noiseSize = 999;
    o.tile = true;
    o.tileSize = 3;
    o.rgnLocal = true;
    o.regionType = 1;
    o.region = IntRect{-5, 6, 700, 800};
    const std::vector<uint8_t> rec = save(o);
    // Fields are packed with no padding: a 1-byte flag is followed directly by its 4-byte size, as
    // the mosaic flag at 54 and its size at 55, so the next flag, grey, falls at 59.
    ASSERT_EQ(rec.size(), size_t(FrameFilterObj::kRecordSize));
    EXPECT_EQ(i32At(rec, 40), -7);
    EXPECT_EQ(i32At(rec, 44), 8);
    EXPECT_EQ(i32At(rec, 48), 250);
    EXPECT_EQ(rec[52], 1);
    // The reserved byte is stored as written, not reduced to 0 or 1.
    EXPECT_EQ(rec[53], 0xA5);
    EXPECT_EQ(rec[54], 1);
    EXPECT_EQ(i32At(rec, 55), 9);
    EXPECT_EQ(rec[59], 1);
    EXPECT_EQ(rec[60], 0);
    EXPECT_EQ(rec[61], 1);
    EXPECT_EQ(rec[62], 0);
    EXPECT_EQ(rec[63], 1);
    EXPECT_EQ(rec[64], 1);
    EXPECT_EQ(i32At(rec, 65), 77);
    EXPECT_EQ(rec[69], 1);
    EXPECT_EQ(i32At(rec, 70), 999);
    EXPECT_EQ(rec[74], 1);
    EXPECT_EQ(i32At(rec, 75), 3);
    EXPECT_EQ(rec[79], 1);
    EXPECT_EQ(i32At(rec, 80), 1);
    EXPECT_EQ(i32At(rec, 84), -5);
    EXPECT_EQ(i32At(rec, 88), 6);
    EXPECT_EQ(i32At(rec, 92), 700);
    EXPECT_EQ(i32At(rec, 96), 800);

    MemoryStream in(rec);
    FrameFilterObj back;
    // Reading consumes exactly the 100 record bytes and writes back the same bytes.
    back.LoadFromStream(in, kCurrentFormatVersion);
    EXPECT_EQ(in.position(), 100);
    EXPECT_EQ(save(back), rec);
    EXPECT_EQ(back.reserved, 0xA5);
    EXPECT_EQ(back.start, 1111);
    EXPECT_EQ(back.disappearKind, 6u);
}

TEST(FilterRecordTest, DefaultsRoundTrip)
{
    FrameFilterObj o;
    EXPECT_EQ(o.gamma, 100);
    EXPECT_EQ(o.mosaicSize, 5);
    EXPECT_EQ(o.binThreshold, 100);
    EXPECT_EQ(o.noiseSize, 128);
    EXPECT_EQ(o.tileSize, 2);
    EXPECT_EQ(o.region, (IntRect{0, 0, 10, 10}));
    const auto rec = save(o);
    MemoryStream in(rec);
    FrameFilterObj back;
    // gamma is set to 3 first, so the load must overwrite it with the record's 100; read as
    // version 1000, this record gives the same fields.
    back.gamma = 3;
    back.LoadFromStream(in, kFormatVersion1000);
    EXPECT_EQ(save(back), rec);
}

TEST(FilterRecordTest, AnyNonZeroByteIsTrue)
{
    auto rec = save(FrameFilterObj());
    // Flags are single bytes, and any non-zero value, 7 or 0x80 here, reads as true.
    rec[52] = 7;
    rec[79] = 0x80;
    MemoryStream in(rec);
    FrameFilterObj o;
    o.LoadFromStream(in, kCurrentFormatVersion);
    EXPECT_TRUE(o.autoContrast);
    EXPECT_TRUE(o.rgnLocal);
}

TEST(FilterRecordTest, ShortRecordChangesNothing)
{
    FrameFilterObj full;
    full.brightness = 50;
    full.tileSize = 4;
    const auto rec = save(full);
    // The lengths cut before the first checked field, at 40, inside the flags and one byte short;
    // every short read throws and leaves all fields at the values they had before the call,
    // contrast 12 included.
    for (size_t n : {size_t(0), size_t(39), size_t(40), size_t(60), size_t(99)}) {
        MemoryStream in(rec.data(), n);
        FrameFilterObj o;
        o.contrast = 12;
        EXPECT_THROW(o.LoadFromStream(in, kCurrentFormatVersion), StreamError) << n;
        EXPECT_EQ(o.contrast, 12);
        EXPECT_EQ(o.brightness, 0);
        EXPECT_EQ(o.start, 0);
    }
}

// Settings outside the dialog's ranges, read from a stream, are used as
// they are and written back unchanged.
TEST(FilterRecordTest, OutOfRangeValuesAreKeptAsRead)
{
    // Each case writes one raw int at a field's offset in a default record, then checks that the
    // field reads back as written and that saving gives the patched record again.
    struct Case {
        size_t offset;
        int32_t written;
        std::function<int32_t(const FrameFilterObj&)> field;
    } cases[] = {
        {75, 0, [](const FrameFilterObj& o) { return o.tileSize; }},
        {75, -3, [](const FrameFilterObj& o) { return o.tileSize; }},
        {75, 100000, [](const FrameFilterObj& o) { return o.tileSize; }},
        {70, -1, [](const FrameFilterObj& o) { return o.noiseSize; }},
        {70, 5000, [](const FrameFilterObj& o) { return o.noiseSize; }},
        {55, 1, [](const FrameFilterObj& o) { return o.mosaicSize; }},
        {55, INT32_MIN, [](const FrameFilterObj& o) { return o.mosaicSize; }},
        {55, 11, [](const FrameFilterObj& o) { return o.mosaicSize; }},
        {65, -9, [](const FrameFilterObj& o) { return o.binThreshold; }},
        {65, 256, [](const FrameFilterObj& o) { return o.binThreshold; }},
        {48, 501, [](const FrameFilterObj& o) { return o.gamma; }},
        {48, -1, [](const FrameFilterObj& o) { return o.gamma; }},
        {40, 1000, [](const FrameFilterObj& o) { return o.contrast; }},
        {44, -1000, [](const FrameFilterObj& o) { return o.brightness; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.written));
        auto rec = save(FrameFilterObj());
        // Overwrites the four bytes of the field in place; the rest of the record stays at the
        // defaults.
        std::memcpy(rec.data() + c.offset, &c.written, 4);
        MemoryStream in(rec);
        FrameFilterObj o;
        o.LoadFromStream(in, kCurrentFormatVersion);
        EXPECT_EQ(c.field(o), c.written);
        EXPECT_EQ(save(o), rec);
        // And the filters run with it.
        o.mosaic = o.noise = o.tile = o.bin = true;
        // Switching the size-driven filters on shows that Apply runs with these sizes and keeps
        // the picture's size.
        Bitmap32 b = noisePicture(20, 15, 4);
        o.Apply(b);
        EXPECT_EQ(b.width(), 20);
    }
}

// A mosaic size below 2 read from a stream keeps every pixel's colour.
TEST(FilterApplyTest, MosaicBelowTwoKeepsEveryPixel)
{
    const Bitmap32 pic = noisePicture(21, 13, 5);
    // Sizes 1, 0 and -7; only the colour channels are compared, because the default gamma 100 pass
    // makes every pixel opaque.
    for (int32_t size : {1, 0, -7}) {
        auto rec = save(FrameFilterObj());
        rec[54] = 1;  // Mosaic
        std::memcpy(rec.data() + 55, &size, 4);
        MemoryStream in(rec);
        FrameFilterObj o;
        o.LoadFromStream(in, kCurrentFormatVersion);
        Bitmap32 b = pic;
        o.Apply(b);
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                ASSERT_EQ(b.pixel(x, y) & 0xFFFFFFu, pic.pixel(x, y) & 0xFFFFFFu) << size << " " << x << "," << y;
    }
}

// Equal saved records show that Assign copies every field that the record holds.
TEST(FilterObjTest, AssignCopiesEverySetting)
{
    FrameFilterObj a;
    a.start = 10;
    a.duration = 20;
    a.contrast = 1;
    a.brightness = 2;
    a.gamma = 3;
    a.autoContrast = true;
    a.reserved = 4;
    a.mosaic = true;
    a.mosaicSize = 6;
    a.gray = true;
    a.blueTone = true;
    a.sepiaTone = true;
    a.spray = true;
    a.kuwahara = true;
    a.bin = true;
    a.binThreshold = 7;
    a.noise = true;
    a.noiseSize = 8;
    a.tile = true;
    a.tileSize = 4;
    a.rgnLocal = true;
    a.regionType = 1;
    a.region = IntRect{1, 2, 3, 4};
    FrameFilterObj b;
    b.Assign(a);
    EXPECT_EQ(save(b), save(a));
}

// ---- applying -------------------------------------------------------------------

TEST(FilterApplyTest, NewObjectOnlyMakesOpaque)
{
    const Bitmap32 pic = noisePicture(20, 10, 1);
    Bitmap32 b = pic;
    FrameFilterObj o;
    // With the defaults only gamma 100 runs, an identity table that still sets alpha to 255 on
    // every pixel.
    EXPECT_TRUE(o.Apply(b));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(b.pixel(x, y), pic.pixel(x, y) | 0xFF000000u);
    // Gamma 0 is off, not a power of 0.
    Bitmap32 c = pic;
    // Gamma 0 turns the tone pass off entirely, so even alpha stays as it was.
    o.gamma = 0;
    o.Apply(c);
    EXPECT_EQ(c, pic);
}

TEST(FilterApplyTest, BrightnessRunsBeforeContrast)
{
    Bitmap32 b = filled(4, 4, color32(10, 100, 200));
    FrameFilterObj o;
    o.gamma = 0;
    o.brightness = 20;
    o.contrast = -100;  // maps everything to 128, whatever came before
    o.Apply(b);
    // Because contrast -100 runs last, the brightness step before it cannot move the result away
    // from 128.
    EXPECT_EQ(b.pixel(1, 1), color32(128, 128, 128));
}

TEST(FilterApplyTest, GreyRunsBeforeTheTones)
{
    Bitmap32 b = filled(3, 3, color32(200, 100, 50, 0));
    FrameFilterObj o;
    o.gamma = 0;
    o.blueTone = true;
    o.gray = true;
    o.Apply(b);
    // The grey weights 61, 174 and 21 add up to 256: (12200 + 17400 + 1050) >> 8 = 119, and blue
    // then becomes 119 + 120 = 239.
    const int g = (61 * 200 + 174 * 100 + 21 * 50) >> 8;
    EXPECT_EQ(b.pixel(0, 0), color32(g, g, std::min(g + 120, 255)));
    Bitmap32 w = filled(2, 2, color32(250, 250, 250));
    o.Apply(w);
    // A grey of 250 stays 250, because the weights add up to 256; the blue tone then clamps at
    // 255.
    EXPECT_EQ(w.pixel(0, 0), color32(250, 250, 255));
    // Sepia: red +40, blue -40, alpha kept when nothing else makes it opaque.
    Bitmap32 s = filled(2, 2, color32(230, 100, 20, 9));
    FrameFilterObj sepia;
    sepia.gamma = 0;
    sepia.sepiaTone = true;
    sepia.Apply(s);
    // Red 230 + 40 clamps to 255, blue 20 - 40 clamps to 0, and alpha 9 is kept because gamma 0
    // leaves no tone pass to make it opaque.
    EXPECT_EQ(s.pixel(1, 1), color32(255, 100, 0, 9));
}

// The filters one after another with the unit functions, as the order is
// defined; the object runs them gathered into fewer passes.
Bitmap32 referenceFilters(const FrameFilterObj& o, Bitmap32 b, uint32_t seed)
{
    // One generator serves spray and then noise, so the object must draw its numbers in that same
    // order to match.
    Random rng(seed);
    if (o.brightness != 0)
        brightness(b, double(o.brightness * 0.01L));
    if (o.contrast != 0)
        contrast(b, double(o.contrast * 0.01L));
    if (o.gamma != 0)
        gamma(b, double(o.gamma * 0.01L));
    if (o.autoContrast)
        AutoContrast(b);
    if (o.mosaic)
        Effect_Mosaic(b, o.mosaicSize);
    if (o.spray)
        SprayBitmap(b, rng);
    if (o.gray)
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                // Each pixel becomes the grey of its own intensity, with color32's default alpha.
                const int v = intensityOf(b.pixel(x, y));
                b.setPixel(x, y, color32(v, v, v));
            }
    if (o.blueTone)
        OffsetRGB(b, 0, 0, 120);
    if (o.sepiaTone)
        OffsetRGB(b, 40, 0, -40);
    if (o.kuwahara)
        Kuwahara5x5(b);
    if (o.bin)
        Effect_ToBinary(b, o.binThreshold);
    if (o.noise)
        Effect_addmononoise(b, o.noiseSize, rng);
    if (o.tile)
        TileBitmap(b, o.tileSize, o.tileSize);
    return b;
}

TEST(FilterApplyTest, GatheredPassesGiveTheSameResult)
{
    // Many combinations of the thirteen filters on a small and a larger
    // picture (the larger one runs in bands on several threads).
    RandomSequence pick(2024);
    // The fixed seed makes the 160 rounds the same on every run.
    const Bitmap32 small = noisePicture(37, 23, 5);
    const Bitmap32 large = noisePicture(260, 150, 6);
    // Tiles that leave strips uncovered (7 wide in 4 columns), and a picture
    // too narrow for the oil paint.
    const Bitmap32 tiny = noisePicture(7, 9, 7);
    const Bitmap32 narrow = noisePicture(4, 11, 8);
    for (int round = 0; round < 160; ++round) {
        FrameFilterObj o;
        // Each tone filter is on in about a third of the rounds; brightness then lies in
        // -100..100.
        o.brightness = pick.next(3) == 0 ? pick.next(201) - 100 : 0;
        o.contrast = pick.next(3) == 0 ? pick.next(401) - 300 : 0;  // below -100 the tables fall
        // Gamma is off in about a third of the rounds, otherwise 0..500.
        o.gamma = pick.next(3) == 0 ? 0 : pick.next(501);
        o.autoContrast = pick.next(2);
        o.mosaic = pick.next(3) == 0;
        o.mosaicSize = 2 + pick.next(9);
        o.spray = pick.next(3) == 0;
        o.gray = pick.next(3) == 0;
        o.blueTone = pick.next(3) == 0;
        o.sepiaTone = pick.next(3) == 0;
        o.kuwahara = pick.next(4) == 0;
        o.bin = pick.next(4) == 0;
        o.binThreshold = pick.next(256);
        o.noise = pick.next(3) == 0;
        o.noiseSize = pick.next(1001);
        o.tile = pick.next(4) == 0;
        o.tileSize = 1 + pick.next(5);
        // The rounds cycle through the large, small, tiny and narrow pictures in turn.
        const Bitmap32& pic = round % 4 == 0 ? large : (round % 4 == 1 ? small : (round % 4 == 2 ? tiny : narrow));
        // Both the object and the reference are seeded with the round number, so their random
        // draws line up.
        Random rng{uint32_t(round)};
        o.setRandom(&rng);
        Bitmap32 b = pic;
        o.Apply(b);
        ASSERT_EQ(b, referenceFilters(o, pic, uint32_t(round))) << "round " << round;
    }
}

// ---- each filter against its plain definition ---------------------------------

// The pixel loops below follow each filter's definition one pixel at a time,
// without the object's gathered passes or the byte-table loops.
void plainTables(Bitmap32& b, const Lut& r, const Lut& g, const Lut& bl, bool opaque)
{
    // Maps each channel through its own table; with opaque set, alpha becomes 255, otherwise it is
    // kept.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Color32 p = b.pixel(x, y);
            b.setPixel(x, y, color32(r[size_t(redOf(p))], g[size_t(greenOf(p))], bl[size_t(blueOf(p))],
                                     opaque ? 255 : alphaOf(p)));
        }
}

// Finds each channel's minimum and maximum over all pixels, then applies the tables from
// autoContrastLuts only when it returns true, as opaque.
void plainAutoContrast(Bitmap32& b)
{
    ChannelRange range;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int c[3] = {redOf(b.pixel(x, y)), greenOf(b.pixel(x, y)), blueOf(b.pixel(x, y))};
            for (size_t i = 0; i < 3; ++i) {
                range.min[i] = std::min(range.min[i], c[i]);
                range.max[i] = std::max(range.max[i], c[i]);
            }
        }
    Lut r, g, bl;
    if (autoContrastLuts(range, r, g, bl))
        plainTables(b, r, g, bl, true);
}

void plainSpray(Bitmap32& b, Random& rng)
{
    // Sources are read from an unchanged copy, so a pixel never picks up a pixel already moved in
    // this pass.
    const Bitmap32 src = b;
    const int w = b.width(), h = b.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = rng.next(10);
            // The same offset d moves both axes, so pixels shift along the diagonal, clamped to
            // the picture's edges.
            const int d = r - rng.next(2 * r);
            b.setPixel(x, y, src.pixel(std::clamp(x + d, 0, w - 1), std::clamp(y + d, 0, h - 1)));
        }
}

// Replaces each pixel, row by row, with f of its old value.
void plainPixels(Bitmap32& b, const std::function<Color32(Color32)>& f)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(x, y, f(b.pixel(x, y)));
}

// Each of the thirteen filters alone, and after brightness (which the object
// folds into the filter's own pass), on a picture large enough to run in
// bands and on one with an odd width, on every width of loops (AVX-512,
// AVX2, plain): exactly the pixels of the definition.
TEST(FilterApplyTest, EachFilterMatchesItsPlainDefinition)
{
    // isTone marks the three tone filters; since they fold together with brightness anyway, the
    // loop below skips their after-brightness runs.
    struct Case {
        const char* name;
        std::function<void(FrameFilterObj&)> set;
        std::function<void(Bitmap32&, Random&)> plain;
        bool isTone = false;
    };
    const std::vector<Case> cases = {
        {"brightness", [](FrameFilterObj& o) { o.brightness = -35; },
         [](Bitmap32& b, Random&) { const Lut t = brightnessLut(-0.35); plainTables(b, t, t, t, true); }, true},
        {"contrast", [](FrameFilterObj& o) { o.contrast = 45; },
         [](Bitmap32& b, Random&) { const Lut t = contrastLut(0.45); plainTables(b, t, t, t, true); }, true},
        {"gamma", [](FrameFilterObj& o) { o.gamma = 220; },
         [](Bitmap32& b, Random&) { const Lut t = gammaLut(2.2); plainTables(b, t, t, t, true); }, true},
        {"automatic contrast", [](FrameFilterObj& o) { o.autoContrast = true; },
         [](Bitmap32& b, Random&) { plainAutoContrast(b); }},
        {"mosaic", [](FrameFilterObj& o) { o.mosaic = true; o.mosaicSize = 7; },
         [](Bitmap32& b, Random&) { Effect_Mosaic(b, 7); }},
        {"spray", [](FrameFilterObj& o) { o.spray = true; }, plainSpray},
        {"grey", [](FrameFilterObj& o) { o.gray = true; },
         [](Bitmap32& b, Random&) {
             // Dividing by 256 gives the same value as the object's shift by 8, as the sum is
             // never negative.
             plainPixels(b, [](Color32 p) {
                 const int v = (61 * redOf(p) + 174 * greenOf(p) + 21 * blueOf(p)) / 256;
                 return color32(v, v, v);
             });
         }},
        {"blue tone", [](FrameFilterObj& o) { o.blueTone = true; },
         [](Bitmap32& b, Random&) {
             plainPixels(b, [](Color32 p) {
                 return color32(redOf(p), greenOf(p), std::min(blueOf(p) + 120, 255), alphaOf(p));
             });
         }},
        {"sepia tone", [](FrameFilterObj& o) { o.sepiaTone = true; },
         [](Bitmap32& b, Random&) {
             plainPixels(b, [](Color32 p) {
                 return color32(std::min(redOf(p) + 40, 255), greenOf(p), std::max(blueOf(p) - 40, 0), alphaOf(p));
             });
         }},
        {"oil paint", [](FrameFilterObj& o) { o.kuwahara = true; },
         [](Bitmap32& b, Random&) { Kuwahara5x5(b); }},
        {"two levels", [](FrameFilterObj& o) { o.bin = true; o.binThreshold = 97; },
         [](Bitmap32& b, Random&) {
             plainPixels(b, [](Color32 p) {
                 // A channel mean above the threshold gives opaque white, anything else opaque
                 // black.
                 return (redOf(p) + greenOf(p) + blueOf(p)) / 3 > 97 ? 0xFFFFFFFFu : 0xFF000000u;
             });
         }},
        {"noise", [](FrameFilterObj& o) { o.noise = true; o.noiseSize = 300; },
         [](Bitmap32& b, Random& rng) { Effect_addmononoise(b, 300, rng); }},
        {"tiling", [](FrameFilterObj& o) { o.tile = true; o.tileSize = 3; },
         [](Bitmap32& b, Random&) { TileBitmap(b, 3, 3); }},
    };
    // Restores the AVX-512 limit when the test ends, even when an ASSERT returns early, so later
    // tests run with the widest loops.
    struct PathGuard {
        ~PathGuard() { SetByteTablesLoopsLimit(VectorLoops::Avx512); }
    } guard;
    // 322 x 241 is large enough to run in bands; 97 x 61 has an odd width.
    const Bitmap32 pics[] = {noisePicture(322, 241, 11), noisePicture(97, 61, 12)};
    for (VectorLoops loops : {VectorLoops::Avx512, VectorLoops::Avx2, VectorLoops::Plain}) {
        SetByteTablesLoopsLimit(loops);
        // The limit is only an upper bound: on a processor without the wider instructions,
        // ByteTablesLoops reports a narrower kind.
        ASSERT_LE(int(ByteTablesLoops()), int(loops));
        for (const Case& c : cases)
            for (bool toneFirst : {false, true})
                for (const Bitmap32& pic : pics) {
                    if (toneFirst && c.isTone)
                        continue;  // the tones fold together anyway
                    FrameFilterObj o;
                    // Gamma 0 keeps the default gamma table from running, so a filter alone is
                    // compared without an opaque tone pass.
                    o.gamma = 0;
                    if (toneFirst)
                        o.brightness = 30;
                    c.set(o);
                    // Two generators with the same seed let the object and the reference draw the
                    // same numbers.
                    Random rng(321), refRng(321);
                    o.setRandom(&rng);
                    Bitmap32 got = pic;
                    o.Apply(got);
                    Bitmap32 want = pic;
                    if (toneFirst) {
                        // The reference runs the brightness 30 step on its own before the filter's
                        // definition.
                        const Lut t = brightnessLut(0.3);
                        plainTables(want, t, t, t, true);
                    }
                    c.plain(want, refRng);
                    ASSERT_EQ(got, want) << c.name << (toneFirst ? " after brightness" : "") << ", loops " << int(loops)
                                         << ", " << pic.width() << " x " << pic.height();
                }
    }
}

// The tone tables are kept between frames: every change of a setting, from
// the editor, from Assign or from a record, gives the new setting's pixels.
TEST(FilterApplyTest, KeptToneTablesFollowEveryChange)
{
    const Bitmap32 pic = noisePicture(61, 37, 13);
    FrameFilterObj kept;
    // Compares the kept object with a fresh copy made by Assign, which has no tables from earlier
    // frames, then runs the kept object a second time to check that the reused tables give the
    // same pixels.
    auto same = [&](const char* what) {
        FrameFilterObj fresh;
        fresh.Assign(kept);
        Bitmap32 a = pic, b = pic;
        kept.Apply(a);
        fresh.Apply(b);
        ASSERT_EQ(a, b) << what;
        // Resets a to the picture and applies in one step.
        kept.Apply(a = pic);  // and again with the tables kept
        ASSERT_EQ(a, b) << what;
    };
    same("defaults");
    kept.brightness = 20;
    same("brightness");
    kept.contrast = -60;
    same("contrast");
    kept.gamma = 0;
    same("gamma off");
    kept.gamma = 310;
    same("gamma");
    kept.brightness = 0;
    same("brightness off");
    kept.contrast = 0;
    kept.gamma = 0;
    same("all off");
    kept.gray = true;
    kept.contrast = 80;
    // Switching grey on and changing contrast at the same time must both reach the next frame.
    same("grey after contrast");
    FrameFilterObj other;
    other.brightness = -45;
    other.gamma = 70;
    kept.Assign(other);
    same("assigned");
    MemoryStream s;
    FrameFilterObj recorded;
    recorded.contrast = 33;
    recorded.SaveToStream(s);
    MemoryStream in(s.data());
    // A record read over the object's settings must replace its kept tables too, not only the
    // fields.
    kept.LoadFromStream(in, kCurrentFormatVersion);
    same("loaded");
}

TEST(FilterApplyTest, AllFiltersRepeatWithTheSameSeed)
{
    // With every filter on, two generators with the same seed give the same picture.
    FrameFilterObj o;
    o.brightness = 10;
    o.contrast = 20;
    o.autoContrast = true;
    o.mosaic = true;
    o.spray = true;
    o.gray = true;
    o.blueTone = true;
    o.sepiaTone = true;
    o.kuwahara = true;
    o.bin = true;
    o.noise = true;
    o.tile = true;
    const Bitmap32 pic = noisePicture(64, 48, 7);
    Random r1(55), r2(55), r3(56);
    Bitmap32 a = pic, b = pic, c = pic;
    o.setRandom(&r1);
    o.Apply(a);
    o.setRandom(&r2);
    o.Apply(b);
    EXPECT_EQ(a, b);
    // With mosaic, tiling, two levels and oil paint off, nothing hides the spray and noise draws,
    // so a different seed must change the result.
    o.mosaic = false;
    o.tile = false;
    o.bin = false;
    o.kuwahara = false;
    a = pic;
    b = pic;
    // r1 has advanced during the first two runs, so it is reset to 55 before reuse.
    r1.setSeed(55);
    o.setRandom(&r1);
    o.Apply(a);
    o.setRandom(&r3);
    o.Apply(c);
    EXPECT_NE(a, c);
}

TEST(SprayTest, SmallAndUniformPictures)
{
    Random r(1);
    // A 1 x 1 picture can only take its own pixel after clamping, and a uniform picture looks the
    // same whatever the sources; the empty picture must only not fail.
    Bitmap32 one(1, 1, 0x12345678u);
    SprayBitmap(one, r);
    EXPECT_EQ(one.pixel(0, 0), 0x12345678u);
    Bitmap32 uni = filled(30, 30, 0x44332211u);
    SprayBitmap(uni, r);
    EXPECT_EQ(uni, filled(30, 30, 0x44332211u));
    Bitmap32 empty;
    SprayBitmap(empty, r);
}

TEST(SprayTest, ScatterFollowsTheDraws)
{
    const Bitmap32 pic = noisePicture(17, 13, 8);
    Bitmap32 b = pic;
    Random r(31337);
    SprayBitmap(b, r);
    // Replays the draws in the same order to predict each pixel's source; d always lies between 1
    // - max(rr, 1) and rr.
    RandomSequence seq(31337);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 17; ++x) {
            const int rr = seq.next(10);
            const int d = rr - seq.next(2 * rr);
            ASSERT_GE(d, 1 - std::max(rr, 1));
            ASSERT_LE(d, rr);
            EXPECT_EQ(b.pixel(x, y), pic.pixel(ClampInt(x + d, 0, 16), ClampInt(y + d, 0, 12)));
        }
    // The generator's state ends where the replay ends, so spray draws exactly two numbers for
    // each pixel.
    EXPECT_EQ(r.seed(), seq.state());
}

TEST(TileTest, SizesAndStrips)
{
    // Tile size 1 redraws the picture over itself.
    const Bitmap32 pic = noisePicture(11, 7, 9);
    // With one column and one row, the single tile samples every pixel at its own place.
    Bitmap32 one = pic;
    TileBitmap(one, 1, 1);
    EXPECT_EQ(one, pic);
    // 641 wide, 2 x 2: tiles 320 wide at 0 and 320, a third at 640 with one
    // column showing.
    Bitmap32 wide = noisePicture(641, 5, 10);
    const Bitmap32 before = wide;
    TileBitmap(wide, 2, 2);
    for (int y = 0; y < 5; ++y) {
        // Tile pixel (tx, ty) is the source pixel under its centre.
        auto tilePx = [&](int tx, int ty) {
            // A tile pixel samples the source at (2t + 1) * size / (2 * tile count * tile size):
            // for x, tile column 319 gives (639 * 641) / 640 = 639; for y, tile row 1 gives 15 / 4
            // = 3.
            return before.pixel(int(((2 * tx + 1) * 641) / 640), int(((2 * ty + 1) * 5) / 4));
        };
        EXPECT_EQ(wide.pixel(0, y), tilePx(0, y % 2));
        EXPECT_EQ(wide.pixel(319, y), tilePx(319, y % 2));
        EXPECT_EQ(wide.pixel(320, y), tilePx(0, y % 2));
        // Column 640 is the first column of the third tile, so it repeats tile column 0.
        EXPECT_EQ(wide.pixel(640, y), tilePx(0, y % 2));
    }
    // Rows: 5 div 2 = 2 per tile; rows 0-1, 2-3 and a third tile's first row at 4.
    // Sizes that cannot be tiled leave the picture alone.
    for (auto [c, r] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, -1}, std::pair{12, 1}}) {
        Bitmap32 b = pic;
        // Zero or negative counts, and 12 columns on an 11-wide picture (tiles 0 wide), leave the
        // picture as it was.
        TileBitmap(b, c, r);
        EXPECT_EQ(b, pic) << c << "," << r;
    }
    // 7 wide in 4 columns: tiles of 1 at 0..4; columns 5 and 6 keep their pixels.
    Bitmap32 narrow = noisePicture(7, 4, 11);
    const Bitmap32 nb = narrow;
    // 7 / 4 gives tiles 1 pixel wide; column 4 repeats column 0, while columns 5 and 6 keep their
    // own pixels.
    TileBitmap(narrow, 4, 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(narrow.pixel(5, y), nb.pixel(5, y));
        EXPECT_EQ(narrow.pixel(6, y), nb.pixel(6, y));
        EXPECT_EQ(narrow.pixel(4, y), narrow.pixel(0, y));
    }
}

TEST(FilterApplyTest, ExtremeFieldValuesAreSafe)
{
    // Fields written directly (not read from a file) may hold anything.
    const Bitmap32 pic = noisePicture(20, 15, 9);
    // Every size and tone field gets the same extreme value; Apply must run and keep the picture's
    // size.
    for (int32_t v : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
        FrameFilterObj o;
        o.gamma = v;
        o.brightness = v;
        o.contrast = v;
        o.autoContrast = true;
        o.mosaic = true;
        o.mosaicSize = v;
        o.spray = true;
        o.bin = true;
        o.binThreshold = v;
        o.noise = true;
        o.noiseSize = v;
        o.tile = true;
        o.tileSize = v;
        Random r(3);
        o.setRandom(&r);
        Bitmap32 b = pic;
        o.Apply(b);
        EXPECT_EQ(b.width(), 20);
        Bitmap32 m = pic;
        Effect_Mosaic(m, v);
        // A mosaic block as large as INT32_MAX covers the whole picture, which takes pixel (0,
        // 0)'s colour made opaque.
        if (v == INT32_MAX) {
            EXPECT_EQ(m, Bitmap32(20, 15, pic.pixel(0, 0) | 0xFF000000u));
        }
    }
}

TEST(OffsetTest, ClampsAndKeepsAlpha)
{
    Bitmap32 b = filled(2, 1, color32(250, 5, 100, 33));
    // 250 + 10 clamps to 255 and 5 - 10 clamps to 0; alpha 33 is kept.
    OffsetRGB(b, 10, -10, 0);
    EXPECT_EQ(b.pixel(0, 0), color32(255, 0, 100, 33));
    EXPECT_EQ(ClampInt(5, 0, 3), 3);
    EXPECT_EQ(ClampInt(-5, 0, 3), 0);
    EXPECT_EQ(ClampInt(2, 0, 3), 2);
}

// ---- regions ----------------------------------------------------------------

void makeGreying(FrameFilterObj& o)
{
    // Contrast -100 maps every colour to 128: easy to tell filtered pixels.
    o.gamma = 0;
    o.contrast = -100;
    o.rgnLocal = true;
}

TEST(FilterRegionTest, RectangleChangesOnlyItsPixels)
{
    const Bitmap32 pic = filled(30, 20, color32(10, 20, 30, 40));
    Bitmap32 b = pic;
    FrameFilterObj o;
    makeGreying(o);
    // Right and bottom are exclusive: x 5..14 and y 4..8 change, and the work picture is 10 x 5.
    o.region = IntRect{5, 4, 15, 9};
    o.Apply(b);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 4 && y < 9;
            EXPECT_EQ(b.pixel(x, y), inside ? color32(128, 128, 128) : pic.pixel(x, y)) << x << "," << y;
        }
    EXPECT_EQ(o.workBitmap().width(), 10);
    EXPECT_EQ(o.workBitmap().height(), 5);
}

TEST(FilterRegionTest, EllipseInsideButNotCornersOrOutline)
{
    const Bitmap32 pic = filled(40, 30, color32(10, 20, 30, 40));
    Bitmap32 b = pic;
    FrameFilterObj o;
    makeGreying(o);
    o.SetRegionType(1);
    o.region = IntRect{4, 2, 36, 26};  // 32 x 24, centre (20, 14)
    o.Apply(b);
    const Color32 f = color32(128, 128, 128);
    EXPECT_EQ(b.pixel(20, 14), f);  // centre
    EXPECT_EQ(b.pixel(6, 14), f);   // near the left end of the middle row
    EXPECT_EQ(b.pixel(20, 4), f);
    // The four corners of the region, and (6, 4) near the top-left one, lie outside the ellipse.
    for (auto [x, y] : {std::pair{4, 2}, std::pair{35, 2}, std::pair{4, 25}, std::pair{35, 25}, std::pair{6, 4}})
        EXPECT_EQ(b.pixel(x, y), pic.pixel(x, y)) << "corner " << x << "," << y;
    // The outline: the extreme pixels of the region's middle row and column.
    EXPECT_EQ(b.pixel(4, 14), pic.pixel(4, 14));
    EXPECT_EQ(b.pixel(35, 14), pic.pixel(35, 14));
    EXPECT_EQ(b.pixel(20, 2), pic.pixel(20, 2));
    EXPECT_EQ(b.pixel(20, 25), pic.pixel(20, 25));
    // Outside the region nothing changes; inside the picture is symmetric.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x < 4 || x >= 36 || y < 2 || y >= 26)
                EXPECT_EQ(b.pixel(x, y), pic.pixel(x, y));
            else
                EXPECT_EQ(b.pixel(x, y), b.pixel(4 + 35 - x, 2 + 25 - y));
        }
    // Switching to a rectangle fills the corners too.
    Bitmap32 r = pic;
    o.SetRegionType(0);
    o.Apply(r);
    EXPECT_EQ(r.pixel(4, 2), f);
}

TEST(FilterRegionTest, MaskFollowsTheLoadedType)
{
    // A record read with region type 1 filters an ellipse without anyone
    // calling SetRegionType.
    FrameFilterObj src;
    makeGreying(src);
    // Sets the type field directly, so only the record carries it to the object being read.
    src.regionType = 1;
    src.region = IntRect{0, 0, 20, 20};
    MemoryStream s;
    src.SaveToStream(s);
    s.seek(0);
    FrameFilterObj o;
    // A rectangle first, so that the work picture already has the size.
    o.gamma = 0;
    o.contrast = -100;
    o.rgnLocal = true;
    o.region = IntRect{0, 0, 20, 20};
    Bitmap32 first = filled(20, 20, color32(1, 2, 3));
    // This first frame builds a rectangle mask of the same size, under which corner (0, 0) is
    // filtered; after the load that corner must stay unfiltered.
    o.Apply(first);
    EXPECT_EQ(first.pixel(0, 0), color32(128, 128, 128));
    o.LoadFromStream(s, kCurrentFormatVersion);
    Bitmap32 b = filled(20, 20, color32(1, 2, 3));
    o.Apply(b);
    EXPECT_EQ(b.pixel(0, 0), color32(1, 2, 3));
    EXPECT_EQ(b.pixel(10, 10), color32(128, 128, 128));
}

TEST(FilterRegionTest, RegionPartlyOutsideTheFrame)
{
    // Each filtered pixel stays at its own place and only frame pixels are
    // filtered: a region hanging over the top-left corner gives the same
    // pixels as filtering the whole frame, inside the visible part.
    const Bitmap32 pic = noisePicture(40, 30, 12);
    FrameFilterObj whole;
    whole.brightness = 30;
    whole.sepiaTone = true;
    whole.mosaic = true;
    // Brightness, sepia and a mosaic of size 1 change each pixel on its own, so a region must give
    // the same pixels as the whole frame wherever it covers.
    whole.mosaicSize = 1;
    Bitmap32 all = pic;
    whole.Apply(all);

    FrameFilterObj part;
    part.Assign(whole);
    part.rgnLocal = true;
    part.region = IntRect{-10, -5, 15, 12};
    Bitmap32 b = pic;
    part.Apply(b);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(b.pixel(x, y), (x < 15 && y < 12) ? all.pixel(x, y) : pic.pixel(x, y)) << x << "," << y;
    // The work picture is the region clipped to the frame: 0..15 by 0..12.
    EXPECT_EQ(part.workBitmap().width(), 15);
    EXPECT_EQ(part.workBitmap().height(), 12);

    // Over the bottom-right corner, as an ellipse: only pixels inside both.
    part.SetRegionType(1);
    part.region = IntRect{30, 20, 50, 40};  // centre (40, 30): the frame corner
    Bitmap32 e = pic;
    part.Apply(e);
    // (39, 29) lies inside both the ellipse and the frame; (30, 20), the ellipse's bounding
    // corner, lies outside the ellipse.
    EXPECT_EQ(e.pixel(39, 29), all.pixel(39, 29));
    EXPECT_EQ(e.pixel(30, 20), pic.pixel(30, 20));
    // A region wholly outside or empty changes nothing.
    for (IntRect r : {IntRect{50, 50, 60, 60}, IntRect{5, 5, 5, 20}, IntRect{10, 10, 0, 0},
                      IntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
        // The cases are a region outside the frame, one of zero width, one with left above right,
        // and one covering every coordinate, which clips to the whole frame and gives the same
        // pixels as filtering all of it.
        part.region = r;
        part.SetRegionType(0);
        Bitmap32 c = pic;
        part.Apply(c);
        if (r.left == INT32_MIN)
            EXPECT_EQ(c, all);
        else
            EXPECT_EQ(c, pic);
    }
}

TEST(FilterRegionTest, StalePixelsDoNotLeakBetweenFrames)
{
    // The kept work picture is filled anew from each frame: two frames give
    // the results each would give alone.
    FrameFilterObj o;
    o.gamma = 0;
    o.autoContrast = true;
    o.kuwahara = true;
    o.rgnLocal = true;
    o.region = IntRect{-3, -3, 12, 12};
    // Automatic contrast and oil paint read across the work picture, so pixels left over from
    // frame a would show in frame b's result.
    Bitmap32 a = noisePicture(20, 20, 13), b = noisePicture(20, 20, 14);
    FrameFilterObj fresh;
    fresh.Assign(o);
    Bitmap32 b2 = b;
    o.Apply(a);
    o.Apply(b);
    fresh.Apply(b2);
    EXPECT_EQ(b, b2);
}

// ---- timing ---------------------------------------------------------------------

TEST(FilterTimingTest, SpanAndEffects)
{
    FrameFilterObj o;
    o.gamma = 0;
    o.contrast = -100;
    o.start = 100;
    o.duration = 100;
    o.appearKind = 3;
    o.appearLength = 30;
    o.disappearKind = 4;
    o.disappearLength = 30;
    const Bitmap32 pic = filled(4, 4, color32(1, 2, 3));
    // 99 is before the start and 201 is after start + duration = 200: DrawAt returns false and
    // leaves the pixels alone.
    for (int64_t t : {99, 201}) {
        Bitmap32 b = pic;
        EXPECT_FALSE(o.DrawAt(b, t));
        EXPECT_EQ(b, pic);
    }
    // The span includes both ends, and during the 30-long appear and disappear effects, at 110 and
    // 190, the frame still gets the fully filtered pixels.
    for (int64_t t : {100, 110, 150, 190, 200}) {
        Bitmap32 b = pic;
        EXPECT_TRUE(o.DrawAt(b, t));
        EXPECT_EQ(b, filled(4, 4, color32(128, 128, 128))) << t;
    }
}

}  // namespace
}  // namespace zib
