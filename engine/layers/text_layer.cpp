/*
 * Paints a text box whose font is sized to fit the box. While editing, the memo takes the box's
 * place and no text is painted. The font record is kept between paints: it keeps the view's
 * settings, and the sizing rewrites it on each paint.
 */
#include "engine/layers/text_layer.h"

#include "engine/text_box.h"

namespace zib {

TextLayer::TextLayer(LayerCollection& owner) : MemoLayer(owner, false), fontRecord(hostFontRecord(owner.host()))
{
    lines = {"이 곳을 더블클릭해 문자를 입력한 후", "화면의 빈 곳을 클릭하면 적용됩니다."};
    colour = 0x0000FF00;  // green
}

QRect TextLayer::editorGeometry() const
{
    const QRectF box = bufferLocation(collection().hostMapping());
    // Shrinking by one pixel on each side keeps the memo inside the box's edge: a 100×40 box gives
    // a 98×38 memo.
    return roundRect(box).adjusted(1, 1, -1, -1);
}

void TextLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    if (showEditorWhileEditing(true))
        return;
    const QRect box = roundRect(bufferLocation(m));
    // A box narrower or lower than kMinTextBoxSide on either side draws no text.
    if (box.width() < kMinTextBoxSide || box.height() < kMinTextBoxSide)
        return;
    const TextBoxStyle style{fontName, colour, bold, italic};
    // The record keeps what the view gave it; the sizing overwrites the rest.
    fontRecord = textBoxFont(fontRecord, textCellFor(lines, bold, italic, box.width(), box.height()),
                             bold, italic, fontName);
    drawTextBox(buffer, box, lines, style, fontRecord);
}

}  // namespace zib
