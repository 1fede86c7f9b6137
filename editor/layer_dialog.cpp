/*
 * Implements the shared picture-and-items dialog base. createView builds the ImageView and the
 * zoom buttons and routes the view's press, double-click, drag-end and scale signals to the
 * handlers here. setFrameSize derives fitScale_, which the Fit button later restores. Presses
 * select the topmost pickable item through pickAt and start dragging it. Ending in-place text
 * editing is posted as a queued WMEndEdit call, and UpdateEditorPlace moves the editor memo after
 * drags and zooms.
 */
#include "editor/layer_dialog.h"

#include "editor/dialog_parts.h"
#include "engine/layers/text_layer.h"

#include <QMetaObject>
#include <QToolButton>

#include <cmath>
#include <cstdlib>

namespace zib {

LayerDialog::LayerDialog(QWidget* parent) : FrmBase(parent) { setModal(true); }

void LayerDialog::createView(QWidget* panel, QPoint zoomAt)
{
    // ImgView_ must exist before selected(), setScrollBars or any zoom slot is used, so createView
    // has to run first.
    ImgView_ = new ImageView(panel);
    ImgView_->setObjectName("ImgView");
    ImgView_->setGeometry(0, 0, panel->width(), panel->height());
    QPalette pal = ImgView_->palette();
    pal.setColor(QPalette::Window, QColor(0xDA, 0xDA, 0xDA));
    ImgView_->setPalette(pal);
    ImgView_->setAutoSelect(false);
    // The view starts in fit mode with scroll bars off; Actual and the zoom buttons turn them on.
    setScrollBars(false);
    connect(ImgView_, &ImageView::layerPressed, this, &LayerDialog::ImgViewMouseDown);
    connect(ImgView_, &ImageView::layerDoubleClicked, this, &LayerDialog::ImgViewDblClick);
    connect(ImgView_, &ImageView::dragFinished, this, &LayerDialog::ImgViewMouseUp);
    connect(ImgView_, &ImageView::scaleChanged, this, [this] { UpdateEditorPlace(); });

    // The buttons go on body(), not on the panel that holds the view.
    makeZoomButtons(body(), zoomAt, &btnActual_, &btnFit_, &btnZoomIn_, &btnZoomOut_);
    connect(btnActual_, &QToolButton::clicked, this, &LayerDialog::btnActualClick);
    connect(btnFit_, &QToolButton::clicked, this, &LayerDialog::btnFitClick);
    connect(btnZoomIn_, &QToolButton::clicked, this, &LayerDialog::btnZoomInClick);
    connect(btnZoomOut_, &QToolButton::clicked, this, &LayerDialog::btnZoomOutClick);
}

void LayerDialog::setScrollBars(bool shown)
{
    const Qt::ScrollBarPolicy p = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    ImgView_->setHorizontalScrollBarPolicy(p);
    ImgView_->setVerticalScrollBarPolicy(p);
}

void LayerDialog::setFrameSize(int w, int h)
{
    const double vw = ImgView_->width(), vh = ImgView_->height();
    // View 640x360 and frame 1280x720 give fitScale_ = min(0.5, 0.5) = 0.5, applied because the
    // frame is larger; a 320x240 frame gives 1.5 but the scale stays 1.0. A zero or negative size
    // gives 1.0 and an empty bitmap.
    fitScale_ = (w > 0 && h > 0) ? std::min(vw / w, vh / h) : 1.0;
    ImgView_->setScale(w > vw || h > vh ? fitScale_ : 1.0);
    ImgView_->bitmap().setSize(std::max(0, w), std::max(0, h));
    ImgView_->bitmapChanged();
}

void LayerDialog::btnActualClick()
{
    setScrollBars(true);
    ImgView_->setScale(1.0);
}

void LayerDialog::btnFitClick()
{
    setScrollBars(false);
    ImgView_->setScale(fitScale_);
}

void LayerDialog::btnZoomInClick()
{
    ImgView_->setScale(ImageView::zoomedIn(ImgView_->scale()));
    setScrollBars(true);
}

void LayerDialog::btnZoomOutClick()
{
    ImgView_->setScale(ImageView::zoomedOut(ImgView_->scale()));
    setScrollBars(true);
}

void LayerDialog::btnCloseClick() { done(ResultCancel); }
void LayerDialog::reject() { done(ResultCancel); }

void LayerDialog::placeAndSelect(Layer* layer, int w, int h)
{
    // A random offset of 0 to 29 pixels keeps successive items from landing exactly on top of each
    // other; with view width 640 and w 200, x falls between 220 and 249.
    const int x = (ImgView_->width() - w) / 2 + std::rand() % 30;
    const int y = (ImgView_->height() - h) / 2 + std::rand() % 30;
    layer->setScaled(true);
    layer->setLocation(QRectF(x, y, w, h));
    SelectLayer(layer);
}

void LayerDialog::SelectLayer(Layer* layer)
{
    // Reselecting the current selection returns early, so layerSelected is not called twice.
    if (layer == selected())
        return;
    ImgView_->setSelected(layer);
    if (layer)
        layerSelected(layer);
}

bool LayerDialog::pickable(const Layer* layer) const { return layer->isBitmapLayer(); }

Layer* LayerDialog::pickAt(const QPointF& pt) const
{
    const LayerCollection& layers = ImgView_->layers();
    // Walks from the last layer to the first, so the item drawn on top wins.
    for (int i = layers.count() - 1; i >= 0; --i) {
        Layer* l = layers.at(i);
        if (!l->visible() || !pickable(l))
            continue;
        const QRect r = roundRect(l->location());
        // Half-open test on the rounded rectangle: a box at x 10 with width 20 is hit for 10 <= x
        // < 30.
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
    if (!layer) {
        SelectLayer(nullptr);
    } else if (Layer* hit = pickAt(picturePt)) {
        SelectLayer(hit);
        // The same press starts dragging (or resizing, on a handle).
        ImgView_->beginBandDrag(ImgView_->pictureToControl(picturePt));
    }
    // Editing ends once this press has been handled.
    if (selected() != before || !selected())
        QMetaObject::invokeMethod(this, &LayerDialog::WMEndEdit, Qt::QueuedConnection);
}

void LayerDialog::ImgViewDblClick(Layer*, QPointF)
{
    // Works on the current selection, not on the layer the view passes in.
    TextLayer* t = selectedText();
    if (!t)
        return;
    // Ends every other edit first, so only one box is being edited at a time.
    EndTextEditing();
    t->setEditing(true);
    t->update();
}

void LayerDialog::ImgViewMouseUp(Layer*) { UpdateEditorPlace(); }

void LayerDialog::WMEndEdit() { EndTextEditing(); }

void LayerDialog::EndTextEditing()
{
    const LayerCollection& layers = ImgView_->layers();
    for (int i = layers.count() - 1; i >= 0; --i)
        if (auto* t = dynamic_cast<TextLayer*>(layers.at(i)); t && t->editing())
            t->endEditing();
    ImgView_->viewport()->update();
}

void LayerDialog::UpdateEditorPlace()
{
    // Only runs while the selection is a text box; the box moved is the topmost one being edited,
    // which may differ from the selection.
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
