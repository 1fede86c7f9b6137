// Layers of a picture view, kept apart from the widget.
//
// A LayerCollection holds layers in drawing order (first = bottom).  Each
// layer has a location, normally in picture pixels (the output frame); a
// LayerMapping says how picture pixels lie in the buffer being painted
// (buffer = picture * scale + offset).  A collection can paint into any
// Bitmap32 without a window: with the identity mapping the layers come out
// exactly at their picture locations, which is how items are rendered into a
// finished frame.  The ImageView widget owns one collection, paints it over
// its picture and moves the selected layer with its rubber band.
#pragma once

#include "platform/bitmap32.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace zib {

class LayerCollection;

// Where picture pixels lie in a paint buffer (or in the view's control).
struct LayerMapping {
    double scale = 1.0;
    QPointF offset{0.0, 0.0};

    QPointF toBuffer(const QPointF& p) const { return p * scale + offset; }
    QPointF toPicture(const QPointF& p) const { return (p - offset) / scale; }
    QRectF toBuffer(const QRectF& r) const;
    QRectF toPicture(const QRectF& r) const;
};

// Rounds each edge of r to the nearest whole pixel, halves to even
// (the rounding every layer uses for its box).
QRect roundRect(const QRectF& r);

class Layer {
public:
    explicit Layer(LayerCollection& owner) : owner_(&owner) {}
    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    LayerCollection& collection() const { return *owner_; }

    // In picture pixels when scaled, else in buffer pixels.
    QRectF location() const { return location_; }
    void setLocation(const QRectF& r);
    bool scaled() const { return scaled_; }
    void setScaled(bool s);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // The location as it lies in a buffer painted with mapping m.
    QRectF bufferLocation(const LayerMapping& m) const;

    virtual bool isBitmapLayer() const { return false; }
    // Marks that belong to the view, not to the picture (the rubber band).
    virtual bool isMarker() const { return false; }
    // Whether a press at this buffer point belongs to the layer.
    virtual bool hitTest(const QPointF& bufferPt, const LayerMapping& m) const;
    virtual void paint(Bitmap32& buffer, const LayerMapping& m) = 0;
    // Another layer of the collection is about to be removed.
    virtual void layerRemoving(Layer*) {}

protected:
    // Asks whoever shows the collection to repaint.
    void changed();

private:
    LayerCollection* owner_;
    QRectF location_;
    bool scaled_ = true;
    bool visible_ = true;
    int tag_ = 0;
};

// A layer that shows its own bitmap stretched into its location, with the
// bitmap's draw mode; filtered when the mapping shrinks (scale below 1).
class BitmapLayer : public Layer {
public:
    explicit BitmapLayer(LayerCollection& owner) : Layer(owner) {}

    Bitmap32& bitmap() { return bitmap_; }
    const Bitmap32& bitmap() const { return bitmap_; }
    void setBitmap(const Bitmap32& b);

    bool isBitmapLayer() const override { return true; }
    void paint(Bitmap32& buffer, const LayerMapping& m) override;

private:
    Bitmap32 bitmap_;
};

// The rubber band: marks one child layer, and moves or resizes it by its
// inside and its eight handles.  Its location follows the child; the child
// never becomes smaller than the minimum size (in the child's units).
class RubberBandLayer : public Layer {
public:
    enum class Handle { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
    static constexpr double kMinWidth = 10.0;
    static constexpr double kMinHeight = 10.0;
    static constexpr int kHandleSize = 3;  // half side of a handle square, buffer pixels

    explicit RubberBandLayer(LayerCollection& owner) : Layer(owner) {}

    Layer* child() const { return child_; }
    void setChild(Layer* l);

    // Which part of the band lies under a buffer point (None outside).
    Handle handleAt(const QPointF& bufferPt, const LayerMapping& m) const;

    // Dragging, in picture points (or buffer points for an unscaled child).
    void beginDrag(Handle h, const QPointF& pt);
    void dragTo(const QPointF& pt);
    void endDrag() { drag_ = Handle::None; }
    Handle dragging() const { return drag_; }

    bool isMarker() const override { return true; }
    // The band takes no presses of its own: the view asks handleAt.
    bool hitTest(const QPointF&, const LayerMapping&) const override { return false; }
    void paint(Bitmap32& buffer, const LayerMapping& m) override;
    void layerRemoving(Layer* l) override;

private:
    Layer* child_ = nullptr;
    Handle drag_ = Handle::None;
    QPointF dragStart_;
    QRectF startRect_;
};

class LayerCollection {
public:
    explicit LayerCollection(QWidget* host = nullptr) : host_(host) {}
    ~LayerCollection();
    LayerCollection(const LayerCollection&) = delete;
    LayerCollection& operator=(const LayerCollection&) = delete;

    // The control the layers are shown on (null when painting off-screen).
    // Layers that need a widget of their own (the text layer's editor) put it
    // on this control, whose coordinates are the buffer's.
    QWidget* host() const { return host_; }
    // The mapping of the control the layers are shown on.
    LayerMapping hostMapping() const { return mappingFn_ ? mappingFn_() : LayerMapping{}; }
    void setHostMapping(std::function<LayerMapping()> fn) { mappingFn_ = std::move(fn); }
    // Called after any change that needs a repaint.
    void setOnChanged(std::function<void()> fn) { onChanged_ = std::move(fn); }
    // Called before a layer is removed (the view forgets its selection).
    void setOnRemoving(std::function<void(Layer*)> fn) { onRemoving_ = std::move(fn); }

    template <class T, class... Args>
    T* create(Args&&... args)
    {
        auto p = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = p.get();
        layers_.push_back(std::move(p));
        notifyChanged();
        return raw;
    }

    int count() const { return int(layers_.size()); }
    Layer* at(int i) const { return layers_.at(size_t(i)).get(); }
    int indexOf(const Layer* l) const;
    void remove(Layer* l);  // deletes it
    void bringToFront(Layer* l);
    void clear();           // deletes every layer, the last one first

    // The topmost visible layer under a buffer point, or null.
    Layer* layerAt(const QPointF& bufferPt, const LayerMapping& m) const;
    // Paints every visible layer in order.
    void paint(Bitmap32& buffer, const LayerMapping& m) const;
    // Paints the picture's layers (markers left out) at their locations in
    // picture pixels: how the items come out in a finished frame.
    void render(Bitmap32& picture) const;

    void notifyChanged() const
    {
        if (onChanged_)
            onChanged_();
    }

private:
    QWidget* host_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::function<LayerMapping()> mappingFn_;
    std::function<void()> onChanged_;
    std::function<void(Layer*)> onRemoving_;
};

}  // namespace zib
