// Frame content: the nine-part source painted at any size, tiled or
// stretched, with its inner area, and header values that point anywhere.
#include "content_fixtures.h"

#include <climits>

using namespace zib;
using namespace zib::contenttest;
using namespace zib::contentwriter;

namespace {

// 30 x 30 source: every pixel its own colour, and a mask with grey levels,
// so that each painted pixel shows where it came from.
Bitmap32 frameSource()
{
    Bitmap32 b(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            b.setPixel(x, y, color32(x * 8, y * 8, 100 + x + y, 120 + (x * 7 + y * 3) % 136));
    return b;
}

FrameHeader tenByTen(int edgeMode)
{
    FrameHeader h;
    h.topLeftWidth = h.topLeftHeight = h.topRightWidth = h.topRightHeight = 10;
    h.bottomLeftWidth = h.bottomLeftHeight = h.bottomRightWidth = h.bottomRightHeight = 10;
    h.topWidth = h.topHeight = h.bottomWidth = h.bottomHeight = 10;
    h.leftWidth = h.leftHeight = h.rightWidth = h.rightHeight = 10;
    h.edgeMode = edgeMode;
    // No inner area (with 0 here it would be the whole frame).
    h.innerWidthLess = h.innerHeightLess = INT32_MAX;
    return h;
}

// Lossless body: BMP colour, PNG mask from the alpha.
Bytes body(const Bitmap32& src) { return encodeZimg(src, ColourCodec::Bmp, MaskCodec::Png); }

Bitmap32 paint(const ContentFolder& dir, const FrameHeader& h, const Bitmap32& src, int w, int ht,
               int32_t expectResult = 1)
{
    const std::string path = dir.write("f.zfrm", zfrm(h, body(src)));
    Bitmap32 out;
    EXPECT_EQ(FrameContent(path.c_str(), &out, w, ht), expectResult);
    return out;
}

}  // namespace

// 30 x 30 source, corners 10 x 10, edge pieces 10 long and 10 thick, tiled,
// painted at 55 x 40: top tiles at x 10, 20, 30, 40 (the last one reaching
// 49), then the top-right corner over 45..54; left and right edges get tiles
// at y 10 and 20; the middle stays transparent black.
TEST(ContentFrame, TiledExampleIsPixelExact)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    const Bitmap32 out = paint(dir, tenByTen(0), src, 55, 40);
    ASSERT_EQ(out.width(), 55);
    ASSERT_EQ(out.height(), 40);

    auto sourceX = [](int x) { return x < 10 ? x : (x >= 45 ? 20 + (x - 45) : 10 + (x - 10) % 10); };
    auto sourceY = [](int y) { return y < 10 ? y : (y >= 30 ? 20 + (y - 30) : 10 + (y - 10) % 10); };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 55; ++x) {
            const bool onEdge = y < 10 || y >= 30 || x < 10 || x >= 45;
            const Color32 expected = onEdge ? src.pixel(sourceX(x), sourceY(y)) : 0u;
            ASSERT_EQ(out.pixel(x, y), expected) << "at " << x << "," << y;
        }
    // The overrun of the last top tile (45..49) lies under the corner.
    EXPECT_EQ(out.pixel(47, 0), src.pixel(22, 0));
}

TEST(ContentFrame, StretchedEdges)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    const Bitmap32 out = paint(dir, tenByTen(1), src, 55, 40);
    ASSERT_EQ(out.width(), 55);
    // The 10-pixel top piece covers 10..44 (35 pixels), each painted pixel
    // showing the source pixel under its centre.
    for (int x = 10; x < 45; ++x) {
        const int sx = 10 + ((2 * (x - 10) + 1) * 10) / 70;
        EXPECT_EQ(out.pixel(x, 4), src.pixel(sx, 4)) << x;
    }
    EXPECT_EQ(out.pixel(10, 0), src.pixel(10, 0));
    EXPECT_EQ(out.pixel(44, 0), src.pixel(19, 0));
    // Left piece (10 high) over 10..29 (20 pixels): each source row twice.
    for (int y = 10; y < 30; ++y)
        EXPECT_EQ(out.pixel(3, y), src.pixel(3, 10 + (y - 10) / 2)) << y;
    EXPECT_EQ(out.pixel(50, 35), src.pixel(25, 25));
    EXPECT_EQ(out.pixel(30, 20), 0u);
}

TEST(ContentFrame, NarrowTargetOverlapsCornersTopRightLast)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    const Bitmap32 out = paint(dir, tenByTen(0), src, 15, 40);
    ASSERT_EQ(out.width(), 15);
    // Top-right corner over 5..14 covers the top-left one's right half.
    EXPECT_EQ(out.pixel(2, 2), src.pixel(2, 2));
    EXPECT_EQ(out.pixel(7, 2), src.pixel(22, 2));
    EXPECT_EQ(out.pixel(14, 2), src.pixel(29, 2));
}

TEST(ContentFrame, InnerAreaIsOpaqueBlack)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    FrameHeader h = tenByTen(0);
    h.innerLeft = h.innerTop = 10;
    h.innerWidthLess = h.innerHeightLess = 20;
    const Bitmap32 out = paint(dir, h, src, 100, 80);
    ASSERT_EQ(out.width(), 100);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inner = x >= 10 && x < 90 && y >= 10 && y < 70;
            if (inner)
                ASSERT_EQ(out.pixel(x, y), 0xFF000000u) << x << "," << y;
            else
                ASSERT_NE(out.pixel(x, y), 0u) << x << "," << y;
        }

    // An inner area that reaches under an edge keeps the edge's colour and
    // makes it opaque.
    h.innerLeft = h.innerTop = 5;
    h.innerWidthLess = h.innerHeightLess = 10;
    const Bitmap32 over = paint(dir, h, src, 100, 80);
    EXPECT_EQ(over.pixel(7, 40), src.pixel(7, 10) | 0xFF000000u);
    EXPECT_EQ(over.pixel(2, 40), src.pixel(2, 10));
}

TEST(ContentFrame, BodyWithoutMaskPaintsOpaquePieces)
{
    ContentFolder dir;
    Bitmap32 src = frameSource();
    const std::string path = dir.write("m.zfrm", zfrm(tenByTen(0), zimgBody(encodeBmp24(src), {})));
    Bitmap32 out;
    ASSERT_EQ(FrameContent(path.c_str(), &out, 40, 40), 1);
    EXPECT_EQ(out.pixel(0, 0), src.pixel(0, 0) | 0xFF000000u);
    EXPECT_EQ(out.pixel(20, 39), src.pixel(10, 29) | 0xFF000000u);
    EXPECT_EQ(out.pixel(20, 20), 0u);
}

TEST(ContentFrame, RefusalsLeaveTheBitmap)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    const Bytes frame = zfrm(tenByTen(0), body(src));
    const std::string good = dir.write("good.zfrm", frame);
    struct Case {
        const char* name;
        std::string path;
        int w, h;
    };
    const Case cases[] = {
        {"a content image, not a frame", dir.write("icon.zimg", body(src)), 40, 40},
        {"body without colour picture", dir.write("empty.zfrm", zfrm(tenByTen(0), zimgBody({}, {}))), 40, 40},
        {"PNG colour picture", dir.write("png.zfrm", zfrm(tenByTen(0), zimgBody(encodePng(src), {}))), 40,
         40},
        {"width 0", good, 0, 40},
        {"negative height", good, 40, -3},
        {"size beyond the caps", good, 1 << 20, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 b = sentinel();
        EXPECT_EQ(FrameContent(c.path.c_str(), &b, c.w, c.h), 0);
        expectUntouched(b);
    }
    Bitmap32 upper;
    EXPECT_EQ(FrameContent(dir.write("UPPER.ZFRM", frame).c_str(), &upper, 30, 30), 1);
    EXPECT_EQ(FrameContent(good.c_str(), nullptr, 30, 30), 0);
}

constexpr int32_t FrameHeader::* kFields[21] = {
    &FrameHeader::topLeftWidth,     &FrameHeader::topLeftHeight,    &FrameHeader::topWidth,
    &FrameHeader::topHeight,        &FrameHeader::topRightWidth,    &FrameHeader::topRightHeight,
    &FrameHeader::leftWidth,        &FrameHeader::leftHeight,       &FrameHeader::rightWidth,
    &FrameHeader::rightHeight,      &FrameHeader::bottomLeftWidth,  &FrameHeader::bottomLeftHeight,
    &FrameHeader::bottomWidth,      &FrameHeader::bottomHeight,     &FrameHeader::bottomRightWidth,
    &FrameHeader::bottomRightHeight, &FrameHeader::innerLeft,       &FrameHeader::innerTop,
    &FrameHeader::innerWidthLess,   &FrameHeader::innerHeightLess,  &FrameHeader::edgeMode};

// Header values are used as they are: pieces outside the source, negative
// sizes and values at the ends of the 32-bit range draw what lies inside
// the bitmaps and nothing else, quickly (bench/bench_refusals times them).
TEST(ContentFrame, ExtremeHeaderValuesAreClipped)
{
    ContentFolder dir;
    const Bitmap32 src = frameSource();
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -100000, -31, -1, 0, 1, 29, 31, 100000,
                              INT32_MAX - 1, INT32_MAX};
    const Bytes sourceBody = body(src);
    for (int field = 0; field < 21; ++field)
        for (int32_t v : values)
            for (int mode : {0, 1}) {
                FrameHeader h = tenByTen(mode);
                h.*kFields[field] = v;
                const std::string path = dir.write("x.zfrm", zfrm(h, sourceBody));
                Bitmap32 out;
                ASSERT_EQ(FrameContent(path.c_str(), &out, 57, 41), 1) << field << " " << v;
                ASSERT_EQ(out.width(), 57);
            }
    // One-pixel pieces tiled along a long edge, and tiles that start far
    // before the picture.
    FrameHeader thin = tenByTen(0);
    thin.topWidth = thin.leftHeight = 1;
    thin.topLeftWidth = INT32_MIN;
    Bitmap32 wide;
    ASSERT_EQ(FrameContent(dir.write("t.zfrm", zfrm(thin, body(src))).c_str(), &wide, 2000, 1500), 1);
}

// The writer's header field order matches the layout the reader expects.
TEST(ContentFrame, HeaderFieldOffsets)
{
    FrameHeader h;
    h.topLeftWidth = 11;
    h.innerHeightLess = 12;
    h.edgeMode = 13;
    const Bytes f = zfrm(h, {});
    ASSERT_EQ(f.size(), size_t(kFrameHeaderSize));
    EXPECT_EQ(f[size_t(frameFieldOffset(0))], 11);
    EXPECT_EQ(f[68], 11);
    EXPECT_EQ(f[144], 12);
    EXPECT_EQ(f[148], 13);
}
