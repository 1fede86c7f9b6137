#include "platform/bitmap32.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace zib;

TEST(Bitmap32, SizeClearAndPixels)
{
    Bitmap32 b(3, 2, 0xFF112233);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(b.pixel(2, 1), 0xFF112233u);
    b.setPixel(1, 0, 0x80FFFFFF);
    EXPECT_EQ(b.pixelS(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(b.pixelS(-1, 0), 0u);
    EXPECT_EQ(b.pixelS(3, 0), 0u);
    b.setPixelS(5, 5, 1);  // ignored
    b.setSize(0, 7);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_THROW(b.setSize(-1, 4), std::length_error);
    EXPECT_THROW(b.setSize(100000, 100000), std::length_error);
}

// A bitmap moved from is empty, not a size without pixels.
TEST(Bitmap32, MovedFromIsEmpty)
{
    Bitmap32 a(4, 3, 0xFF112233);
    Bitmap32 b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.width(), 0);
    EXPECT_EQ(b.pixel(3, 2), 0xFF112233u);
    Bitmap32 c(2, 2);
    c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.height(), 3);
}

TEST(Bitmap32, ViewSharesMemoryWithQImage)
{
    Bitmap32 b(4, 4, 0xFF000000);
    QImage img = b.view();
    ASSERT_EQ(img.format(), QImage::Format_ARGB32);
    {
        QPainter p(&img);
        p.fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    }
    EXPECT_EQ(b.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b.pixel(3, 3), 0xFF000000u);
    const Bitmap32 round = Bitmap32::fromImage(b.toImage());
    EXPECT_EQ(round, b);
}

TEST(Bitmap32, BlendArithmetic)
{
    struct Case {
        Color32 src, dst;
        int master;
        Color32 want;
    } cases[] = {
        {0xFFFF0000, 0xFF0000FF, 255, 0xFFFF0000},  // opaque replaces
        {0x00FF0000, 0xFF0000FF, 255, 0xFF0000FF},  // transparent keeps
        {0x80FF0000, 0xFF000000, 255, 0xFF800000},  // half: 255*128/255 = 128
        {0xFFFF0000, 0xFF000000, 128, 0xFF800000},  // master alpha halves
        {0xFFFFFFFF, 0x00000000, 0, 0x00000000},    // master 0 keeps
        {0x80FFFFFF, 0x00000000, 255, 0x80808080},  // onto transparent: coverage
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendPixel(c.src, c.dst, c.master), c.want)
            << std::hex << c.src << " over " << c.dst << " master " << std::dec << c.master;
}

TEST(Bitmap32, DrawClipsAndStretchesNearest)
{
    Bitmap32 src(2, 2);
    src.setPixel(0, 0, 0xFFFF0000);
    src.setPixel(1, 0, 0xFF00FF00);
    src.setPixel(0, 1, 0xFF0000FF);
    src.setPixel(1, 1, 0xFFFFFFFF);

    Bitmap32 dst(4, 4, 0xFF000000);
    dst.drawStretched(QRect(0, 0, 4, 4), src);
    EXPECT_EQ(dst.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(2, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.pixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(dst.pixel(3, 3), 0xFFFFFFFFu);

    // Partly outside: clipping keeps the mapping of the unclipped rectangle.
    Bitmap32 d2(4, 4, 0xFF000000);
    d2.drawStretched(QRect(-2, -2, 4, 4), src);
    EXPECT_EQ(d2.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d2.pixel(2, 2), 0xFF000000u);

    // Blend mode with master alpha.
    Bitmap32 half(1, 1, 0xFFFFFFFF);
    half.setDrawMode(DrawMode::Blend);
    half.setMasterAlpha(0);
    Bitmap32 d3(1, 1, 0xFF000000);
    d3.draw(0, 0, half);
    EXPECT_EQ(d3.pixel(0, 0), 0xFF000000u);

    const Bitmap32 part = dst.copy(QRect(2, 2, 10, 10));
    EXPECT_EQ(part.width(), 2);
    EXPECT_EQ(part.pixel(1, 1), 0xFFFFFFFFu);
}
