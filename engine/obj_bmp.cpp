#include "engine/obj_bmp.h"

#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstdlib>

namespace zib {

namespace {

// Rectangles further out than this cannot come from the editor (frames are
// at most 1024 pixels wide); drawing one would only overflow the pixel
// arithmetic, so a damaged rectangle draws nothing.
constexpr int64_t kMaxCoordinate = int64_t(1) << 24;

bool drawableRect(const IntRect& r)
{
    for (int64_t v : {int64_t(r.left), int64_t(r.top), int64_t(r.right), int64_t(r.bottom)}) {
        if (std::llabs(v) > kMaxCoordinate)
            return false;
    }
    return r.right > r.left && r.bottom > r.top;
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
    }
}

void BmpFrameObj::LoadFromStream(Stream& s, int32_t)
{
    const Header h = readHeader(s);
    IntRect r;
    r.left = s.readI32();
    r.top = s.readI32();
    r.right = s.readI32();
    r.bottom = s.readI32();
    Bitmap32 pic = readBitmapStream(s);
    pic.setDrawMode(DrawMode::Blend);

    setHeader(h);
    rect = r;
    picture = std::move(pic);
}

void BmpFrameObj::SaveToStream(Stream& s) const
{
    writeHeader(s);
    s.writeI32(rect.left);
    s.writeI32(rect.top);
    s.writeI32(rect.right);
    s.writeI32(rect.bottom);
    writeBitmapStream(s, picture);
}

}  // namespace zib
