// Window shapes from pictures: every pixel that is not of the transparent
// colour belongs to the shape.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>

namespace zib::capture {

constexpr QRgb kShapeTransparent = 0xFF00FF;  // fuchsia

// The region of the picture's pixels whose colour (alpha ignored) is not c,
// made of one rectangle per run of such pixels in each row.  An empty region
// means none: an empty picture, or one whose every pixel is c.
QRegion createRegionFromBitmap(const QImage& picture, QRgb c = kShapeTransparent);


}  // namespace zib::capture
