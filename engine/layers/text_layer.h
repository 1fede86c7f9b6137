// TextLayer: a text box on a picture view, painted with the text-box sizing
// (engine/text_box.h) and edited in place through a hidden memo.
//
// The dialogs read and write the public fields directly and call update()
// afterwards.  A double click sets editing: the next paint puts the memo over
// the box (PlaceEditor), fills it with the lines and shows it instead of the
// painted text.  endEditing() copies the memo's text back into the lines.
// Without a host control (off-screen painting) there is no memo and an
// editing layer paints nothing.
#pragma once

#include "engine/layers/memo_layer.h"
#include "platform/font.h"


namespace zib {

class TextLayer : public MemoLayer {
public:
    explicit TextLayer(LayerCollection& owner);

    // Paints the text box into the buffer, or shows the memo while editing.
    void paint(Bitmap32& buffer, const LayerMapping& m) override;

    // The box in the host's coordinates, rounded to whole pixels, shrunk by
    // one pixel on every side: where the memo goes.
    QRect editorGeometry() const override;

    // The view's font record at construction (hostFontRecord); height,
    // width, weight, italic and face are set at every paint, the rest
    // (character set, quality, pitch, underline ...) stays the view's.
    LogFontA fontRecord;
};

}  // namespace zib
