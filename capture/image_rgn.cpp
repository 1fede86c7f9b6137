/*
 * Builds a window shape from a picture: each row is scanned for runs of pixels not of the key
 * colour, and every run becomes a rectangle one pixel high.
 */
#include "capture/image_rgn.h"

#include <vector>

namespace zib::capture {

QRegion createRegionFromBitmap(const QImage& picture, QRgb c)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRegion();
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = c & 0xFFFFFF;
    std::vector<QRect> rects;
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (row[x] & 0xFFFFFF) == key)
                ++x;
            if (x >= w)
                break;
            const int start = x;
            while (x < w && (row[x] & 0xFFFFFF) != key)
                ++x;
            // In a row k k A A k, with k the key, the run gives the rectangle at x 2, width 2,
            // height 1.
            rects.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion r;
    if (!rects.empty())
        r.setRects(rects.data(), int(rects.size()));
    return r;
}

}  // namespace zib::capture
