// Window shapes made from pictures.
#include "capture/image_rgn.h"

#include <gtest/gtest.h>

using namespace zib::capture;

namespace {

// Rows of a picture: '#' a kept pixel, '.' a fuchsia one.
QImage pictureOf(const std::vector<const char*>& rows, QImage::Format format = QImage::Format_RGB32)
{
    // Width comes from the first row, so rows must not be empty and every row must be at least
    // that long.
    const int w = int(strlen(rows[0])), h = int(rows.size());
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, rows[size_t(y)][x] == '#' ? 0xFF123456 : 0xFFFF00FF);
    // Every picture is drawn in RGB32 first and then converted, so each format under test starts
    // from the same two colours.
    return img.convertToFormat(format);
}

// The region's rectangles, copied out so their areas can be summed.
std::vector<QRect> rectsOf(const QRegion& r) { return std::vector<QRect>(r.begin(), r.end()); }

}  // namespace

TEST(ImageRgn, RunsOfEveryRow)
{
    const QImage img = pictureOf({"..##.#", "######", "#....#"});
    const QRegion r = createRegionFromBitmap(img);
    EXPECT_TRUE(r.contains(QPoint(2, 0)));
    EXPECT_FALSE(r.contains(QPoint(4, 0)));
    EXPECT_TRUE(r.contains(QPoint(5, 0)));  // a one-pixel run at the row's end
    EXPECT_TRUE(r.contains(QPoint(5, 2)));
    EXPECT_FALSE(r.contains(QPoint(1, 2)));
    int area = 0;
    for (const QRect& q : rectsOf(r))
        area += q.width() * q.height();
    // Row 0 keeps the run at 2–3 and the pixel at 5 (3), row 1 all six (6), row 2 its two ends
    // (2): the rectangles must cover 11 pixels and no more.
    EXPECT_EQ(area, 3 + 6 + 2);
}

TEST(ImageRgn, NoRegionForEmptyOrWhollyTransparentPictures)
{
    EXPECT_TRUE(createRegionFromBitmap(QImage()).isEmpty());
    EXPECT_TRUE(createRegionFromBitmap(pictureOf({"...", "..."})).isEmpty());
}

TEST(ImageRgn, AlphaAndPictureFormatDoNotMatter)
{
    const std::vector<const char*> rows = {".#.", "###"};
    const QRegion a = createRegionFromBitmap(pictureOf(rows));
    // The format is printed on a failure so the failing conversion can be told apart.
    for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_Indexed8})
        EXPECT_EQ(createRegionFromBitmap(pictureOf(rows, f)), a) << int(f);
    // Another transparent colour.
    EXPECT_EQ(createRegionFromBitmap(pictureOf(rows), 0x123456), QRegion(0, 0, 1, 1) + QRegion(2, 0, 1, 1));
}
