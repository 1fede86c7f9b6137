// Picture object: a picture or sticker with its alpha channel, stretched
// into a rectangle of the frame.  It has no effects of its own: during its
// appear and disappear spans it draws the same picture.
#pragma once

#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"
#include "platform/bitmap32.h"
#include "platform/bmp.h"

namespace zib {

class BmpFrameObj : public FrameObj {
public:
    BmpFrameObj() = default;
    ~BmpFrameObj() override;

    // Ignores kind, length and direction and draws as Draw does.
    bool DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                    bool leaving) override;
    // The whole picture stretched into the rectangle with the picture's draw
    // mode (blend after reading, so that its alpha shows).  Returns true.
    bool Draw(Bitmap32& target, int64_t elapsed) override;
    // The stored fields, the rectangle and the picture (pixels, draw mode
    // and master alpha).
    void Assign(const FrameObj& other) override;
    // The common 40 bytes, the rectangle (left, top, right, bottom, int32
    // each), then the picture as a 32-bit BMP file image.  After reading the
    // picture's draw mode is Blend.
    void LoadFromStream(Stream& s, int32_t version) override;
    // An empty picture is written as a 0 x 0 image, which reads back empty.
    void SaveToStream(Stream& s) const override;
    // Common part, rectangle and the smallest picture the reader takes (an
    // empty one with a file header and a 12-byte core header).
    int64_t MinRecordSize() const override { return kHeaderSize + 16 + 14 + 12; }

    Bitmap32 picture;  // the picture with its alpha channel
    IntRect rect;      // where it is drawn, in frame pixels
    // The picture's BMP image as the record held it, written back byte for
    // byte while the picture is the one read.
    StoredBitmapImage pictureAsRead;
};

}  // namespace zib
