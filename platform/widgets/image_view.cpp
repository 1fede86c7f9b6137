/*
 * Shows bitmap_ at scale_ in a scroll area, painting the picture and then the layers of layers_
 * into one Bitmap32 on each paint event. mapping() holds the picture-to-viewport transform. It is
 * built from scale_, the viewport size and the scroll values, so a scale or size change only needs
 * updateScrollBars() and scrolling only needs a repaint. Mouse events hit-test layers through that
 * same mapping, report them by signals, and drive band_. band_ selects a layer and moves or
 * resizes it while a button is held.
 */
#include "platform/widgets/image_view.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zib {

namespace {
// Steps of 0.2 add up with rounding errors (1.0 - 4 x 0.2 is a hair above
// 0.2); scales are compared with this tolerance so that the limits are met.
constexpr double kEps = 1e-9;
}  // namespace

// The collection lives on the viewport. Its callbacks give layers the current mapping, repaint on
// every change, and clear band_ when the band itself is removed, so band_ never points at a
// deleted layer.
ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent), layers_(viewport())
{
    viewport()->setMouseTracking(false);
    setFrameShape(QFrame::NoFrame);
    layers_.setHostMapping([this] { return mapping(); });
    layers_.setOnChanged([this] { viewport()->update(); });
    layers_.setOnRemoving([this](Layer* l) {
        if (l == band_)
            band_ = nullptr;
    });
    updateScrollBars();
}

ImageView::~ImageView()
{
    // The callbacks capture this, so they are detached before clear(). Removing the layers then
    // does not call back into a view that is being destroyed.
    layers_.setOnChanged(nullptr);
    layers_.setOnRemoving(nullptr);
    layers_.clear();
    band_ = nullptr;
}

void ImageView::setBitmap(const Bitmap32& b)
{
    bitmap_ = b;
    bitmapChanged();
}

void ImageView::bitmapChanged()
{
    updateScrollBars();
    viewport()->update();
}

void ImageView::setScale(double s)
{
    // Rejects zero, negatives, NaN (the comparison fails) and infinities. An unchanged scale emits
    // nothing.
    if (!(s > 0.0) || !std::isfinite(s))
        return;
    if (s == scale_)
        return;
    scale_ = s;
    updateScrollBars();
    viewport()->update();
    emit scaleChanged(scale_);
}

double ImageView::zoomedIn(double scale)
{
    // Subtracts one step and snaps to kMinScale when the result is at or below it within kEps. For
    // example, 0.3 gives 0.1, which becomes 0.2.
    const double s = scale - kScaleStep;
    return s < kMinScale + kEps ? kMinScale : s;
}

double ImageView::zoomedOut(double scale)
{
    const double s = scale + kScaleStep;
    return s > kMaxScale - kEps ? kMaxScale : s;
}

double ImageView::fitScale(QSize picture, QSize view)
{
    // An empty picture or view gives 1:1. Otherwise the smaller ratio wins: 1600 x 900 in 800 x
    // 600 gives min(0.5, 0.667) = 0.5.
    if (picture.width() <= 0 || picture.height() <= 0 || view.width() <= 0 || view.height() <= 0)
        return 1.0;
    return std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
}

void ImageView::zoomIn() { setScale(zoomedIn(scale_)); }
void ImageView::zoomOut() { setScale(zoomedOut(scale_)); }
void ImageView::zoomActual() { setScale(1.0); }
void ImageView::zoomFit()
{
    // The viewport's size without scroll bars: the whole picture fits, so
    // none will be needed.
    setScale(fitScale(QSize(bitmap_.width(), bitmap_.height()), maximumViewportSize()));
}

void ImageView::connectZoomButtons(QWidget* form)
{
    if (!form)
        return;
    struct Entry {
        const char* name;
        void (ImageView::*slot)();
    };
    static const Entry entries[] = {{"btnZoomIn", &ImageView::zoomIn},
                                    {"btnZoomOut", &ImageView::zoomOut},
                                    {"btnActual", &ImageView::zoomActual},
                                    {"btnFit", &ImageView::zoomFit}};
    for (const Entry& e : entries)
        if (auto* b = form->findChild<QAbstractButton*>(QString::fromLatin1(e.name)))
            connect(b, &QAbstractButton::clicked, this, e.slot);
}

LayerMapping ImageView::mapping() const
{
    LayerMapping m;
    m.scale = scale_;
    const QSize vp = viewport()->size();
    const double cw = bitmap_.width() * scale_;
    const double ch = bitmap_.height() * scale_;
    // A picture smaller than the viewport is centred and floored to whole pixels: 640 wide in 801
    // gives floor(80.5) = 80. A larger one is shifted back by the scroll value.
    const double ox = cw <= vp.width() ? std::floor((vp.width() - cw) / 2) : -horizontalScrollBar()->value();
    const double oy = ch <= vp.height() ? std::floor((vp.height() - ch) / 2) : -verticalScrollBar()->value();
    m.offset = QPointF(ox, oy);
    return m;
}

void ImageView::updateScrollBars()
{
    // Rounded up so a fractional last column still gets scroll range, e.g. 333 x 1.5 = 499.5
    // becomes 500.
    const int cw = int(std::ceil(bitmap_.width() * scale_));
    const int ch = int(std::ceil(bitmap_.height() * scale_));
    // When the picture fits the view without scroll bars, none are shown;
    // otherwise the ranges follow the viewport that remains beside them.
    const QSize full = maximumViewportSize();
    const bool fits = cw <= full.width() && ch <= full.height();
    const QSize vp = fits ? full : viewport()->size();
    // The range is content minus visible size: 1000 wide in a 780-pixel viewport scrolls 0..220.
    // The page step is one viewport, at least 1.
    horizontalScrollBar()->setRange(0, fits ? 0 : std::max(0, cw - vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    verticalScrollBar()->setRange(0, fits ? 0 : std::max(0, ch - vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
}

Layer* ImageView::layerAt(const QPointF& controlPt) const
{
    return layers_.layerAt(controlPt, mapping());
}

RubberBandLayer* ImageView::rubberBand()
{
    // Created hidden on first use. Being in layers_, it is painted, ordered and removed like any
    // other layer.
    if (!band_) {
        band_ = layers_.create<RubberBandLayer>();
        band_->setVisible(false);
    }
    return band_;
}

void ImageView::setSelected(Layer* l)
{
    RubberBandLayer* band = rubberBand();
    // The band cannot mark itself, so selecting it clears the selection.
    if (l == band)
        l = nullptr;
    // The old child is read before setChild replaces it, so selectionChanged can report both.
    // setChild also cancels any drag.
    Layer* before = band->child();
    band->setChild(l);
    band->setVisible(l != nullptr);
    // The band stays on top of everything.
    if (l)
        layers_.bringToFront(band);
    if (before != l)
        emit selectionChanged(l, before);
}

bool ImageView::beginBandDrag(const QPointF& controlPt)
{
    if (!band_ || !band_->child())
        return false;
    const auto h = band_->handleAt(controlPt, mapping());
    if (h == RubberBandLayer::Handle::None)
        return false;
    band_->beginDrag(h, dragPoint(controlPt));
    return true;
}

Bitmap32 ImageView::renderBuffer()
{
    const QSize vp = viewport()->size();
    // Filled with the window colour forced opaque, so margins around a centred picture show the
    // background. A zero-size viewport gives an empty buffer.
    Bitmap32 buffer(std::max(0, vp.width()), std::max(0, vp.height()),
                    0xFF000000u | palette().color(QPalette::Window).rgb());
    if (buffer.empty())
        return buffer;
    const LayerMapping m = mapping();
    if (!bitmap_.empty()) {
        // Rounded edge by edge like the layers' boxes, so the picture and its layers line up.
        const QRect dst = roundRect(m.toBuffer(QRectF(0, 0, bitmap_.width(), bitmap_.height())));
        // The picture is shown as the frame it stands for: its alpha channel
        // plays no part on screen (transparent black shows black).  Shrunk,
        // it is filtered; at 1:1 it is the frame's own pixels.
        Bitmap32 opaque = bitmap_;
        opaque.setDrawMode(DrawMode::Opaque);
        opaque.setAlpha(255);
        buffer.drawFiltered(dst, opaque);
    }
    layers_.paint(buffer, m);
    // The screen shows colours only: a transparent part of the picture
    // (a frame cleared to 0) shows as its colour, black, not as the widget
    // behind it.
    buffer.setAlpha(255);
    return buffer;
}

void ImageView::paintEvent(QPaintEvent*)
{
    Bitmap32 buffer = renderBuffer();
    if (buffer.empty())
        return;
    QPainter p(viewport());
    p.drawImage(0, 0, buffer.constView());
}

void ImageView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

// mapping() reads the scroll values itself, so a repaint is all scrolling needs.
void ImageView::scrollContentsBy(int, int) { viewport()->update(); }

QPointF ImageView::dragPoint(const QPointF& controlPt) const
{
    const Layer* child = band_ ? band_->child() : nullptr;
    // An unscaled layer's location is already in viewport pixels, so its drag points stay in
    // viewport pixels. Other layers are dragged in picture pixels, the unit of their location.
    if (child && !child->scaled())
        return controlPt;
    return mapping().toPicture(controlPt);
}

void ImageView::mousePressEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const LayerMapping m = mapping();
    // A press on a resize handle of the selected layer wins over whatever lies beneath it. A press
    // inside the band goes the normal way below, so the topmost layer under the point gets
    // selected.
    if (e->button() == Qt::LeftButton && band_ && band_->child()) {
        const auto h = band_->handleAt(pos, m);
        if (h != RubberBandLayer::Handle::None && h != RubberBandLayer::Handle::Move) {
            band_->beginDrag(h, dragPoint(pos));
            emit layerPressed(band_->child(), m.toPicture(pos), e->button());
            return;
        }
    }
    Layer* hit = layers_.layerAt(pos, m);
    emit layerPressed(hit, m.toPicture(pos), e->button());
    if (!autoSelect_ || e->button() != Qt::LeftButton)
        return;
    // The press handler may have removed layers; look again.
    hit = layers_.layerAt(pos, m);
    setSelected(hit);
    // Starts moving at once, so one press and drag moves the layer.
    if (hit && band_)
        band_->beginDrag(RubberBandLayer::Handle::Move, dragPoint(pos));
}

void ImageView::mouseMoveEvent(QMouseEvent* e)
{
    if (!band_ || band_->dragging() == RubberBandLayer::Handle::None || !band_->child())
        return;
    band_->dragTo(dragPoint(e->position()));
    emit layerMoved(band_->child());
}

void ImageView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!band_ || band_->dragging() == RubberBandLayer::Handle::None)
        return;
    // The release point is applied before ending, so the last movement is kept. If a handler
    // removed the layer meanwhile, layerRemoving left the band childless and no dragFinished is
    // sent.
    band_->dragTo(dragPoint(e->position()));
    band_->endDrag();
    if (band_->child())
        emit dragFinished(band_->child());
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const LayerMapping m = mapping();
    emit layerDoubleClicked(layers_.layerAt(pos, m), m.toPicture(pos));
}

}  // namespace zib
