// ZibFrame: paints a decorative frame of any size from a .zfrm file, a
// nine-part source picture (four corners, four edge pieces) described by a
// 156-byte header and followed by a content image body.
//
// Header values come from downloaded files and are used as they are, but all
// rectangle and tile arithmetic is done in 64 bits, and every draw clips its
// source rectangle to the source picture as well as its destination to the
// output, so no header value can make the painter read or write outside a
// bitmap or loop for long.
#pragma once

#include "contentlib/zib_image.h"
#include "platform/bitmap32.h"

#include <cstdint>
#include <string>

namespace zib {
class Stream;
}

namespace zib::content {

struct FrameHeader {
    static constexpr int kSize = 156;
    int32_t topLeftWidth = 0, topLeftHeight = 0;
    int32_t topWidth = 0, topHeight = 0;
    int32_t topRightWidth = 0, topRightHeight = 0;
    int32_t leftWidth = 0, leftHeight = 0;
    int32_t rightWidth = 0, rightHeight = 0;
    int32_t bottomLeftWidth = 0, bottomLeftHeight = 0;
    int32_t bottomWidth = 0, bottomHeight = 0;
    int32_t bottomRightWidth = 0, bottomRightHeight = 0;
    int32_t innerLeft = 0, innerTop = 0, innerWidthLess = 0, innerHeightLess = 0;
    int32_t edgeMode = 0;  // 0: edges tiled; otherwise stretched
};

class ZibFrame {
public:
    ZibFrame(int targetWidth, int targetHeight) : targetWidth_(targetWidth), targetHeight_(targetHeight) {}

    // False for another extension or a body without picture.  Throws on a
    // damaged or unreadable file (a header cut short included).
    bool loadFromFile(const std::string& path);
    // Header and body from the stream's position; false when the body holds
    // no picture.  Throws on damage.
    bool loadFromStream(Stream& s);

    // The frame at the target size: colour and alpha of the pieces where
    // they lie, alpha 255 over the inner area, transparent black elsewhere.
    // Throws ContentError for a target size of 0 or less (or beyond the caps).
    Bitmap32 compose() const;
    // Composes and installs into target; false (target untouched) when
    // nothing was loaded.
    bool renderTo(Bitmap32& target) const;

    const FrameHeader& header() const { return header_; }

private:
    int targetWidth_;
    int targetHeight_;
    FrameHeader header_;
    // The body's picture with its final alpha: its colour and mask travel
    // together through every draw, so one bitmap stands for both.
    Bitmap32 source_;
};

}  // namespace zib::content
