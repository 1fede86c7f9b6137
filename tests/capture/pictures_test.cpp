// The capture program's painted pictures: the tool bar's shape.
#include "capture/image_rgn.h"
#include "capture/pictures.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace zib::capture;

namespace {

// A pixel in which the cut-out colour (#FF00FF) is mixed: red and blue both
// stand clearly above green.  The bar's own colours are slate greys whose red
// lies below their green.
bool mixedWithCutOut(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return (c & 0xFFFFFF) != kShapeTransparent && r > g + 8 && b > g + 8;
}

}  // namespace

TEST(CapturePictures, RoundedCornersOfTheToolBarAreCleanCuts)
{
    const QImage back = picture("back").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), QSize(350, 176));
    // The four corners of the folded bar and the two lower corners of the
    // strip panel.
    const QRect corners[] = {{0, 0, 16, 16},    {334, 0, 16, 16},   {0, 48, 16, 16},
                             {334, 48, 16, 16}, {8, 160, 16, 16},   {326, 160, 16, 16}};
    for (const QRect& corner : corners) {
        int cut = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x) {
                const QRgb c = back.pixel(x, y);
                EXPECT_FALSE(mixedWithCutOut(c)) << "pixel " << x << "," << y << " is #" << std::hex << (c & 0xFFFFFF);
                cut += (c & 0xFFFFFF) == kShapeTransparent;
            }
        // The corner is rounded: some of it lies outside the window.
        EXPECT_GT(cut, 0) << corner.x() << "," << corner.y();
    }
}
