// The icons (stickers) of the decoration dialog: the layer that shows and
// edits one picture object on the paused preview, and the small rules of
// placing a new icon and of keeping the play position on a selected one.
#pragma once

#include "engine/objects/obj_bmp.h"
#include "engine/util_common.h"
#include "platform/widgets/layers.h"

#include <cstdint>
#include <optional>
#include <random>
#include <utility>

namespace zib {

// A bitmap layer that shows a copy of its picture object's picture at the
// object's rectangle (frame pixels).  The object is not owned; it links back
// to the layer through its layer link while the dialog shows it.
class IconLayer : public BitmapLayer {
public:
    explicit IconLayer(LayerCollection& owner) : BitmapLayer(owner) {}

    BmpFrameObj* object = nullptr;
    // Whether a press on the layer selects it (off while the preview plays).
    bool takesPresses = true;
};

// The side of a new icon, in frame pixels.
constexpr int kNewIconSide = 100;

// The rectangle of a new icon: 100 x 100, centred in the frame (halves
// truncated toward zero), then moved by (dx - 50, dy - 50) for dx, dy in
// 0..99, so that it lies within 50 pixels of the centre on each axis.
IntRect NewIconRect(int frameWidth, int frameHeight, int dx, int dy);

// The offsets of new icons, from a generator of the dialog's own: the
// program's other random choices are not disturbed, and icons added one
// after the other land on different spots.
class IconPlacement {
public:
    IconPlacement();  // seeded from the system's random source
    explicit IconPlacement(uint32_t seed) : gen_(seed) {}
    // Two numbers from 0 to 99.
    std::pair<int, int> next();

private:
    std::mt19937 gen_;
};

// Where the play position goes when an icon is selected: to its start when
// the position lies before the icon's span, to 0.1 s before its end (never
// before its start) when after it, nowhere when inside it.
std::optional<int64_t> IconSeekTarget(int64_t position, int64_t start, int64_t duration);

}  // namespace zib
