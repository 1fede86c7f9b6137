/*
 * Copies cuts and their ending records and reads and writes them as stream records. Each reader
 * and Assign builds every new value in locals first and only then assigns the members, so a throw
 * partway through leaves the object as it was. SaveToStream writes the fields in exactly the order
 * LoadFromStream reads them, with rotation and flips after the ending records, so the two must
 * change together.
 */
#include "engine/cut_info.h"

#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zib {

namespace {

// True when every pixel has alpha 255. SaveToStream writes a 24-bit picture only then, because 24
// bits per pixel carry no alpha. An empty bitmap has zero pixels, so all_of returns true.
bool opaque(const Bitmap32& b)
{
    const Color32* px = b.bits();
    return std::all_of(px, px + size_t(b.width()) * size_t(b.height()),
                       [](Color32 c) { return alphaOf(c) == 255; });
}

}  // namespace

// ---- EndingObj --------------------------------------------------------------

EndingObj::~EndingObj() = default;

void EndingObj::Assign(const EndingObj& other)
{
    if (&other == this)
        return;
    title = other.title;
    content = other.content;
    titleFont = other.titleFont;
    contentFont = other.contentFont;
}

void EndingObj::LoadFromStream(Stream& s)
{
    std::string t = ReadStreamString(s);
    std::string c = ReadStreamString(s);
    Font tf;
    ReadStreamFont(s, tf);
    Font cf;
    ReadStreamFont(s, cf);

    title = std::move(t);
    content = std::move(c);
    titleFont = std::move(tf);
    contentFont = std::move(cf);
}

void EndingObj::SaveToStream(Stream& s) const
{
    WriteStreamString(s, title);
    WriteStreamString(s, content);
    WriteStreamFont(s, titleFont);
    WriteStreamFont(s, contentFont);
}

// ---- CutInfo ----------------------------------------------------------------

CutInfo::~CutInfo()
{
    ClearEndings();
}

void CutInfo::Assign(const CutInfo& other)
{
    if (&other == this)
        return;
    // Copies that can fail come first, so that a failure changes nothing.
    std::vector<EndingObjPtr> e;
    e.reserve(other.endings.size());
    for (const EndingObjPtr& src : other.endings) {
        auto copy = std::make_unique<EndingObj>();
        copy->Assign(*src);
        e.push_back(std::move(copy));
    }
    FrameObjs objs;
    objs.Assign(other.objects);
    Bitmap32 pic = other.picture;
    StoredBitmapImage asRead = other.pictureAsRead;

    kind = other.kind;
    transitionEffect = other.transitionEffect;
    transitionSeconds = other.transitionSeconds;
    rotation = other.rotation;
    flipHorizontal = other.flipHorizontal;
    flipVertical = other.flipVertical;
    picture = std::move(pic);
    pictureBits = other.pictureBits;
    pictureAsRead = std::move(asRead);
    ClearEndings();
    endings = std::move(e);
    start = other.start;
    end = other.end;
    sourceFile = other.sourceFile;
    checked = other.checked;
    // objects is emptied and then refilled from the local copy, so it ends up holding exactly
    // other's objects and none of its own.
    objects.Clear();
    objects.AppendFrom(objs);
}

void CutInfo::ClearEndings()
{
    while (!endings.empty())
        endings.pop_back();
}

EndingObj* CutInfo::AddEnding(EndingObjPtr e)
{
    // A null record is refused before it is stored. The returned pointer stays owned by endings.
    if (!e)
        throw std::invalid_argument("null ending record");
    endings.push_back(std::move(e));
    return endings.back().get();
}

void CutInfo::LoadFromStream(Stream& s, int32_t version)
{
    const int32_t k = s.readI32();
    // Kinds outside Video..Ending are rejected before anything else is read; for example, 4 throws
    // "unknown cut kind 4".
    if (k < int32_t(CutKind::Video) || k > int32_t(CutKind::Ending))
        throw StreamError("unknown cut kind " + std::to_string(k));
    const int32_t effect = s.readI32();
    const int32_t seconds = s.readI32();
    // bits starts at 32, is passed to readBitmapStream, and is then tested for 24. asRead receives
    // the stored image, so it can be rewritten unchanged.
    int bits = 32;
    StoredBitmapImage asRead;
    Bitmap32 pic = readBitmapStream(s, &bits, &asRead);
    const int64_t st = s.readI64();
    const int64_t en = s.readI64();
    std::string source = ReadStreamString(s);
    const bool chk = s.readBool();

    const int32_t n = s.readI32();
    std::vector<EndingObjPtr> e;
    if (n > 0) {
        // The count is checked against the bytes left before anything is reserved. Each record
        // takes at least kMinRecordSize (140) bytes, so n = 1000 needs 140000 bytes left, and a
        // damaged count cannot trigger a huge reserve. The product is formed in 64 bits so that no
        // int32 count overflows. A count of zero or less reads no records.
        if (int64_t(n) * EndingObj::kMinRecordSize > s.remaining())
            throw StreamError("the ending record count exceeds the data left");
        e.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            auto obj = std::make_unique<EndingObj>();
            obj->LoadFromStream(s);
            e.push_back(std::move(obj));
        }
    }

    int32_t rot = 0;
    bool flipH = false;
    bool flipV = false;
    // Older records stop after the ending records; rotation and flips keep 0 and false.
    if (version >= kFormatVersion1010) {
        rot = s.readI32();
        flipH = s.readBool();
        flipV = s.readBool();
    }

    FrameObjs objs;
    objs.LoadFromStream(s, version);

    // Everything is read: commit.
    endings.reserve(endings.size() + e.size());
    kind = CutKind(k);
    transitionEffect = effect;
    transitionSeconds = seconds;
    picture = std::move(pic);
    // Any depth other than 24 is stored as 32.
    pictureBits = bits == 24 ? 24 : 32;
    pictureAsRead = std::move(asRead);
    start = st;
    end = en;
    sourceFile = std::move(source);
    checked = chk;
    for (EndingObjPtr& obj : e)
        endings.push_back(std::move(obj));
    rotation = rot;
    flipHorizontal = flipH;
    flipVertical = flipV;
    objects.AppendFrom(objs);
}

void CutInfo::SaveToStream(Stream& s) const
{
    // The count is written as an int32, so a larger vector is refused before any byte is written.
    if (endings.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw StreamError("too many ending records");
    s.writeI32(int32_t(kind));
    s.writeI32(transitionEffect);
    s.writeI32(transitionSeconds);
    if (picture.empty()) {
        writeBitmapStream(s, Bitmap32(1, 1, color32(0, 0, 0)));
    } else {
        // 24 bits is used only while the picture is marked 24-bit and is still fully opaque. A
        // picture that gained transparency is written at 32 bits so that its alpha survives.
        writeBitmapStream(s, picture, pictureBits == 24 && opaque(picture) ? 24 : 32, &pictureAsRead);
    }
    s.writeI64(start);
    s.writeI64(end);
    WriteStreamString(s, sourceFile);
    s.writeBool(checked);
    s.writeI32(int32_t(endings.size()));
    for (const EndingObjPtr& e : endings)
        e->SaveToStream(s);
    s.writeI32(rotation);
    s.writeBool(flipHorizontal);
    s.writeBool(flipVertical);
    objects.SaveToStream(s);
}

}  // namespace zib
