/*
 * Reads, writes and draws the picture object. Loading reads the rectangle and the BMP image into
 * locals, keeps the image bytes exactly as read, and sets blend mode. Drawing stretches the
 * picture into `rect`.
 */
#include "engine/objects/obj_bmp.h"

#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstdlib>

namespace zib {

namespace {

// Besides sane coordinates, a positive width and height are required, so an empty or inverted
// rectangle draws nothing.
bool drawableRect(const IntRect& r)
{
    return RectCoordinatesSane(r) && r.right > r.left && r.bottom > r.top;
}

}  // namespace

BmpFrameObj::~BmpFrameObj() = default;

bool BmpFrameObj::DrawEffect(Bitmap32& target, uint32_t, int64_t elapsed, int64_t, bool)
{
    return Draw(target, elapsed);
}

bool BmpFrameObj::Draw(Bitmap32& target, int64_t)
{
    if (!picture.empty() && drawableRect(rect))
        target.drawStretched(rect.toQRect(), picture);
    return true;
}

void BmpFrameObj::Assign(const FrameObj& other)
{
    if (&other == this)
        return;
    FrameObj::Assign(other);
    if (const auto* o = dynamic_cast<const BmpFrameObj*>(&other)) {
        picture = o->picture;
        rect = o->rect;
        pictureAsRead = o->pictureAsRead;
    }
}

void BmpFrameObj::LoadFromStream(Stream& s, int32_t)
{
    const Header h = readHeader(s);
    const IntRect r = ReadStreamRect(s);
    StoredBitmapImage asRead;
    // asRead captures the record's image so that SaveToStream can pass it back to
    // writeBitmapStream.
    Bitmap32 pic = readBitmapStream(s, nullptr, &asRead);
    pic.setDrawMode(DrawMode::Blend);

    setHeader(h);
    rect = r;
    picture = std::move(pic);
    pictureAsRead = std::move(asRead);
}

void BmpFrameObj::SaveToStream(Stream& s) const
{
    writeHeader(s);
    WriteStreamRect(s, rect);
    writeBitmapStream(s, picture, 32, &pictureAsRead);
}

}  // namespace zib
