/*
 * Paints the balloon layer and maps its text area from picture pixels into the layer's box.
 * mappedTextArea rounds the layer's buffer location to a box and passes it, with the picture size
 * and sourceTextRect, to mapBalloonTextArea. editorGeometry calls it with the host's mapping and
 * paint with the mapping it is given.
 */
#include "engine/layers/balloon_layer.h"

#include "engine/text_box.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cmath>

namespace zib {

namespace {

IntRect toIntRect(const QRect& r) { return IntRect::fromQRect(r); }

}  // namespace

ZibBalloonLayer::ZibBalloonLayer(LayerCollection& owner) : MemoLayer(owner, true)
{
    fontRecord = makeBalloonFontRecord(hostFontRecord(owner.host()));
}

void ZibBalloonLayer::SetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    textRect = {left, top, right, bottom};
    // Both rectangles start equal. Later paints overwrite textRect but never sourceTextRect.
    sourceTextRect = textRect;
    changed();
}

bool ZibBalloonLayer::mappedTextArea(const LayerMapping& m, BalloonTextArea& out) const
{
    const IntRect box = toIntRect(roundRect(bufferLocation(m)));
    return mapBalloonTextArea(box, pictureWidth, pictureHeight, sourceTextRect, out);
}

QRect ZibBalloonLayer::editorGeometry() const
{
    const LayerMapping m = collection().hostMapping();
    BalloonTextArea a;
    if (mappedTextArea(m, a))
        return a.area.toQRect();
    return roundRect(bufferLocation(m));
}

void ZibBalloonLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    BitmapLayer::paint(buffer, m);
    if (showEditorWhileEditing(false))
        return;
    BalloonTextArea a;
    if (!mappedTextArea(m, a))
        return;
    // textRect and referenceRect are refreshed even when the area turns out too small for text
    // just below.
    textRect = a.textRect;
    referenceRect = a.reference;
    if (a.area.width() < kMinBalloonTextSide || a.area.height() < kMinBalloonTextSide)
        return;
    // The record keeps what the view gave it (quality included); the sizing
    // overwrites the rest, and the layer asks for the ANSI character set.
    LogFontA lf = BalloonLetterFont(balloonFontRecordLogFont(fontRecord), lines, bold, italic, fontName,
                                    a.area.width(), a.area.height());
    lf.charSet = 0;
    lf.encode(fontRecord.data());
    drawBalloonLines(buffer, a.area, lines, lf, colour);
}

}  // namespace zib
