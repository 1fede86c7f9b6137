// ImageView: the scrolling picture view with layers.
//
// Shows a Bitmap32 (the output frame) at a scale, centred when it is smaller
// than the view, and paints its LayerCollection over it.  Below 1:1 the
// picture is shrunk with filtering; at 1:1 the view shows the frame's own
// pixels.  Layer locations are
// in picture pixels.  A rubber band marks the selected layer; dragging its
// inside moves the layer, dragging a handle resizes it, never below 10 x 10.
//
// Zoom rules (the dialogs' buttons btnZoomIn, btnZoomOut, btnActual, btnFit):
// zoom in lowers the scale by 0.2 down to 0.2, zoom out raises it by 0.2 up
// to 2.0, actual sets 1.0, fit sets the largest scale at which the whole
// picture fits the view.
#pragma once

#include "platform/bitmap32.h"
#include "platform/widgets/layers.h"

#include <QAbstractScrollArea>
#include <QSize>

namespace zib {

class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // The picture.  After changing it through bitmap(), call bitmapChanged().
    Bitmap32& bitmap() { return bitmap_; }
    const Bitmap32& bitmap() const { return bitmap_; }
    void setBitmap(const Bitmap32& b);
    void bitmapChanged();

    LayerCollection& layers() { return layers_; }
    const LayerCollection& layers() const { return layers_; }

    double scale() const { return scale_; }
    void setScale(double s);

    // Picture pixels <-> viewport (control) pixels.
    LayerMapping mapping() const;
    QPointF controlToPicture(const QPointF& p) const { return mapping().toPicture(p); }
    QPointF pictureToControl(const QPointF& p) const { return mapping().toBuffer(p); }

    // The topmost layer under a viewport point (the rubber band excluded).
    Layer* layerAt(const QPointF& controlPt) const;

    // The rubber band (created on first use, in the layer collection) and the
    // layer it marks.  setSelected(nullptr) hides the band.
    RubberBandLayer* rubberBand();
    Layer* selected() const { return band_ ? band_->child() : nullptr; }
    void setSelected(Layer* l);

    // Lets the rubber band take a press at a viewport point: a handle starts
    // resizing, the inside moving; later mouse moves and the release follow
    // it.  For press handlers of views without autoSelect.  False when the
    // point is not on the band.
    bool beginBandDrag(const QPointF& controlPt);

    // When set (the default) a press selects the layer under the mouse and
    // starts moving it.
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }

    // The zoom rules as plain functions.
    static constexpr double kMinScale = 0.2;
    static constexpr double kMaxScale = 2.0;
    static constexpr double kScaleStep = 0.2;
    static double zoomedIn(double scale);
    static double zoomedOut(double scale);
    static double fitScale(QSize picture, QSize view);

    // Connects the children of form named btnZoomIn, btnZoomOut, btnActual
    // and btnFit (any that exist) to the zoom slots.
    void connectZoomButtons(QWidget* form);

    // Renders picture and layers as the view shows them, into an opaque
    // buffer of the viewport's size.
    Bitmap32 renderBuffer();

public slots:
    void zoomIn();
    void zoomOut();
    void zoomActual();
    void zoomFit();

signals:
    void scaleChanged(double scale);
    // A press on the picture; layer is the layer under it (may be null).
    void layerPressed(zib::Layer* layer, QPointF picturePt, Qt::MouseButton button);
    void layerDoubleClicked(zib::Layer* layer, QPointF picturePt);
    void selectionChanged(zib::Layer* now, zib::Layer* before);
    // The selected layer was moved or resized by the rubber band.
    void layerMoved(zib::Layer* layer);
    void dragFinished(zib::Layer* layer);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void updateScrollBars();
    QPointF dragPoint(const QPointF& controlPt) const;

    Bitmap32 bitmap_;
    LayerCollection layers_;
    RubberBandLayer* band_ = nullptr;
    double scale_ = 1.0;
    bool autoSelect_ = true;
};

}  // namespace zib
