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

#include "platform/font.h"
#include "platform/widgets/layers.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>


namespace zib {

class TextLayer : public BitmapLayer {
public:
    explicit TextLayer(LayerCollection& owner);
    ~TextLayer() override;

    // Paints the text box into the buffer, or shows the memo while editing.
    void paint(Bitmap32& buffer, const LayerMapping& m) override;

    // Puts the memo over the box: the box in the host's coordinates, rounded
    // to whole pixels, shrunk by one pixel on every side.
    void PlaceEditor();
    // The box's place in the host's coordinates as PlaceEditor computes it.
    QRect editorGeometry() const;

    bool editing() const { return editing_; }
    // Switches between painting and editing (without copying any text).
    void setEditing(bool on);
    // Ends editing: the memo's text becomes the lines, the memo hides.
    void endEditing();

    // The lines, each followed by CR LF.
    std::string text() const;
    void setText(const std::string& text);  // split at its line breaks

    QPlainTextEdit* editor() const { return editor_; }
    // Asks the view to repaint after the fields were changed.
    void update() { changed(); }

    LogFontA fontRecord;             // height, width, weight, italic and face set at every paint
    std::vector<std::string> lines;  // UTF-8, one entry per line
    std::string fontName = "굴림";
    int32_t size = 9;                // kept for the dialogs; painting ignores it
    uint32_t colour = 0x0000FF00;    // class-library colour (green)
    bool bold = false;
    bool italic = false;

private:
    QPointer<QPlainTextEdit> editor_;
    bool editing_ = false;
};

}  // namespace zib
