/*
 * Computes where a new icon goes, a 100-pixel square near the frame's centre offset by two random
 * numbers, and where the play position jumps when an icon is selected.
 */
#include "editor/objects/icon_layer.h"

#include "engine/objects/frame_obj.h"

#include <algorithm>

namespace zib {

namespace {
constexpr int64_t kBeforeEnd = 1000000;  // 0.1 s in 100 ns units
}  // namespace

IntRect NewIconRect(int frameWidth, int frameHeight, int dx, int dy)
{
    // For a 1280 x 720 frame with dx = dy = 0, left = 590 - 50 = 540 and top = 310 - 50 = 260.
    const int left = (frameWidth - kNewIconSide) / 2 + (dx - 50);
    const int top = (frameHeight - kNewIconSide) / 2 + (dy - 50);
    return {left, top, left + kNewIconSide, top + kNewIconSide};
}

IconPlacement::IconPlacement() : gen_(std::random_device{}()) {}

std::pair<int, int> IconPlacement::next()
{
    std::uniform_int_distribution<int> d(0, 99);
    const int dx = d(gen_);
    const int dy = d(gen_);
    return {dx, dy};
}

std::optional<int64_t> IconSeekTarget(int64_t position, int64_t start, int64_t duration)
{
    // The saturating add keeps a huge duration from overflowing the end.
    const int64_t end = addTimeSaturated(start, duration);
    int64_t t = position;
    if (start > position)
        t = start;
    else if (end < position)
        t = std::max(start, subTimeSaturated(end, kBeforeEnd));
    // A position already at the target, as anywhere inside the span, needs no seek.
    if (t == position)
        return std::nullopt;
    return t;
}

}  // namespace zib
