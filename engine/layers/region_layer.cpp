/*
 * Paints the rubber band first and then, for the rectangle or ellipse region types only, a yellow
 * outline of the layer's rounded location. setRegionType asks for a repaint only when the type
 * really changes.
 */
#include "engine/layers/region_layer.h"

#include <QImage>
#include <QPainter>

namespace zib {

void RegionLayer::setRegionType(int32_t type)
{
    if (regionType_ == type)
        return;
    regionType_ = type;
    changed();
}

void RegionLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    RubberBandLayer::paint(buffer, m);
    // An empty buffer has nothing to draw on, and any type other than 0 or 1 keeps just the band.
    if (buffer.empty() || (regionType_ != Rectangle && regionType_ != Ellipse))
        return;
    const QRect r = roundRect(bufferLocation(m));
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QImage img = buffer.view();
    QPainter p(&img);
    // Width 0 gives a Qt cosmetic pen, one pixel wide at any scale. For example, a 100×50 box at
    // (10,10) shrinks to 99×49, and the outline then spans x 10 to 109.
    p.setPen(QPen(QColor(redOf(kOutlineColor), greenOf(kOutlineColor), blueOf(kOutlineColor)), 0));
    p.setBrush(Qt::NoBrush);
    // The outline covers the box's pixels from left/top to right-1/bottom-1.
    const QRect box = r.adjusted(0, 0, -1, -1);
    if (regionType_ == Rectangle)
        p.drawRect(box);
    else
        p.drawEllipse(box);
}

}  // namespace zib
