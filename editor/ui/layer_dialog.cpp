/*
 * Connects the view's press, double-click, drag-end and scale signals to the handlers that select
 * items and drive in-place text editing. The selection is held by the view; SelectLayer changes it
 * there and then calls the layerSelected hook. Each press picks the topmost visible, pickable
 * layer, starts a drag on it and may queue WMEndEdit. Editing state lives in each TextLayer's
 * editing flag. EndTextEditing commits every box through endInPlaceEditing, and UpdateEditorPlace
 * moves the memo of the topmost box being edited back over it.
 */
#include "editor/ui/layer_dialog.h"

#include "engine/layers/text_layer.h"

#include <QKeyEvent>
#include <QMetaObject>

#include <cmath>
#include <cstdlib>

namespace zib {

LayerDialog::LayerDialog(QWidget* parent) : FrameViewDialog(parent) {}

void LayerDialog::createView(QWidget* panel, QPoint zoomAt, bool zoomButtons)
{
    FrameViewDialog::createView(panel, zoomAt, zoomButtons);
    connect(ImgView_, &ImageView::layerPressed, this, &LayerDialog::ImgViewMouseDown);
    connect(ImgView_, &ImageView::layerDoubleClicked, this, &LayerDialog::ImgViewDblClick);
    connect(ImgView_, &ImageView::dragFinished, this, &LayerDialog::ImgViewMouseUp);
    connect(ImgView_, &ImageView::scaleChanged, this, [this] { UpdateEditorPlace(); });
}

void LayerDialog::placeAndSelect(Layer* layer, int w, int h)
{
    // Integer centring plus a jitter of 0 to 29. For a 640 x 360 view and a 200 x 100 item, x
    // falls in 220 to 249 and y in 130 to 159.
    const int x = (ImgView_->width() - w) / 2 + std::rand() % 30;
    const int y = (ImgView_->height() - h) / 2 + std::rand() % 30;
    layer->setScaled(true);
    layer->setLocation(QRectF(x, y, w, h));
    SelectLayer(layer);
}

void LayerDialog::SelectLayer(Layer* layer)
{
    // Returning early keeps layerSelected from firing when the selection does not change.
    if (layer == selected())
        return;
    ImgView_->setSelected(layer);
    layerSelected(layer);
}

bool LayerDialog::pickable(const Layer* layer) const { return layer->isBitmapLayer(); }

Layer* LayerDialog::pickAt(const QPointF& pt) const
{
    const LayerCollection& layers = ImgView_->layers();
    // The search runs from the end, so a later layer in the collection wins over an earlier one at
    // the same point.
    for (int i = layers.count() - 1; i >= 0; --i) {
        Layer* l = layers.at(i);
        if (!l->visible() || !pickable(l))
            continue;
        // The test is half-open on the rounded rectangle. For r = (10, 10, 20, 20), x = 29.9 hits
        // and x = 30 misses.
        const QRect r = roundRect(l->location());
        if (pt.x() >= r.left() && pt.x() < r.left() + r.width() && pt.y() >= r.top() &&
            pt.y() < r.top() + r.height())
            return l;
    }
    return nullptr;
}

TextLayer* LayerDialog::selectedText() const { return dynamic_cast<TextLayer*>(selected()); }

void LayerDialog::ImgViewMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton)
{
    Layer* before = selected();
    // A null layer from the view means the press landed on the bare frame.
    if (!layer) {
        SelectLayer(nullptr);
    } else if (Layer* hit = pickAt(picturePt)) {
        SelectLayer(hit);
        // The same press starts dragging (or resizing, on a handle).
        ImgView_->beginBandDrag(ImgView_->pictureToControl(picturePt));
    }
    // Editing ends once this press has been handled.
    if (selected() != before || !selected()) {
        // The queued call runs after the current event is done; endEditPosted is emitted now,
        // before WMEndEdit runs.
        QMetaObject::invokeMethod(this, &LayerDialog::WMEndEdit, Qt::QueuedConnection);
        emit endEditPosted();
    }
}

void LayerDialog::ImgViewDblClick(Layer*, QPointF)
{
    // The layer argument is ignored; the preceding press has already set the selection.
    TextLayer* t = selectedText();
    if (!t)
        return;
    // All other boxes stop editing first, so only this box is being edited.
    EndTextEditing();
    t->setEditing(true);
    t->update();
}

void LayerDialog::ImgViewMouseUp(Layer*) { UpdateEditorPlace(); }

void LayerDialog::WMEndEdit() { EndTextEditing(); }

void LayerDialog::EndTextEditing()
{
    endInPlaceEditing(ImgView_->layers());
    ImgView_->viewport()->update();
}

bool LayerDialog::editingText() const
{
    const LayerCollection& layers = ImgView_->layers();
    for (int i = 0; i < layers.count(); ++i)
        if (auto* t = dynamic_cast<TextLayer*>(layers.at(i)); t && t->editing())
            return true;
    return false;
}

void LayerDialog::keyPressEvent(QKeyEvent* e)
{
    // The memo lets Escape pass to its dialog, which would close as Cancel
    // with everything done in it.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && ImgView_ && editingText()) {
        EndTextEditing();
        e->accept();
        return;
    }
    FrameViewDialog::keyPressEvent(e);
}

void LayerDialog::UpdateEditorPlace()
{
    // The selected layer must be a text box, yet the box moved is the topmost one being edited,
    // which can be a different box.
    if (!selectedText())
        return;
    const LayerCollection& layers = ImgView_->layers();
    for (int i = layers.count() - 1; i >= 0; --i)
        if (auto* t = dynamic_cast<TextLayer*>(layers.at(i)); t && t->editing()) {
            t->PlaceEditor();
            return;
        }
}

}  // namespace zib
