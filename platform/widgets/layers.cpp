/*
 * Maps rectangles between picture and buffer pixels and keeps layers: boxes placed in picture
 * pixels (scaled) or buffer pixels (unscaled). Any change to a layer calls its owner's
 * notifyChanged. LayerCollection owns the layers in z-order, with the back of the vector on top.
 * It paints from front to back, hit-tests from back to front, and tells every other layer before
 * one is removed. RubberBandLayer follows a child layer: it copies the child's location, finds
 * handles under a point, and drags by writing new locations to both.
 */
#include "platform/widgets/layers.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace zib {

QRectF LayerMapping::toBuffer(const QRectF& r) const
{
    return QRectF(toBuffer(r.topLeft()), toBuffer(r.bottomRight()));
}

QRectF LayerMapping::toPicture(const QRectF& r) const
{
    return QRectF(toPicture(r.topLeft()), toPicture(r.bottomRight()));
}

QRect roundRect(const QRectF& r)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const int l = int(std::nearbyint(r.left()));
    const int t = int(std::nearbyint(r.top()));
    const int rr = int(std::nearbyint(r.right()));
    const int b = int(std::nearbyint(r.bottom()));
    // Each edge is rounded on its own, so rectangles that share an edge stay touching. QRectF(2.5,
    // 0, 3, 1) has right 5.5, giving 2..6, width 4.
    return QRect(l, t, rr - l, b - t);
}

// ---------------------------------------------------------------- Layer

void Layer::setLocation(const QRectF& r)
{
    if (location_ == r)
        return;
    location_ = r;
    changed();
}

void Layer::setScaled(bool s)
{
    scaled_ = s;
    changed();
}

void Layer::setVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    changed();
}

QRectF Layer::bufferLocation(const LayerMapping& m) const
{
    // An unscaled location is already in buffer pixels and ignores the mapping.
    return scaled_ ? m.toBuffer(location_) : location_;
}

bool Layer::hitTest(const QPointF& bufferPt, const LayerMapping& m) const
{
    const QRectF r = bufferLocation(m);
    // Half-open on the right and bottom, so two abutting layers never both claim a point.
    return bufferPt.x() >= r.left() && bufferPt.x() < r.right() && bufferPt.y() >= r.top() &&
           bufferPt.y() < r.bottom();
}

void Layer::changed() { owner_->notifyChanged(); }

// ---------------------------------------------------------------- BitmapLayer

void BitmapLayer::setBitmap(const Bitmap32& b)
{
    bitmap_ = b;
    changed();
}

void BitmapLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    if (bitmap_.empty())
        return;
    const QRect box = roundRect(bufferLocation(m));
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // A view that shrinks the frame filters the layer's picture as it does
    // the frame; the frame's own size (rendering) draws it as the movie does.
    if (m.scale < 1.0)
        buffer.drawFiltered(box, bitmap_);
    else
        buffer.drawStretched(box, bitmap_);
}

// ---------------------------------------------------------------- RubberBandLayer

void RubberBandLayer::setChild(Layer* l)
{
    if (l == this)
        l = nullptr;
    // Setting a child cancels any drag. The band copies the child's scale mode and location so its
    // own painting and hit tests follow it.
    child_ = l;
    drag_ = Handle::None;
    if (child_) {
        setScaled(child_->scaled());
        setLocation(child_->location());
    }
    changed();
}

RubberBandLayer::Handle RubberBandLayer::handleAt(const QPointF& p, const LayerMapping& m) const
{
    if (!child_ || !visible())
        return Handle::None;
    const QRectF r = child_->bufferLocation(m);
    // Nine points sit at corners, edge middles and the centre, skipping the centre. The first
    // match in row order wins, so on a small box where reaches overlap the top row, then left
    // columns, take precedence. Points up to reach outside the box still grab a handle.
    const double reach = kHandleSize + 1;
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    static const Handle grid[3][3] = {
        {Handle::TopLeft, Handle::Top, Handle::TopRight},
        {Handle::Left, Handle::None, Handle::Right},
        {Handle::BottomLeft, Handle::Bottom, Handle::BottomRight},
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (grid[row][col] == Handle::None)
                continue;
            if (std::abs(p.x() - xs[col]) <= reach && std::abs(p.y() - ys[row]) <= reach)
                return grid[row][col];
        }
    if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
        return Handle::Move;
    return Handle::None;
}

void RubberBandLayer::beginDrag(Handle h, const QPointF& pt)
{
    if (!child_)
        return;
    drag_ = h;
    // The start point and rectangle are kept so dragTo always works from the start, not step by
    // step, and errors do not build up.
    dragStart_ = pt;
    startRect_ = child_->location();
}

void RubberBandLayer::dragTo(const QPointF& pt)
{
    if (!child_ || drag_ == Handle::None)
        return;
    const double dx = pt.x() - dragStart_.x();
    const double dy = pt.y() - dragStart_.y();
    double l = startRect_.left(), t = startRect_.top();
    double r = startRect_.right(), b = startRect_.bottom();
    const bool left = drag_ == Handle::Left || drag_ == Handle::TopLeft || drag_ == Handle::BottomLeft;
    const bool right = drag_ == Handle::Right || drag_ == Handle::TopRight || drag_ == Handle::BottomRight;
    const bool top = drag_ == Handle::Top || drag_ == Handle::TopLeft || drag_ == Handle::TopRight;
    const bool bottom = drag_ == Handle::Bottom || drag_ == Handle::BottomLeft || drag_ == Handle::BottomRight;
    if (drag_ == Handle::Move) {
        l += dx;
        r += dx;
        t += dy;
        b += dy;
    }
    // A dragged edge stops where the box would become smaller than the
    // minimum; the opposite edge stays put.
    if (left)
        l = std::min(l + dx, r - kMinWidth);
    if (right)
        r = std::max(r + dx, l + kMinWidth);
    if (top)
        t = std::min(t + dy, b - kMinHeight);
    if (bottom)
        b = std::max(b + dy, t + kMinHeight);
    const QRectF nr(QPointF(l, t), QPointF(r, b));
    child_->setLocation(nr);
    // The band's location is updated too, so it keeps matching the child.
    setLocation(nr);
}

void RubberBandLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    if (!child_ || buffer.empty())
        return;
    const QRect r = roundRect(child_->bufferLocation(m));
    QImage img = buffer.view();
    QPainter p(&img);
    QPen white(Qt::white);
    p.setPen(white);
    // A solid white line under black dashes shows on any background. The rectangle is shrunk by
    // one so the 1-pixel pen stays inside the box.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QPen dash(Qt::black);
    dash.setStyle(Qt::DashLine);
    p.setPen(dash);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black));
    p.setBrush(Qt::white);
    const int xs[3] = {r.left(), r.left() + r.width() / 2, r.left() + r.width()};
    const int ys[3] = {r.top(), r.top() + r.height() / 2, r.top() + r.height()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1)
                continue;
            p.drawRect(QRect(xs[col] - kHandleSize, ys[row] - kHandleSize, 2 * kHandleSize, 2 * kHandleSize));
        }
}

void RubberBandLayer::layerRemoving(Layer* l)
{
    // Dropping the child stops the drag, so later moves and releases do nothing.
    if (l == child_) {
        child_ = nullptr;
        drag_ = Handle::None;
    }
}

// ---------------------------------------------------------------- LayerCollection

LayerCollection::~LayerCollection()
{
    // The host is going away with us: no more notifications.
    onChanged_ = nullptr;
    onRemoving_ = nullptr;
    clear();
}

int LayerCollection::indexOf(const Layer* l) const
{
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].get() == l)
            return int(i);
    return -1;
}

void LayerCollection::remove(Layer* l)
{
    const int i = indexOf(l);
    if (i < 0)
        return;
    // Order matters: the host and the other layers are told while the layer still exists. It then
    // leaves the vector and is destroyed before listeners are notified.
    if (onRemoving_)
        onRemoving_(l);
    for (auto& other : layers_)
        if (other.get() != l)
            other->layerRemoving(l);
    // Take it out before deleting, so that nothing sees a half-destroyed layer.
    std::unique_ptr<Layer> doomed = std::move(layers_[size_t(i)]);
    layers_.erase(layers_.begin() + i);
    doomed.reset();
    notifyChanged();
}

void LayerCollection::bringToFront(Layer* l)
{
    const int i = indexOf(l);
    // The last element is the topmost, so a layer already there is left alone.
    if (i < 0 || i == count() - 1)
        return;
    std::unique_ptr<Layer> moving = std::move(layers_[size_t(i)]);
    layers_.erase(layers_.begin() + i);
    layers_.push_back(std::move(moving));
    notifyChanged();
}

void LayerCollection::clear()
{
    // Goes through remove(), so every removal is announced as usual.
    while (!layers_.empty())
        remove(layers_.back().get());
}

Layer* LayerCollection::layerAt(const QPointF& bufferPt, const LayerMapping& m) const
{
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if ((*it)->visible() && (*it)->hitTest(bufferPt, m))
            return it->get();
    return nullptr;
}

void LayerCollection::paint(Bitmap32& buffer, const LayerMapping& m) const
{
    for (const auto& l : layers_)
        if (l->visible())
            l->paint(buffer, m);
}

void LayerCollection::render(Bitmap32& picture) const
{
    // Draws into the picture itself with a default mapping, leaving out layers whose isMarker() is
    // true.
    const LayerMapping identity;
    for (const auto& l : layers_)
        if (l->visible() && !l->isMarker())
            l->paint(picture, identity);
}

}  // namespace zib
