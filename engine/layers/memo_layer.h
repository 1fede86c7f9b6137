// MemoLayer: a bitmap layer holding lines of text that the user edits in
// place through a hidden memo laid over the layer (text boxes, balloons).
//
// The dialogs read and write the public fields directly and call update()
// afterwards.  A double click sets editing: the next paint shows the memo
// over editorGeometry(), filled with the lines, in place of the painted text.
// endEditing() takes the memo's text into the lines when the user changed
// it, whether or not the memo can still be seen (its window may already be
// closing); a memo left as it was filled leaves the lines as they were.
// Dialogs end editing through endInPlaceEditing(), before they close, render
// or read their layers.  Without a host control (off-screen painting) there
// is no memo.
#pragma once

#include "platform/font.h"
#include "platform/widgets/layers.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zib {

// The record the system would report for a control's font: character
// height in pixels (negative), weight, styles and face; default character
// set, precisions, quality and pitch.  A layer's font record starts as its
// view's (a default record without a view).
LogFontA hostFontRecord(const QWidget* host);

class MemoLayer : public BitmapLayer {
public:
    ~MemoLayer() override;

    // Puts the memo over editorGeometry().
    void PlaceEditor();
    // Where the memo goes, in the host's coordinates.
    virtual QRect editorGeometry() const = 0;

    bool editing() const { return editing_; }
    // Switches between painting and editing (without copying any text).
    void setEditing(bool on);
    // Ends editing and hides the memo.  When the user changed the memo's
    // text since it was filled, that text becomes the lines and the result
    // is true; otherwise the lines stay as they were.
    bool endEditing();

    // The lines, each followed by CR LF.
    std::string text() const;
    // What the user typed in the memo when endEditing last took it, as
    // typed: its line breaks CR LF, a final break only where one was typed.
    std::string typedText() const { return typed_; }
    // Splits the text at its line breaks into the lines.  While the memo
    // shows, it shows the new text too: what was typed last wins.
    void setText(const std::string& text);

    QPlainTextEdit* editor() const { return editor_; }
    // Asks the view to repaint after the fields were changed.
    void update() { changed(); }

    std::vector<std::string> lines;  // UTF-8, one entry per line
    std::string fontName = "굴림";
    int32_t size = 9;                // kept for the dialogs; painting ignores it
    uint32_t colour = 0;             // class-library colour
    bool bold = false;
    bool italic = false;

protected:
    // framed: the memo draws its own frame.
    MemoLayer(LayerCollection& owner, bool framed);

    // While editing, shows the memo (once, filled with the lines) and returns
    // true: the layer then paints no text.  blackText sets the memo's text
    // colour to black whatever the host's palette says.
    bool showEditorWhileEditing(bool blackText);

private:
    // The lines as the memo shows them, one line each.
    QString memoText() const;
    void fillEditor();

    QPointer<QPlainTextEdit> editor_;
    bool editing_ = false;
    // What the memo was filled with in this editing; none until it shows.
    std::optional<QString> filledWith_;
    std::string typed_;
};

// Ends the in-place editing of every memo layer of the collection that is
// being edited, from the topmost down (MemoLayer::endEditing).  taken, when
// given, is told of each layer whose lines the user changed in its memo.
void endInPlaceEditing(LayerCollection& layers, const std::function<void(MemoLayer&)>& taken = {});

}  // namespace zib
