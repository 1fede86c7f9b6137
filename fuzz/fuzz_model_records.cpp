// Feeds arbitrary bytes to the record readers of the edit model: the ending
// record, the picture and balloon object records, the object lists record
// and the cut record (with objects of every kind), in both format versions.  Damaged input must end in StreamError
// (or another std::exception), never in a crash, a leak or undefined
// behaviour.  A record that reads must write again, and what it writes must
// read back and write the same bytes.
//
// The first byte picks the reader.  Besides raw bytes, some modes damage a
// valid record made here (truncation and byte patches taken from the
// input), so that the fuzzer reaches the later fields without a corpus.
#include "engine/cut_info.h"
#include "engine/objects/frame_obj.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

using namespace zib;

template <typename T>
std::vector<uint8_t> saved(const T& obj)
{
    MemoryStream s;
    obj.SaveToStream(s);
    return s.data();
}

// Read succeeded: writing, reading that back and writing again must agree.
template <typename T, typename Read>
void checkStable(const T& obj, Read read)
{
    const std::vector<uint8_t> first = saved(obj);
    MemoryStream s(first);
    auto again = read(s);
    if (s.remaining() != 0 || saved(*again) != first)
        __builtin_trap();
}

std::unique_ptr<EndingObj> readEnding(Stream& s)
{
    auto e = std::make_unique<EndingObj>();
    e->LoadFromStream(s);
    return e;
}

std::unique_ptr<BmpFrameObj> readPictureObj(Stream& s)
{
    auto o = std::make_unique<BmpFrameObj>();
    o->LoadFromStream(s, kCurrentFormatVersion);
    return o;
}

std::unique_ptr<BalloonFrameObj> readBalloonObj(Stream& s)
{
    auto o = std::make_unique<BalloonFrameObj>();
    o->LoadFromStream(s, kCurrentFormatVersion);
    return o;
}

std::unique_ptr<FrameObjs> readLists(Stream& s, int32_t version)
{
    auto l = std::make_unique<FrameObjs>();
    l->LoadFromStream(s, version);
    return l;
}

std::unique_ptr<CutInfo> readCut(Stream& s, int32_t version)
{
    auto c = std::make_unique<CutInfo>();
    c->LoadFromStream(s, version);
    return c;
}

// A valid cut record with an ending record and objects of every kind.
const std::vector<uint8_t>& validCutRecord()
{
    static const std::vector<uint8_t> bytes = [] {
        CutInfo c;
        c.kind = CutKind::Ending;
        c.transitionEffect = 5;
        c.picture = Bitmap32(2, 2, color32(1, 2, 3));
        c.end = 30'000'000;
        c.sourceFile = "clip.avi";
        auto e = std::make_unique<EndingObj>();
        e->title = "title";
        e->content = "a\r\nb";
        c.AddEnding(std::move(e));
        auto p = std::make_unique<BmpFrameObj>();
        p->picture = Bitmap32(1, 2, color32(4, 5, 6, 7));
        p->rect = {1, 2, 3, 4};
        p->duration = 10;
        p->appearLength = 4;
        p->appearKind = 1;
        c.objects.AddObject(FrameObjList::Picture, std::move(p));
        auto t = std::make_unique<TextFrameObj>();
        t->text = "sub\r\ntitle";
        t->rect = {10, 20, 300, 60};
        t->appearKind = 3;
        c.objects.AddText(std::move(t));
        // Its content file does not exist: reading it prepares nothing.
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = "no-such-balloon.ztxt";
        b->rect = {0, 0, 400, 200};
        b->sourceTextRect = {20, 10, 180, 70};
        b->SetText("AB\r\nABCD");
        c.objects.AddBalloon(std::move(b));
        auto f = std::make_unique<FrameFilterObj>();
        f->mosaic = true;
        f->rgnLocal = true;
        c.objects.AddObject(FrameObjList::Filter, std::move(f));
        return saved(c);
    }();
    return bytes;
}

// The valid record cut to a length and patched at offsets from the input:
// two bytes of length, then (two bytes offset, one byte value) triples.
std::vector<uint8_t> damaged(const std::vector<uint8_t>& valid, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out = valid;
    if (size >= 2) {
        const size_t len = size_t(data[0] | (data[1] << 8));
        if (len < out.size())
            out.resize(len);
        data += 2;
        size -= 2;
    }
    for (; size >= 3 && !out.empty(); data += 3, size -= 3) {
        const size_t at = size_t(data[0] | (data[1] << 8)) % out.size();
        out[at] = data[2];
    }
    return out;
}

void readAll(int mode, const std::vector<uint8_t>& bytes)
{
    MemoryStream s(bytes);
    switch (mode) {
    case 0: {
        auto e = readEnding(s);
        checkStable(*e, readEnding);
        break;
    }
    case 1: {
        auto o = readPictureObj(s);
        checkStable(*o, readPictureObj);
        break;
    }
    case 6: {
        auto o = readBalloonObj(s);
        checkStable(*o, readBalloonObj);
        break;
    }
    case 2:
    case 3: {
        const int32_t v = mode == 2 ? kFormatVersion1000 : kFormatVersion1010;
        auto l = readLists(s, v);
        checkStable(*l, [](Stream& st) { return readLists(st, kFormatVersion1010); });
        break;
    }
    default: {
        const int32_t v = mode == 4 ? kFormatVersion1000 : kFormatVersion1010;
        auto c = readCut(s, v);
        checkStable(*c, [](Stream& st) { return readCut(st, kFormatVersion1010); });
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int selector = data[0] % 9;
    ++data;
    --size;
    try {
        if (selector < 7) {
            readAll(selector, std::vector<uint8_t>(data, data + size));
        } else {
            // A damaged valid cut record, read whole (mode 7) or, from the
            // object lists on, as an object lists record (mode 8).
            std::vector<uint8_t> valid = validCutRecord();
            readAll(5, damaged(valid, data, size));
            if (selector == 8) {
                CutInfo c;
                MemoryStream s(valid);
                c.LoadFromStream(s, kCurrentFormatVersion);
                const std::vector<uint8_t> lists = saved(c.objects);
                readAll(3, damaged(lists, data, size));
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
