// Region layer: the frame of a filter object's region on the filter dialog's
// picture view.  It is a rubber band (frame and handles around the layer it
// marks) that also outlines the region itself in yellow, as a rectangle or as
// the inscribed ellipse, so that the user sees which pixels the filter takes.
#pragma once

#include "platform/widgets/layers.h"

#include <cstdint>

namespace zib {

class RegionLayer : public RubberBandLayer {
public:
    enum : int32_t { Rectangle = 0, Ellipse = 1 };

    explicit RegionLayer(LayerCollection& owner) : RubberBandLayer(owner) {}

    // 0 rectangle, 1 ellipse; any other value outlines nothing.  The filter
    // dialog keeps it equal to the selected filter's region type.
    int32_t regionType() const { return regionType_; }
    void setRegionType(int32_t type);

    // The band's own paint, then the outline over the layer's location
    // (rounded to whole pixels) with a one-pixel pen of RGB (200, 200, 0) and
    // no fill.
    void paint(Bitmap32& buffer, const LayerMapping& m) override;

    static constexpr Color32 kOutlineColor = color32(200, 200, 0);

private:
    int32_t regionType_ = Ellipse;
};

}  // namespace zib
