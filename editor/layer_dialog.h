// LayerDialog: the part that the dialogs placing items on a picture of the
// output frame share (logo, still picture): the view with its zoom buttons,
// the selection marked by the rubber band, the presses that select and drag
// items, and in-place editing of text boxes.
//
// A press on an item selects it and starts dragging it in the same gesture;
// a press on the bare frame clears the selection.  After a press that
// changed the selection, or left nothing selected, in-place editing of the
// text boxes is finished once the press has been handled.  A double click on
// a selected text box finishes all editing and starts editing that box.
#pragma once

#include "editor/controls/frm_base.h"
#include "platform/widgets/image_view.h"

#include <QPointF>
#include <QRectF>

class QLabel;
class QToolButton;

namespace zib {

class TextLayer;

class LayerDialog : public FrmBase {
    Q_OBJECT
public:
    enum Result { ResultOk = 1, ResultCancel = 2 };

    ImageView* view() const { return ImgView_; }
    // The selected layer (the rubber band's child), or null.
    Layer* selected() const { return ImgView_ ? ImgView_->selected() : nullptr; }
    double fitScale() const { return fitScale_; }

    // Selects the layer (or none): the rubber band marks it.  Nothing
    // happens when it already is the selection.
    void SelectLayer(Layer* layer);
    // Every text box being edited takes the memo's text as its lines.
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

public slots:
    void btnActualClick();
    void btnFitClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnCloseClick() override;
    void reject() override;

protected:
    explicit LayerDialog(QWidget* parent);

    // Makes the view inside panel (filling it) and the zoom buttons at
    // zoomAt; call once from the constructor.
    void createView(QWidget* panel, QPoint zoomAt);
    // The frame size: fit scale := the smaller of view width / w and view
    // height / h; the scale is the fit scale when the frame does not fit
    // the view, else 1.0; the view's picture becomes w x h, cleared to 0.
    void setFrameSize(int w, int h);
    // Places a new item of w x h at ((view width - w) / 2 + r1, (view
    // height - h) / 2 + r2), the view control's size, r1 and r2 from 0 to
    // 29; marks it scaled and selects it.
    void placeAndSelect(Layer* layer, int w, int h);
    // The topmost layer that a press at the picture point picks, among the
    // layers pickable() accepts.
    Layer* pickAt(const QPointF& picturePt) const;
    // Which layers a press can pick (default: every bitmap layer).
    virtual bool pickable(const Layer* layer) const;
    // Called when a layer (not none) became the selection.
    virtual void layerSelected(Layer*) {}
    TextLayer* selectedText() const;

    ImageView* ImgView_ = nullptr;
    QToolButton* btnActual_ = nullptr;
    QToolButton* btnFit_ = nullptr;
    QToolButton* btnZoomIn_ = nullptr;
    QToolButton* btnZoomOut_ = nullptr;

private:
    void setScrollBars(bool shown);

    double fitScale_ = 1.0;
};

}  // namespace zib
