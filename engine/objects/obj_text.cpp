/*
 * Implements the text frame object: its defaults, where a sliding box lies at a given moment,
 * drawing, copying and stream storage. Draw and DrawEffect both end in DrawTextAt; DrawEffect
 * first moves a copy of the box with SlideBox. LoadFromStream reads the whole record into locals
 * before assigning any field, so a read that throws leaves the object as it was.
 */
#include "engine/objects/obj_text.h"

#include "engine/text_box.h"
#include "platform/stream.h"

#include <cmath>
#include <cstdlib>

namespace zib {

namespace {

IntRect moved(const IntRect& r, int32_t dx, int32_t dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// r moved so that the given edge lies at the given coordinate.
IntRect withLeftAt(const IntRect& r, int32_t x) { return moved(r, x - r.left, 0); }
IntRect withRightAt(const IntRect& r, int32_t x) { return moved(r, x - r.right, 0); }
IntRect withTopAt(const IntRect& r, int32_t y) { return moved(r, 0, y - r.top); }
IntRect withBottomAt(const IntRect& r, int32_t y) { return moved(r, 0, y - r.bottom); }

}  // namespace

TextFrameObj::TextFrameObj()
{
    font.name = "굴림";
    font.height = -12;  // 9 points at 96 pixels per inch
    font.color = 0x000000;
    textFlags = FlagsForAlignment(alignment);
}

TextFrameObj::~TextFrameObj() = default;

int32_t TextFrameObj::FlagsForAlignment(int32_t alignment)
{
    // Modulo that stays in 0..2 for any stored value.
    const int32_t h = ((alignment % 3) + 3) % 3;
    // Alignment 7 gives h = 1 and so 0x25 (37); a negative alignment such as -1 gives h = 2.
    return 0x24 + h;
}

IntRect TextFrameObj::SlideBox(const IntRect& r, uint32_t kind, int64_t elapsed, int64_t length,
                               bool leaving, int frameWidth, int frameHeight)
{
    if (!RectCoordinatesSane(r))
        return r;
    // An effect without length has already run its course: its end.
    float p = 1.0f;
    // p is the fraction of the effect run so far; the long double division avoids losing precision
    // on large int64 times.
    if (length > 0)
        p = float(static_cast<long double>(elapsed) / static_cast<long double>(length));

    // far is the box just outside the frame: kinds 1 and 5 put its right edge at 0, so it lies
    // wholly off the left edge.
    IntRect far = r;
    switch (kind) {
    case 1: case 5: far = withRightAt(r, 0); break;
    case 2: case 6: far = withLeftAt(r, frameWidth); break;
    case 3: case 7: far = withBottomAt(r, 0); break;
    case 4: case 8: far = withTopAt(r, frameHeight); break;
    default: break;
    }
    // through is the box just outside the opposite edge; for kinds 1 to 4 it stays r, so entering
    // ends where the box belongs.
    IntRect through = r;
    switch (kind) {
    case 5: through = withLeftAt(r, frameWidth); break;
    case 6: through = withRightAt(r, 0); break;
    case 7: through = withTopAt(r, frameHeight); break;
    case 8: through = withBottomAt(r, 0); break;
    default: break;
    }
    // Entering runs far to through, leaving runs r to far. Example: r.left 100, width 100, kind 1,
    // entering, p 0.5: far.left is -100, the offset is 200 * 0.5 = 100, so the box starts at x 0.
    const IntRect& s = leaving ? r : far;
    const IntRect& e = leaving ? far : through;
    const float px = float(e.left - s.left) * p;
    const float py = float(e.top - s.top) * p;
    // trunc rounds the offset toward zero in both directions.
    return moved(s, int32_t(std::trunc(px)), int32_t(std::trunc(py)));
}

bool TextFrameObj::DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                              bool leaving)
{
    // The moved box is a local: the object's own rectangle stays as it is.
    const IntRect box = SlideBox(rect, kind, elapsed, length, leaving, target.width(), target.height());
    DrawTextAt(target, box);
    return true;
}

bool TextFrameObj::Draw(Bitmap32& target, int64_t)
{
    DrawTextAt(target, rect);
    return true;
}

bool TextFrameObj::DrawTextAt(Bitmap32& target, const IntRect& box) const
{
    if (!RectCoordinatesSane(box))
        return false;
    const TextBoxStyle style{font.name, font.color, font.bold(), font.italic()};
    return drawTextBox(target, box.toQRect(), splitTextLines(text), style);
}

void TextFrameObj::Assign(const FrameObj& other)
{
    if (&other == this)
        return;
    FrameObj::Assign(other);
    // Text fields are copied only from another TextFrameObj; any other object copies just the base
    // part.
    if (const auto* o = dynamic_cast<const TextFrameObj*>(&other)) {
        text = o->text;
        rect = o->rect;
        alignment = o->alignment;
        textFlags = o->textFlags;
        font = o->font;
    }
}

void TextFrameObj::LoadFromStream(Stream& s, int32_t)
{
    const Header h = readHeader(s);
    std::string t = ReadStreamString(s);
    Font f = font;
    ReadStreamFont(s, f);
    // The rectangle, alignment and flags need 24 more bytes, checked before any of them is read.
    s.require(6 * 4, "text object record");
    const IntRect r = ReadStreamRect(s);
    const int32_t a = s.readI32();
    const int32_t fl = s.readI32();

    setHeader(h);
    text = std::move(t);
    font = f;
    rect = r;
    alignment = a;
    textFlags = fl;
}

void TextFrameObj::SaveToStream(Stream& s) const
{
    writeHeader(s);
    WriteStreamString(s, text);
    WriteStreamFont(s, font);
    WriteStreamRect(s, rect);
    s.writeI32(alignment);
    s.writeI32(textFlags);
}

}  // namespace zib
