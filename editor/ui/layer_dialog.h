// LayerDialog: the part that the dialogs placing items on a picture of the
// output frame share (logo, still picture, cover): the view with its zoom
// buttons, the selection marked by the rubber band, the presses that select
// and drag items, and in-place editing of text boxes.
//
// A press on an item selects it and starts dragging it in the same gesture;
// a press on the bare frame clears the selection.  After a press that
// changed the selection, or left nothing selected, in-place editing of the
// text boxes is finished once the press has been handled.  A double click on
// a selected text box finishes all editing and starts editing that box.
// Editing is also finished before the dialog closes, however it closes, and
// before it renders or reads its text boxes (FinishEditing).  Escape while a
// text box is being edited finishes that editing, as a press beside the box
// does, and the dialog stays open; Escape with nothing being edited is the
// dialog's Cancel.
#pragma once

#include "editor/ui/frame_view_dialog.h"

#include <QPointF>
#include <QRectF>

namespace zib {

class TextLayer;

class LayerDialog : public FrameViewDialog {
    Q_OBJECT
public:
    // The selected layer (the rubber band's child), or null.
    Layer* selected() const { return ImgView_ ? ImgView_->selected() : nullptr; }
    // Selects the layer (or none): the rubber band marks it.  Nothing
    // happens when it already is the selection.
    void SelectLayer(Layer* layer);
    // Every text box being edited takes what was typed in its memo as its
    // lines (one left untouched keeps its lines).
    void EndTextEditing();
    // The memo of the topmost text box being edited goes over its box again
    // (after a move, a resize or a zoom).
    void UpdateEditorPlace();

    // The view's press, double click and release (after a drag), and the
    // deferred end of editing that a press posts.
    void ImgViewMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton button);
    void ImgViewDblClick(Layer* layer, QPointF picturePt);
    void ImgViewMouseUp(Layer* layer);
    void WMEndEdit();

signals:
    // A press posted the deferred end of in-place editing (for tests).
    void endEditPosted();

protected:
    explicit LayerDialog(QWidget* parent);

    // EndTextEditing: before the dialog closes, renders or reads its boxes.
    void FinishEditing() override { EndTextEditing(); }
    // Escape: see above.
    void keyPressEvent(QKeyEvent* e) override;

    // Makes the view and the zoom buttons (see FrameViewDialog) and hooks
    // up the presses.
    void createView(QWidget* panel, QPoint zoomAt, bool zoomButtons = true);
    // Places a new item of w x h at ((view width - w) / 2 + r1, (view
    // height - h) / 2 + r2), the view control's size, r1 and r2 from 0 to
    // 29; marks it scaled and selects it.
    void placeAndSelect(Layer* layer, int w, int h);
    // The topmost layer that a press at the picture point picks, among the
    // layers pickable() accepts.
    Layer* pickAt(const QPointF& picturePt) const;
    // Which layers a press can pick (default: every bitmap layer).
    virtual bool pickable(const Layer* layer) const;
    // Called when the selection changed: to a layer, or to none (null).
    virtual void layerSelected(Layer*) {}
    TextLayer* selectedText() const;
    // True while a text box is being edited in place.
    bool editingText() const;
};

}  // namespace zib
