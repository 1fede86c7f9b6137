/*
 * Checks the picture object, which stretches its bitmap over rect and blends it in. It draws the
 * same image throughout its effect spans, draws nothing after its span, and copies deeply on
 * Assign. Its record is the 40-byte common part, the 16-byte rectangle at offset 40 and a BMP file
 * from offset 56. Loading reads the picture back in Blend mode and must throw StreamError on any
 * damaged record while leaving the object unchanged.
 */
#include "engine/objects/obj_bmp.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace zib;

namespace {

constexpr Color32 kBlue = color32(0, 0, 255);

// Distinct times and kinds let RecordLayout tell each field apart. Pixel alpha varies by column
// (50, 110, 170) so round trips also cover alpha.
std::unique_ptr<BmpFrameObj> makePictureObj()
{
    auto obj = std::make_unique<BmpFrameObj>();
    BmpFrameObj& o = *obj;
    o.start = 100;
    o.duration = 1000;
    o.appearLength = 300;
    o.appearKind = 7;
    o.disappearLength = 200;
    o.disappearKind = 9;
    o.rect = {1, 2, 5, 4};
    o.picture = Bitmap32(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            o.picture.setPixel(x, y, color32(10 * x, 20 * y, 30, 50 + 60 * x));
    return obj;
}

std::vector<uint8_t> saved(const BmpFrameObj& o)
{
    MemoryStream s;
    o.SaveToStream(s);
    return s.data();
}

}  // namespace

TEST(BmpFrameObj, NewObjectHasEmptyPictureAndRectangle)
{
    BmpFrameObj o;
    EXPECT_TRUE(o.picture.empty());
    EXPECT_EQ(o.rect, IntRect{});
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.duration, 0);
}

// Each of the two columns covers two target columns: x 1 and 2 get red blended over blue, and x 3
// and 4 get opaque green. The right and bottom edges are exclusive.
TEST(BmpFrameObj, DrawsItsPictureBlendedIntoItsRectangle)
{
    BmpFrameObj o;
    // Two columns (red half transparent, green opaque) stretched to 4 x 2.
    o.picture = Bitmap32(2, 1);
    const Color32 red = color32(255, 0, 0, 128);
    const Color32 green = color32(0, 255, 0, 255);
    o.picture.setPixel(0, 0, red);
    o.picture.setPixel(1, 0, green);
    o.picture.setDrawMode(DrawMode::Blend);
    o.rect = {1, 1, 5, 3};
    o.duration = 10;

    Bitmap32 target(6, 4, kBlue);
    EXPECT_TRUE(o.DrawAt(target, 5));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
            Color32 want = kBlue;
            if (inside)
                want = x < 3 ? blendPixel(red, kBlue) : green;
            EXPECT_EQ(target.pixel(x, y), want);
        }
    }
    // Half-transparent red over opaque blue mixes the two.
    const Color32 mixed = target.pixel(1, 1);
    // The tolerance of 1 allows for rounding in the blend.
    EXPECT_NEAR(redOf(mixed), 128, 1);
    EXPECT_NEAR(blueOf(mixed), 127, 1);
    EXPECT_EQ(alphaOf(mixed), 255);
}

// With start 100 and duration 1000, every time from 100 to 1100 inclusive gives the same picture,
// even inside the appear and disappear spans. At 1101, DrawAt returns false and draws nothing.
TEST(BmpFrameObj, DrawsTheSamePictureDuringItsEffectSpans)
{
    const auto obj = makePictureObj();
    BmpFrameObj& o = *obj;
    o.picture.setDrawMode(DrawMode::Blend);
    Bitmap32 steady(8, 8, kBlue);
    o.Draw(steady, 0);
    for (int64_t time : {int64_t(100), int64_t(300), int64_t(1000), int64_t(1100)}) {
        SCOPED_TRACE(time);
        Bitmap32 target(8, 8, kBlue);
        EXPECT_TRUE(o.DrawAt(target, time));
        EXPECT_EQ(target, steady);
    }
    Bitmap32 outside(8, 8, kBlue);
    EXPECT_FALSE(o.DrawAt(outside, 1101));
    EXPECT_EQ(outside, Bitmap32(8, 8, kBlue));
}

// Zero-width, zero-height, inverted and 32-bit-extreme rectangles draw nothing, yet Draw still
// returns true. An empty picture behaves the same way.
TEST(BmpFrameObj, DegenerateRectanglesDrawNothing)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    const IntRect rects[] = {
        {2, 2, 2, 4}, {2, 2, 4, 2}, {4, 4, 1, 1}, {small, small, big, big}, {0, 0, big, 3}, {small, 0, 2, 2},
    };
    for (const IntRect& r : rects) {
        SCOPED_TRACE(std::to_string(r.left) + " " + std::to_string(r.right));
        BmpFrameObj o;
        o.picture = Bitmap32(2, 2, color32(255, 0, 0));
        o.rect = r;
        Bitmap32 target(5, 5, kBlue);
        EXPECT_TRUE(o.Draw(target, 0));
        EXPECT_EQ(target, Bitmap32(5, 5, kBlue));
    }
    BmpFrameObj empty;
    empty.rect = {0, 0, 3, 3};
    Bitmap32 target(5, 5, kBlue);
    EXPECT_TRUE(empty.Draw(target, 0));
    EXPECT_EQ(target, Bitmap32(5, 5, kBlue));
}

// Assign copies every field and gives the copy its own pixels, so changing a pixel in the copy
// leaves the source's pixel unchanged.
TEST(BmpFrameObj, AssignCopiesPictureAndRectangle)
{
    const auto srcPtr = makePictureObj();
    BmpFrameObj& src = *srcPtr;
    src.picture.setDrawMode(DrawMode::Blend);
    BmpFrameObj copy;
    copy.Assign(src);
    EXPECT_EQ(copy.rect, src.rect);
    EXPECT_EQ(copy.picture, src.picture);
    EXPECT_EQ(copy.picture.drawMode(), DrawMode::Blend);
    EXPECT_EQ(copy.appearKind, 7u);
    EXPECT_EQ(saved(copy), saved(src));
    copy.picture.setPixel(0, 0, 0);
    EXPECT_NE(src.picture.pixel(0, 0), 0u);
}

// The four i64 fields fill bytes 0 to 31, the two u32 kinds 32 to 39 and the rectangle 40 to 55.
// The bitmap's BM signature starts at 56, and nothing follows the bitmap.
TEST(BmpFrameObj, RecordLayout)
{
    const auto obj = makePictureObj();
    const BmpFrameObj& o = *obj;
    const std::vector<uint8_t> bytes = saved(o);
    MemoryStream s(bytes);
    EXPECT_EQ(s.readI64(), 100);
    EXPECT_EQ(s.readI64(), 1000);
    EXPECT_EQ(s.readI64(), 300);
    EXPECT_EQ(s.readI64(), 200);
    EXPECT_EQ(s.readU32(), 7u);
    EXPECT_EQ(s.readU32(), 9u);
    EXPECT_EQ(s.readI32(), 1);
    EXPECT_EQ(s.readI32(), 2);
    EXPECT_EQ(s.readI32(), 5);
    EXPECT_EQ(s.readI32(), 4);
    ASSERT_EQ(s.position(), 56);
    EXPECT_EQ(bytes[56], 'B');
    EXPECT_EQ(bytes[57], 'M');
    const Bitmap32 pic = readBitmapStream(s);
    EXPECT_EQ(pic, o.picture);
    EXPECT_EQ(s.remaining(), 0);
}

// The source picture keeps the default Opaque mode, yet the loaded one is Blend, and saving it
// gives the same bytes.
TEST(BmpFrameObj, RecordRoundTripsByteForByteAndReadsAsBlend)
{
    const auto obj = makePictureObj();
    const BmpFrameObj& o = *obj;
    const std::vector<uint8_t> bytes = saved(o);
    MemoryStream s(bytes);
    BmpFrameObj r;
    r.LoadFromStream(s, kCurrentFormatVersion);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(r.picture, o.picture);
    EXPECT_EQ(r.picture.drawMode(), DrawMode::Blend);
    EXPECT_EQ(r.rect, o.rect);
    EXPECT_EQ(saved(r), bytes);
}

// The marker after the record shows the reader stops at the record's end. The preset 2 by 2
// picture proves that loading replaced it with the empty one.
TEST(BmpFrameObj, EmptyPictureWritesARecordThatReadsBack)
{
    BmpFrameObj o;
    o.start = 5;
    o.rect = {1, 1, 2, 2};
    MemoryStream s;
    o.SaveToStream(s);
    s.writeI32(0x1234567);  // the next field of the file
    s.seek(0);
    BmpFrameObj r;
    r.picture = Bitmap32(2, 2);
    r.LoadFromStream(s, kCurrentFormatVersion);
    EXPECT_TRUE(r.picture.empty());
    EXPECT_EQ(r.start, 5);
    EXPECT_EQ(s.readI32(), 0x1234567);
}

TEST(BmpFrameObj, DamagedRecordFailsWholeAndKeepsTheObject)
{
    const std::vector<uint8_t> bytes = saved(*makePictureObj());
    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // The cuts fall at each common field's edge, inside and after the rectangle, and inside the
    // bitmap, and every other prefix is added after them.
    const size_t boundaries[] = {0, 8, 16, 24, 32, 36, 40, 44, 48, 52, 56, 58, 70, 96, bytes.size() - 1};
    for (size_t n : boundaries)
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)});
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({"prefix " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)});
    {
        std::vector<uint8_t> notBmp = bytes;
        notBmp[56] = 'X';
        cases.push_back({"picture without BM", notBmp});
    }
    {
        // A picture height that the bytes left cannot hold.
        std::vector<uint8_t> tall = bytes;
        // After the 14-byte BMP file header, the info header's height follows its 4-byte size and
        // 4-byte width. Byte 3 is the height's top byte, so 0x40 makes the height at least
        // 0x40000000 rows.
        tall[56 + 14 + 8 + 3] = 0x40;
        cases.push_back({"picture too tall", tall});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFrameObj o;
        o.start = 42;
        o.rect = {7, 7, 8, 8};
        o.picture = Bitmap32(1, 1, kBlue);
        MemoryStream s(c.data);
        EXPECT_THROW(o.LoadFromStream(s, kCurrentFormatVersion), StreamError);
        EXPECT_EQ(o.start, 42);
        EXPECT_EQ(o.rect, (IntRect{7, 7, 8, 8}));
        EXPECT_EQ(o.picture, Bitmap32(1, 1, kBlue));
        // A failed load also leaves the draw mode at Opaque rather than Blend.
        EXPECT_EQ(o.picture.drawMode(), DrawMode::Opaque);
    }
}
