// The suite's own content, drawn by the build: every piece loads through the
// exports and has a sensible shape (transparent surroundings, a visible
// picture, balloon text rectangles inside their pictures).
#include "content_fixtures.h"

#include "platform/bmp.h"

#include <fstream>
#include <iterator>

using namespace zib;
using namespace zib::contenttest;

namespace {

// With ZIB_CONTENT_DIR defined by the build, that folder is used. Otherwise the path is relative
// to ZIB_TEST_DATA (or the working folder when it is unset), one level up and then into content.
std::string contentPath(const std::string& name)
{
#ifdef ZIB_CONTENT_DIR
    return std::string(ZIB_CONTENT_DIR) + "/" + name;
#else
    const char* data = std::getenv("ZIB_TEST_DATA");
    return std::string(data ? data : ".") + "/../content/" + name;
#endif
}

// The highest alpha over all pixels, 0 for an empty bitmap; it shows whether any part of the
// picture is visible.
int maxAlpha(const Bitmap32& b)
{
    int m = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            m = std::max(m, alphaOf(b.pixel(x, y)));
    return m;
}

// A missing file gives an empty Bytes; the border test catches that with its size check.
Bytes readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(BuiltinContent, BalloonsOfTheBalloonDialog)
{
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) {
        char name[32];
        // %02d pads the number, so 1 becomes BALLOON_01.ztxt and 11 becomes BALLOON_11.ztxt.
        std::snprintf(name, sizeof name, "BALLOON_%02d.ztxt", n);
        SCOPED_TRACE(name);
        Bitmap32 b;
        ContentRect r{};
        // A result of 1 means success; the reader fills both the bitmap and the text rectangle.
        ASSERT_EQ(BalloonContent(contentPath(name).c_str(), &b, &r), 1);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(alphaOf(b.pixel(0, 0)), 0) << "transparent surroundings";
        EXPECT_EQ(alphaOf(b.pixel(b.width() - 1, 0)), 0);
        // The text area must be more than a third of the width and a quarter of the height; a 300
        // x 200 balloon needs more than 100 x 50.
        EXPECT_GT(r.right - r.left, b.width() / 3);
        EXPECT_GT(r.bottom - r.top, b.height() / 4);
        // Right and bottom are exclusive, since the opacity loop below stops before them, so they
        // may equal the width and height.
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, b.width());
        EXPECT_LE(r.bottom, b.height());
        // The text goes onto the balloon itself: opaque all over its rectangle.
        for (int y = r.top; y < r.bottom; y += 4)
            for (int x = r.left; x < r.right; x += 4)
                ASSERT_EQ(alphaOf(b.pixel(x, y)), 255) << x << "," << y;
    }
}

TEST(BuiltinContent, BordersAndTheirPreviews)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("border " + std::to_string(n));
        // The border dialog hands the content body over in a stream.
        MemoryStream s(readAll(contentPath("BORDER" + std::to_string(n) + "_D.zimg")));
        ASSERT_GT(s.size(), 0);
        Bitmap32 b;
        ASSERT_EQ(IconMemContent(&s, &b), 1);
        ASSERT_EQ(b.width(), 640);
        ASSERT_EQ(b.height(), 480);
        EXPECT_EQ(alphaOf(b.pixel(320, 240)), 0) << "the movie shows through the middle";
        // At least one pixel must be nearly opaque, so the border actually shows.
        EXPECT_GE(maxAlpha(b), 200);
        Bitmap32 file;
        EXPECT_EQ(BorderContent(contentPath("BORDER" + std::to_string(n) + "_D.zimg").c_str(), &file), 1);
        EXPECT_TRUE(file == b);

        // Each border has a plain BMP preview of 80 x 60.
        const Bytes preview = readAll(contentPath("BORDER" + std::to_string(n) + "_P.bmp"));
        const Bitmap32 p = decodeBmp(preview);
        EXPECT_EQ(p.width(), 80);
        EXPECT_EQ(p.height(), 60);
    }
}

TEST(BuiltinContent, Icons)
{
    for (int n = 1; n <= 8; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ICON_%02d.zimg", n);
        SCOPED_TRACE(name);
        Bitmap32 b;
        ASSERT_EQ(IconContent(contentPath(name).c_str(), &b), 1);
        ASSERT_EQ(b.width(), 128);
        // Only the width is fixed here. The bottom-left corner must be clear and at least one
        // pixel fully opaque.
        EXPECT_EQ(alphaOf(b.pixel(0, b.height() - 1)), 0);
        EXPECT_EQ(maxAlpha(b), 255);
        MemoryStream s(readAll(contentPath(name)));
        Bitmap32 m;
        EXPECT_EQ(IconMemContent(&s, &m), 1);
        // Reading the same bytes from a stream must give an identical bitmap.
        EXPECT_TRUE(m == b);
    }
}

TEST(BuiltinContent, Frame)
{
    Bitmap32 b;
    // The frame is drawn to the size asked for, here 320 x 240.
    ASSERT_EQ(FrameContent(contentPath("FRAME_01.zfrm").c_str(), &b, 320, 240), 1);
    ASSERT_EQ(b.width(), 320);
    EXPECT_EQ(alphaOf(b.pixel(160, 120)), 0) << "no inner area: the middle is transparent";
    // Points 8 px in from the edges belong to the border: the top-left corner, the top middle, and
    // the bottom right at 320 - 9 = 311, 240 - 9 = 231.
    EXPECT_EQ(alphaOf(b.pixel(8, 8)), 255);
    EXPECT_EQ(alphaOf(b.pixel(160, 8)), 255);
    EXPECT_EQ(alphaOf(b.pixel(311, 231)), 255);
}
