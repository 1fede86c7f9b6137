// The cut record with every kind of overlay object in it: texts, balloons,
// pictures and filters read back through the real classes, old records made
// by hand, pictures of every bit depth, and damaged records.
#include "engine/cut_info.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"
#include "tests/engine/balloon_fixtures.h"
#include "tests/engine/saved_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

using namespace zib;
using namespace zib::balloontest;
using zib::test::saved;

namespace {


// Little-endian bytes written field by field, for records made by hand.
struct Bytes {
    // Bytes are only appended and each writer returns *this, so a record is built as one chain of
    // calls in the order the reader expects its fields.
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x)
    {
        v.push_back(x);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12.
    Bytes& u16(uint16_t x) { return u8(uint8_t(x)).u8(uint8_t(x >> 8)); }
    // The value goes through uint32_t so that negative values shift without sign extension:
    // i32(-1) appends four 0xFF bytes.
    Bytes& i32(int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(uint32_t(x) >> (8 * i)));
        return *this;
    }
    Bytes& i64(int64_t x)
    {
        for (int i = 0; i < 8; ++i)
            v.push_back(uint8_t(uint64_t(x) >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
    // A string field is a 32-bit length followed by that many bytes, with no terminator: str("AB")
    // is 02 00 00 00 'A' 'B', six bytes.
    Bytes& str(const std::vector<uint8_t>& ansi)
    {
        i32(int32_t(ansi.size()));
        return raw(ansi);
    }
    Bytes& str(const std::string& ascii) { return str(std::vector<uint8_t>(ascii.begin(), ascii.end())); }
    Bytes& rect(int32_t l, int32_t t, int32_t r, int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
    // A LOGFONTA: height, width, escapement, orientation, weight, eight
    // bytes, the face padded to 32 bytes.
    Bytes& logFont(int32_t height, int32_t weight, uint8_t italic, uint8_t charSet, const std::string& face)
    {
        // Five 4-bit fields make 20 bytes, the eight single bytes make 28 and the 32-byte face
        // makes 60, so a longer face would overrun f in std::copy.
        i32(height).i32(0).i32(0).i32(0).i32(weight);
        u8(italic).u8(0).u8(0).u8(charSet).u8(0).u8(0).u8(0).u8(0);
        std::vector<uint8_t> f(32, 0);
        std::copy(face.begin(), face.end(), f.begin());
        return raw(f);
    }
    // The stream font: LOGFONTA, colour, style word.
    Bytes& streamFont(int32_t height, int32_t weight, uint8_t italic, const std::string& face, int32_t colour,
                      uint16_t style)
    {
        // The character set is fixed at 1 here. With the 4-byte colour and the 2-byte style the
        // field is 60 + 6 = 66 bytes.
        return logFont(height, weight, italic, 1, face).i32(colour).u16(style);
    }
    Bytes& header(int64_t start, int64_t duration)
    {
        // Start and duration, then two more 64-bit fields and two 32-bit fields left at zero, 40
        // bytes in all; the damaged-record test relies on this size to find a balloon's path
        // length.
        return i64(start).i64(duration).i64(0).i64(0).i32(0).i32(0);
    }
};

// ---- cuts with every kind of object ----

Font font(const std::string& name, int32_t height, uint32_t style, uint32_t colour)
{
    Font f;
    f.name = name;
    f.height = height;
    f.style = style;
    f.color = colour;
    return f;
}

// Every text shares one font, start, duration and appear settings, so only text, rect and
// alignment tell two texts apart. textFlags is derived from the alignment as the class itself
// does.
std::unique_ptr<TextFrameObj> text(const std::string& t, IntRect r, int32_t alignment)
{
    auto o = std::make_unique<TextFrameObj>();
    o->text = t;
    o->rect = r;
    o->alignment = alignment;
    o->textFlags = TextFrameObj::FlagsForAlignment(alignment);
    o->font = font("굴림", -16, fsBold, 0x00FFFF);
    o->start = 10'000'000;
    o->duration = 30'000'000;
    o->appearKind = 2;
    o->appearLength = 5'000'000;
    return o;
}

// Prepare runs once contentPath is set and before rect and text; the round-trip test expects the
// first balloon, whose content file exists, to carry a non-empty picture afterwards.
std::unique_ptr<BalloonFrameObj> balloon(const std::string& path, IntRect r, const std::string& t)
{
    auto o = std::make_unique<BalloonFrameObj>();
    o->contentPath = path;
    o->Prepare();
    o->rect = r;
    o->SetText(t);
    o->colour = 0x00FF0000;
    o->italic = true;
    o->start = 20'000'000;
    o->duration = 10'000'000;
    return o;
}

std::unique_ptr<BmpFrameObj> pictureObj()
{
    auto o = std::make_unique<BmpFrameObj>();
    // One pixel has alpha 0 and the rest alpha 128, so the byte comparison of the round trip also
    // covers the alpha channel.
    o->picture = Bitmap32(3, 2, color32(10, 20, 30, 128));
    o->picture.setPixel(2, 1, color32(200, 100, 50, 0));
    o->rect = {5, 6, 70, 80};
    o->disappearKind = 1;
    o->disappearLength = 3;
    o->duration = 90'000'000;
    return o;
}

std::unique_ptr<FrameFilterObj> filterObj()
{
    auto o = std::make_unique<FrameFilterObj>();
    o->contrast = -40;
    o->gamma = 250;
    o->mosaic = true;
    o->mosaicSize = 7;
    o->sepiaTone = true;
    o->rgnLocal = true;
    o->regionType = FrameFilterObj::RegionEllipse;
    o->region = {10, 20, 110, 90};
    o->duration = 40'000'000;
    return o;
}

// Fields vary by kind so that the four kinds together cover both values of each flag. The rotation
// is kind + 1, never 0, a start other than 0 and a source file are given only to Video cuts, and
// endings are added only to Ending cuts.
void fillCut(CutInfo& c, CutKind kind, const BalloonFolder& dir)
{
    c.kind = kind;
    c.transitionEffect = 21;
    c.transitionSeconds = 2;
    c.rotation = int32_t(kind) + 1;
    c.flipHorizontal = kind == CutKind::Video;
    c.flipVertical = kind != CutKind::Picture;
    c.picture = Bitmap32(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            c.picture.setPixel(x, y, color32(x * 60, y * 100, 77));
    c.start = kind == CutKind::Video ? 12'000'000 : 0;
    c.end = 80'000'000;
    c.sourceFile = kind == CutKind::Video ? "/home/user/영상/여름.avi" : "";
    c.checked = true;
    if (kind == CutKind::Ending) {
        for (const char* t : {"감독", "Music"}) {
            auto e = std::make_unique<EndingObj>();
            e->title = t;
            e->content = "홍길동\r\nKim";
            e->titleFont = font("Arial", -20, fsBold, 0x0000FF);
            e->contentFont = font("굴림", 12, fsItalic, 0x123456);
            c.AddEnding(std::move(e));
        }
    }
    // The object lists get two texts (one empty with alignment 0), two balloons (the second
    // pointing to a file that the folder does not hold, with empty text), one picture and one
    // filter; every kind of object appears at least once.
    c.objects.AddText(text("첫 자막\r\nline two", {10, 400, 630, 470}, 7));
    c.objects.AddText(text("", {0, 0, 5, 5}, 0));
    c.objects.AddBalloon(balloon(dir.balloon(), {40, 30, 440, 230}, "안녕\r\nHello"));
    c.objects.AddBalloon(balloon(dir.path("missing.ztxt"), {1, 2, 3, 4}, ""));
    c.objects.AddObject(FrameObjList::Picture, pictureObj());
    c.objects.AddObject(FrameObjList::Filter, filterObj());
}

// Lists are compared by size, then object by object by dynamic type and by the bytes each object
// saves. ASSERT_EQ on a size mismatch returns from this function, so later lists go unchecked in
// that case.
void expectSameObjects(const FrameObjs& a, const FrameObjs& b)
{
    for (int i = 0; i < kFrameObjListCount; ++i) {
        const FrameObjList l = FrameObjList(i);
        SCOPED_TRACE(frameObjListName(l));
        ASSERT_EQ(a.list(l).size(), b.list(l).size());
        for (size_t k = 0; k < a.list(l).size(); ++k) {
            const FrameObj& x = *a.list(l)[k];
            const FrameObj& y = *b.list(l)[k];
            EXPECT_EQ(typeid(x), typeid(y));
            EXPECT_EQ(saved(x), saved(y)) << k;
        }
    }
}

constexpr CutKind kKinds[] = {CutKind::Video, CutKind::Picture, CutKind::Cover, CutKind::Ending};

// Offsets in a cut record, taken from the sizes of its parts.
struct Layout {
    // The record opens with kind, transition effect and transition seconds, three 32-bit fields,
    // so the picture starts at byte 12.
    size_t pictureAt = 12;
    size_t sourceAt = 0;
    size_t endingCountAt = 0;
    size_t listsAt = 0;
    std::array<size_t, kFrameObjListCount> countAt{};
    size_t firstBalloonAt = 0;
};

Layout layoutOf(const CutInfo& c)
{
    Layout l;
    MemoryStream pic;
    writeBitmapStream(pic, c.picture);
    // The picture is followed by the two 64-bit time fields (16 bytes) before the source path.
    l.sourceAt = l.pictureAt + pic.data().size() + 16;
    MemoryStream src;
    WriteStreamString(src, c.sourceFile);
    // The source path is followed by one flag byte, then the ending count.
    l.endingCountAt = l.sourceAt + src.data().size() + 1;
    // The object lists are the tail of the record, so their offset is the record size minus the
    // bytes the lists save on their own; this avoids measuring the variable-length ending records.
    l.listsAt = saved(c).size() - saved(c.objects).size();
    size_t at = l.listsAt;
    // Each list is a 4-byte count followed by its objects. For the balloon list the offset just
    // after the count is kept, which is where the first balloon's bytes begin.
    for (int i = 0; i < kFrameObjListCount; ++i) {
        l.countAt[size_t(i)] = at;
        at += 4;
        if (i == int(FrameObjList::Balloon))
            l.firstBalloonAt = at;
        for (const FrameObjPtr& o : c.objects.list(FrameObjList(i)))
            at += saved(*o).size();
    }
    return l;
}

}  // namespace

TEST(CutRecord, EveryKindOfCutWithEveryKindOfObjectRoundTrips)
{
    BalloonFolder dir;
    // Each kind is saved, loaded, compared field by field and saved again; the second save must
    // equal the first byte for byte.
    for (CutKind kind : kKinds) {
        SCOPED_TRACE(int(kind));
        CutInfo c;
        fillCut(c, kind, dir);
        const std::vector<uint8_t> first = saved(c);

        MemoryStream s(first);
        CutInfo r;
        r.LoadFromStream(s, kFormatVersion1010);
        // The load must consume exactly the record, neither stopping short nor reading past it.
        EXPECT_EQ(s.remaining(), 0);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.transitionEffect, 21);
        EXPECT_EQ(r.transitionSeconds, 2);
        EXPECT_EQ(r.rotation, c.rotation);
        EXPECT_EQ(r.flipHorizontal, c.flipHorizontal);
        EXPECT_EQ(r.flipVertical, c.flipVertical);
        EXPECT_EQ(r.picture, c.picture);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.sourceFile, c.sourceFile);
        EXPECT_TRUE(r.checked);
        ASSERT_EQ(r.endings.size(), c.endings.size());
        for (size_t i = 0; i < c.endings.size(); ++i) {
            EXPECT_EQ(r.endings[i]->title, c.endings[i]->title);
            EXPECT_EQ(r.endings[i]->content, c.endings[i]->content);
            EXPECT_EQ(r.endings[i]->titleFont, c.endings[i]->titleFont);
            EXPECT_EQ(r.endings[i]->contentFont, c.endings[i]->contentFont);
        }
        expectSameObjects(r.objects, c.objects);
        // The balloon read got its picture back from its content file.
        const auto* b = dynamic_cast<const BalloonFrameObj*>(r.objects.balloons()[0].get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->picture, static_cast<const BalloonFrameObj&>(*c.objects.balloons()[0]).picture);
        // Checking that the picture is not empty keeps the equality above from passing when
        // neither side has a picture.
        EXPECT_FALSE(b->picture.empty());
        EXPECT_NE(dynamic_cast<const TextFrameObj*>(r.objects.texts()[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<const BmpFrameObj*>(r.objects.pictures()[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<const FrameFilterObj*>(r.objects.filters()[0].get()), nullptr);

        EXPECT_EQ(saved(r), first);

        // A basket of several cuts reads back cut after cut.
        MemoryStream basket;
        // The two records are written back to back into one stream, so each load must stop exactly
        // at the end of its own record for the second to read correctly.
        c.SaveToStream(basket);
        r.SaveToStream(basket);
        basket.seek(0);
        CutInfo a, b2;
        a.LoadFromStream(basket, kFormatVersion1010);
        b2.LoadFromStream(basket, kFormatVersion1010);
        EXPECT_EQ(basket.remaining(), 0);
        // b2 is loaded from r's save, so this shows that a record read back and saved again
        // matches the original bytes even when it comes second in a stream.
        EXPECT_EQ(saved(b2), first);
    }
}

namespace {

// Every object the reader makes counts its Prepare calls.
std::array<int, kFrameObjListCount> g_prepared{};

template <class Base, FrameObjList L>
class Counting : public Base {
public:
    void Prepare() override
    {
        ++g_prepared[size_t(L)];
        Base::Prepare();
    }
};

template <class Base, FrameObjList L>
FrameObjPtr makeCounting()
{
    return std::make_unique<Counting<Base, L>>();
}

// Installs a factory for one list for the lifetime of the guard and reinstalls the factory that
// registerFrameObjKind returned when the guard is destroyed. Copying is deleted so that the
// previous factory is restored only once.
class KindGuard {
public:
    KindGuard(FrameObjList l, FrameObjFactory f) : list_(l), previous_(registerFrameObjKind(l, f)) {}
    ~KindGuard() { registerFrameObjKind(list_, previous_); }
    KindGuard(const KindGuard&) = delete;
    KindGuard& operator=(const KindGuard&) = delete;

private:
    FrameObjList list_;
    FrameObjFactory previous_;
};

}  // namespace

TEST(CutRecord, ReadingPreparesEveryObjectFiltersIncluded)
{
    BalloonFolder dir;
    CutInfo c;
    fillCut(c, CutKind::Video, dir);
    // A second filter makes the filter count 2, so the test can tell Prepare running for each
    // filter from running once for the list.
    c.objects.AddObject(FrameObjList::Filter, filterObj());
    const std::vector<uint8_t> bytes = saved(c);

    KindGuard t(FrameObjList::Text, makeCounting<TextFrameObj, FrameObjList::Text>);
    KindGuard b(FrameObjList::Balloon, makeCounting<BalloonFrameObj, FrameObjList::Balloon>);
    KindGuard p(FrameObjList::Picture, makeCounting<BmpFrameObj, FrameObjList::Picture>);
    KindGuard f(FrameObjList::Filter, makeCounting<FrameFilterObj, FrameObjList::Filter>);
    // The counters are cleared after the guards are in place and just before the load, so only
    // Prepare calls made while reading are counted; the Prepare calls fillCut makes are on objects
    // that do not count.
    g_prepared = {};
    MemoryStream s(bytes);
    CutInfo r;
    r.LoadFromStream(s, kFormatVersion1010);
    // In list order: two texts, two balloons, one picture and two filters, which is every object
    // fillCut and the extra filter put in.
    EXPECT_EQ(g_prepared, (std::array<int, kFrameObjListCount>{2, 2, 1, 2}));
    EXPECT_EQ(saved(r), bytes);
}

TEST(CutRecord, OldRecordMadeByHandReadsWithTextsAndBalloons)
{
    BalloonFolder dir;
    const std::string content = dir.balloon("B.ztxt");
    const std::vector<uint8_t> gulim = {0xB1, 0xBC, 0xB8, 0xB2};  // "굴림" in code page 949

    Bytes r;
    // The kind, the transition effect and the transition seconds; the picture follows at byte 12.
    r.i32(0).i32(9).i32(1);  // video, transition 9, one second
    // A 24-bit picture of 3 x 2, bottom-up rows padded to 12 bytes; the
    // image size field is 0.
    r.u8('B').u8('M').i32(14 + 40 + 24).u16(0).u16(0).i32(54);
    r.i32(40).i32(3).i32(2).u16(1).u16(24).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    r.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u8(255).u8(0).u8(0).zeros(3);          // bottom: red green blue
    r.u8(255).u8(255).u8(255).u8(0).u8(0).u8(0).u8(128).u8(128).u8(128).zeros(3);    // top: white black grey
    r.i64(5'000'000).i64(95'000'000);
    r.str("C:\\clips\\a.avi");
    // The checked flag.
    r.u8(1);
    r.i32(1);  // one ending record
    r.str("Title").str("Line 1\r\nLine 2");
    r.streamFont(-13, 700, 0, "Arial", 0x0000FF, 1);
    r.streamFont(20, 400, 1, "Tahoma", 0x00FF00, 2);
    // No rotation and no flips in this version.  The object lists: texts...
    r.i32(1);
    r.header(10'000'000, 20'000'000);
    r.str("Sub");
    r.streamFont(-12, 400, 0, "Gulim", 0x000000, 0);
    r.rect(10, 20, 300, 60).i32(4).i32(0x25);
    // ...and balloons; no picture and no filter list.
    r.i32(1);
    r.header(0, 50'000'000);
    r.str(content);
    r.rect(0, 0, 400, 200);
    // The balloon's font record is a LOGFONTA of 60 bytes followed by 32 zero bytes.
    r.logFont(16, 700, 0, 129, "System").zeros(32);
    // Three rects; the test expects the second to come back as sourceTextRect.
    r.rect(40, 20, 360, 140).rect(20, 10, 180, 70).rect(0, 0, 400, 200);
    // The balloon's font name is written as raw code-page bytes rather than ASCII; the reader must
    // turn it into the UTF-8 name the test checks.
    r.i32(-1).str(gulim).i32(9).i32(0x000000FF).u8(0).u8(1);
    r.i32(2).str("AB").str("ABCD");
    // The record ends here; the next 32-bit value belongs to a following record and must be left
    // unread.
    const size_t recordSize = r.v.size();
    r.i32(3);  // the next cut record's kind

    MemoryStream s(r.v);
    CutInfo c;
    // These values are set before the load to show that reading an old record resets rotation and
    // flips instead of keeping what the cut held.
    c.rotation = 2;  // whatever the cut held, the old record means "as recorded"
    c.flipHorizontal = true;
    c.LoadFromStream(s, kFormatVersion1000);
    // The stream position after the load must be exactly the record's end, and the value after it
    // must still be readable.
    EXPECT_EQ(s.position(), int64_t(recordSize));
    EXPECT_EQ(s.readI32(), 3);

    EXPECT_EQ(c.kind, CutKind::Video);
    EXPECT_EQ(c.transitionEffect, 9);
    EXPECT_EQ(c.transitionSeconds, 1);
    // The rows are expected top-down, so row 0 is the second row in the file (white, black, grey)
    // and row 1 is the first (red, green, blue).
    Bitmap32 pic(3, 2);
    pic.setPixel(0, 0, color32(255, 255, 255));
    pic.setPixel(1, 0, color32(0, 0, 0));
    pic.setPixel(2, 0, color32(128, 128, 128));
    pic.setPixel(0, 1, color32(255, 0, 0));
    pic.setPixel(1, 1, color32(0, 255, 0));
    pic.setPixel(2, 1, color32(0, 0, 255));
    EXPECT_EQ(c.picture, pic);
    EXPECT_EQ(c.start, 5'000'000);
    EXPECT_EQ(c.end, 95'000'000);
    EXPECT_EQ(c.sourceFile, "C:\\clips\\a.avi");
    EXPECT_TRUE(c.checked);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_FALSE(c.flipHorizontal);
    EXPECT_FALSE(c.flipVertical);
    ASSERT_EQ(c.endings.size(), 1u);
    EXPECT_EQ(c.endings[0]->title, "Title");
    EXPECT_EQ(c.endings[0]->content, "Line 1\r\nLine 2");
    EXPECT_EQ(c.endings[0]->titleFont.name, "Arial");
    EXPECT_EQ(c.endings[0]->titleFont.height, -13);
    EXPECT_TRUE(c.endings[0]->titleFont.bold());
    EXPECT_EQ(c.endings[0]->titleFont.color, 0x0000FFu);
    EXPECT_EQ(c.endings[0]->contentFont.name, "Tahoma");
    EXPECT_TRUE(c.endings[0]->contentFont.italic());

    ASSERT_EQ(c.objects.texts().size(), 1u);
    const auto* t = dynamic_cast<const TextFrameObj*>(c.objects.texts()[0].get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->start, 10'000'000);
    EXPECT_EQ(t->duration, 20'000'000);
    EXPECT_EQ(t->text, "Sub");
    EXPECT_EQ(t->font.name, "Gulim");
    EXPECT_EQ(t->rect, (IntRect{10, 20, 300, 60}));
    EXPECT_EQ(t->alignment, 4);
    EXPECT_EQ(t->textFlags, 0x25);

    ASSERT_EQ(c.objects.balloons().size(), 1u);
    const auto* b = dynamic_cast<const BalloonFrameObj*>(c.objects.balloons()[0].get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->duration, 50'000'000);
    EXPECT_EQ(b->contentPath, content);
    EXPECT_EQ(b->rect, (IntRect{0, 0, 400, 200}));
    const LogFontA lf = balloonFontRecordLogFont(b->fontRecord);
    EXPECT_EQ(lf.height, 16);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.charSet, 129);
    EXPECT_EQ(lf.faceUtf8(), "System");
    EXPECT_EQ(b->sourceTextRect, (IntRect{20, 10, 180, 70}));
    EXPECT_EQ(b->fontName, "굴림");
    EXPECT_EQ(b->colour, 0x000000FFu);
    EXPECT_FALSE(b->bold);
    EXPECT_TRUE(b->italic);
    EXPECT_EQ(b->lines, (std::vector<std::string>{"AB", "ABCD"}));
    // The picture is not in the record, so its width can only come from preparing the balloon from
    // its content file.
    EXPECT_EQ(b->picture.width(), kPictureWidth);  // prepared from its content file
    EXPECT_TRUE(c.objects.pictures().empty());
    EXPECT_TRUE(c.objects.filters().empty());

    // Written again in the current layout, it reads back the same.
    const std::vector<uint8_t> now = saved(c);
    MemoryStream s2(now);
    CutInfo c2;
    c2.LoadFromStream(s2, kFormatVersion1010);
    EXPECT_EQ(s2.remaining(), 0);
    EXPECT_EQ(saved(c2), now);
}

namespace {

// A BMP file image made by hand: the rows are given in file order without
// padding; masks and palette (0x00RRGGBB each) are written as given.
struct BmpCase {
    const char* name;
    int bits;
    int32_t width, height;  // height < 0: top-down rows
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<uint32_t> palette;
    uint32_t clrUsed;
    int extraBytes;  // padding after the rows, counted in the image size field
    std::vector<std::vector<uint8_t>> rows;
    std::vector<Color32> expected;  // top-down, left to right
};

std::vector<uint8_t> bmpImage(const BmpCase& c)
{
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 × 4 = 12
    // bytes, and at 1 bit give (3 + 31) / 32 × 4 = 4 bytes.
    const size_t rowSize = size_t((c.width * c.bits + 31) / 32) * 4;
    std::vector<uint8_t> pixels;
    for (const auto& row : c.rows) {
        std::vector<uint8_t> padded = row;
        padded.resize(rowSize, 0);
        pixels.insert(pixels.end(), padded.begin(), padded.end());
    }
    // Filler after the rows, which is only allowed because the image size field below counts it.
    pixels.insert(pixels.end(), size_t(c.extraBytes), 0xEE);
    // The pixels start after the 14-byte file header, the 40-byte info header and any mask and
    // palette entries of 4 bytes each.
    const uint32_t offBits = uint32_t(14 + 40 + 4 * (c.masks.size() + c.palette.size()));
    Bytes b;
    b.u8('B').u8('M').i32(int32_t(offBits + pixels.size())).u16(0).u16(0).i32(int32_t(offBits));
    b.i32(40).i32(c.width).i32(c.height).u16(1).u16(uint16_t(c.bits)).i32(int32_t(c.compression));
    // The image size field is 0 unless there is filler, so both the empty field and one counting
    // more than the rows are covered. 2835 is the resolution that saving must bring back
    // unchanged.
    b.i32(c.extraBytes ? int32_t(pixels.size()) : 0).i32(2835).i32(2835).i32(int32_t(c.clrUsed)).i32(0);
    for (uint32_t m : c.masks)
        b.i32(int32_t(m));
    for (uint32_t p : c.palette)
        b.u8(uint8_t(p)).u8(uint8_t(p >> 8)).u8(uint8_t(p >> 16)).u8(0);
    b.raw(pixels);
    return b.v;
}

// A whole current-version record around the given picture. It has no endings and four empty lists,
// and rotation 4 with only the horizontal flip set, which the tests check after loading.
std::vector<uint8_t> cutWithPicture(const std::vector<uint8_t>& bmp, int32_t kind = 1)
{
    Bytes r;
    r.i32(kind).i32(0).i32(3);
    r.raw(bmp);
    r.i64(0).i64(30'000'000).str("pic.png").u8(0).i32(0);
    r.i32(4).u8(1).u8(0);
    r.i32(0).i32(0).i32(0).i32(0);
    return r.v;
}

}  // namespace

TEST(CutRecord, PictureFieldOfAnyDepthReadsAndIsFollowedByTheNextField)
{
    const Color32 K = color32(0, 0, 0), W = color32(255, 255, 255), R = color32(255, 0, 0),
                  G = color32(0, 255, 0), B = color32(0, 0, 255);
    std::vector<uint32_t> greys(256);
    // Index i is the grey i, apart from index 200, which is red; the 8-bit case uses index 200 to
    // show that the table is read rather than taken as grey.
    for (uint32_t i = 0; i < 256; ++i)
        greys[i] = i * 0x010101u;
    greys[200] = 0x00FF0000;
    // Rows are listed in file order, bottom-up unless the height is negative, while the expected
    // colours are top-down. In the 8-bit case the first file row {0, 255, 200} is black, white and
    // red and becomes the bottom row of the expected colours.
    const BmpCase cases[] = {
        {"1 bit", 1, 3, 2, 0, {}, {0x000000, 0xFFFFFF}, 0, 0, {{0xA0}, {0x60}}, {K, W, W, W, K, W}},
        {"4 bits, three colours used", 4, 3, 2, 0, {}, {0xFF0000, 0x00FF00, 0x0000FF}, 3, 0,
         {{0x22, 0x00}, {0x01, 0x20}}, {R, G, B, B, B, R}},
        {"8 bits, full table", 8, 3, 2, 0, {}, greys, 0, 0, {{0, 255, 200}, {200, 0, 255}},
         {R, K, W, K, W, R}},
        {"16 bits 5-5-5", 16, 3, 2, 0, {}, {}, 0, 0, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0, 0, 0x00, 0x7C}},
         {W, K, R, R, G, B}},
        {"16 bits 5-6-5 masks", 16, 3, 2, 3, {0xF800, 0x07E0, 0x001F}, {}, 0, 0,
         {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {0xFF, 0xFF, 0, 0, 0x1F, 0x00}}, {W, K, B, R, G, B}},
        {"24 bits with padding counted in the image size", 24, 3, 2, 0, {}, {}, 0, 8,
         {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 255}}, {W, K, R, R, G, B}},
        {"24 bits top-down", 24, 3, -2, 0, {}, {}, 0, 0,
         {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 255}}, {R, G, B, W, K, R}},
        {"32 bits keep their alpha", 32, 2, 1, 0, {}, {}, 0, 0, {{3, 2, 1, 0, 30, 20, 10, 128}},
         {color32(1, 2, 3, 0), color32(10, 20, 30, 128)}},
        {"32 bits with masks are opaque", 32, 2, 1, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, {}, 0, 0,
         {{3, 2, 1, 0, 30, 20, 10, 128}}, {color32(1, 2, 3), color32(10, 20, 30)}},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = cutWithPicture(bmpImage(c));
        MemoryStream s(bytes);
        CutInfo cut;
        cut.LoadFromStream(s, kFormatVersion1010);
        // Reading must stop right after the picture for the fields that follow to come out as
        // written, which the next checks confirm.
        EXPECT_EQ(s.remaining(), 0);
        const int h = c.height < 0 ? -c.height : c.height;
        ASSERT_EQ(cut.picture.width(), c.width);
        ASSERT_EQ(cut.picture.height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(cut.picture.pixel(x, y), c.expected[size_t(y * c.width + x)]) << x << "," << y;
        EXPECT_EQ(cut.end, 30'000'000);
        EXPECT_EQ(cut.sourceFile, "pic.png");
        EXPECT_EQ(cut.rotation, 4);
        EXPECT_TRUE(cut.flipHorizontal);

        // Written back unchanged, the record is the bytes it was read from,
        // the picture's headers (2835 pixels a metre) included.
        EXPECT_EQ(saved(cut), bytes);
        CutInfo copy;
        // Assign must carry whatever keeps the original picture bytes, since the copy too must
        // save to the bytes it was read from.
        copy.Assign(cut);
        EXPECT_EQ(saved(copy), bytes);

        // Changed, it is written afresh (24 bits stay 24, the rest 32); read
        // again: the same pixels, and a second write gives the same bytes.
        cut.picture.setPixel(0, 0, color32(9, 8, 7));
        const std::vector<uint8_t> again = saved(cut);
        EXPECT_NE(again, bytes);
        MemoryStream s2(again);
        CutInfo cut2;
        cut2.LoadFromStream(s2, kFormatVersion1010);
        EXPECT_EQ(cut2.picture, cut.picture);
        EXPECT_EQ(saved(cut2), again);
    }
}

// A picture is written back with the depth it was read with: a thumbnail
// of 24 bits as 24 bits, byte for byte, and one of 32 bits as 32 bits.
TEST(CutRecord, PictureKeepsTheDepthItWasReadWith)
{
    // 4 x 3 pixels as the class library's bitmap writes them: the image size
    // filled in, no resolution, no colour table.
    auto image = [](int bits) {
        // Four pixels fill whole words at both depths: 12 bytes a row at 24 bits and 16 at 32, so
        // the zeros call below adds nothing.
        const int32_t rowSize = (4 * bits + 31) / 32 * 4, size = rowSize * 3;
        Bytes b;
        b.u8('B').u8('M').i32(54 + size).u16(0).u16(0).i32(54);
        b.i32(40).i32(4).i32(3).u16(1).u16(uint16_t(bits)).i32(0).i32(size).i32(0).i32(0).i32(0).i32(0);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Channels are written blue, green, red, each varying with x or y, so any swap of
                // channels or rows changes the pixels.
                b.u8(uint8_t(10 * x)).u8(uint8_t(50 * y)).u8(uint8_t(200 - 30 * x));
                if (bits == 32)
                    b.u8(uint8_t(255 - 40 * y));  // alpha
            }
            b.zeros(size_t(rowSize - 4 * bits / 8));
        }
        return b.v;
    };
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> bytes = cutWithPicture(image(bits), int32_t(CutKind::Video));
        MemoryStream s(bytes);
        CutInfo cut;
        cut.LoadFromStream(s, kFormatVersion1010);
        ASSERT_EQ(s.remaining(), 0);
        // The depth read is kept on the cut, and the save must reproduce the input exactly, filled
        // image size and zero resolution included.
        EXPECT_EQ(cut.pictureBits, bits);
        EXPECT_EQ(saved(cut), bytes);
        // A copy keeps the depth too.
        CutInfo copy;
        copy.Assign(cut);
        EXPECT_EQ(saved(copy), bytes);
    }

    // A picture of 24 bits that takes on transparency is written with 32
    // bits, so that nothing of it is lost.
    MemoryStream s(cutWithPicture(image(24)));
    CutInfo cut;
    cut.LoadFromStream(s, kFormatVersion1010);
    // A single pixel with alpha 128 is enough to make a 24-bit picture save at 32 bits.
    cut.picture.setPixel(1, 1, color32(1, 2, 3, 128));
    MemoryStream again(saved(cut));
    CutInfo back;
    back.LoadFromStream(again, kFormatVersion1010);
    EXPECT_EQ(back.pictureBits, 32);
    EXPECT_EQ(back.picture, cut.picture);
}

TEST(CutRecord, DamagedRecordsWithEveryKindFailWhole)
{
    BalloonFolder dir;
    CutInfo good;
    fillCut(good, CutKind::Ending, dir);
    // An Ending cut is used because it has data in every part: the picture, a source path, two
    // endings and objects in all four lists.
    const std::vector<uint8_t> bytes = saved(good);
    const Layout at = layoutOf(good);

    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // Every strict prefix of the record, from empty up to one byte short, must make the load fail.
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))});

    const auto patched = [&](size_t offset, const std::vector<uint8_t>& with) {
        std::vector<uint8_t> d = bytes;
        std::copy(with.begin(), with.end(), d.begin() + long(offset));
        return d;
    };
    const auto i32 = [](int32_t v) { return Bytes().i32(v).v; };
    const auto u16 = [](uint16_t v) { return Bytes().u16(v).v; };
    // Picture offsets follow the BMP headers: magic at 0, pixel offset at 10, info header size at
    // 14, width at 18, height at 22, planes at 26, bit count at 28, compression at 30 and image
    // size at 34.
    const size_t bmp = at.pictureAt;
    // The picture's headers.
    cases.push_back({"picture starts with BA", patched(bmp, {'B', 'A'})});
    cases.push_back({"picture starts with PNG", patched(bmp, {0x89, 'P', 'N', 'G'})});
    cases.push_back({"info header size 0", patched(bmp + 14, i32(0))});
    cases.push_back({"info header size huge", patched(bmp + 14, i32(0x7FFFFFFF))});
    cases.push_back({"negative width", patched(bmp + 18, i32(-4))});
    cases.push_back({"width too large", patched(bmp + 18, i32(0x7FFFFFFF))});
    cases.push_back({"height too large", patched(bmp + 22, i32(0x40000000))});
    // The most negative height has no positive counterpart in int32_t, so the row count cannot be
    // taken by plain negation.
    cases.push_back({"height most negative", patched(bmp + 22, i32(std::numeric_limits<int32_t>::min()))});
    cases.push_back({"two planes", patched(bmp + 26, u16(2))});
    cases.push_back({"7 bits per pixel", patched(bmp + 28, u16(7))});
    cases.push_back({"0 bits per pixel", patched(bmp + 28, u16(0))});
    cases.push_back({"run-length compression", patched(bmp + 30, i32(1))});
    cases.push_back({"image size smaller than the rows", patched(bmp + 34, i32(4))});
    cases.push_back({"image size past the end", patched(bmp + 34, i32(0x7FFFFFF0))});
    cases.push_back({"pixel offset inside the headers", patched(bmp + 10, i32(20))});
    cases.push_back({"pixel offset past the end", patched(bmp + 10, i32(0x7FFFFFFF))});
    // Counts and lengths.
    for (int32_t n : {-2, 1 << 24, 0x7FFFFFFF})
        cases.push_back({"source length " + std::to_string(n), patched(at.sourceAt, i32(n))});
    for (int32_t n : {1 << 20, 0x7FFFFFFF})
        cases.push_back({"ending count " + std::to_string(n), patched(at.endingCountAt, i32(n))});
    // For each list, a count far larger than the objects that follow.
    for (int i = 0; i < kFrameObjListCount; ++i)
        for (int32_t n : {0x01000000, 0x7FFFFFFF})
            cases.push_back({std::string(frameObjListName(FrameObjList(i))) + " count " + std::to_string(n),
                             patched(at.countAt[size_t(i)], i32(n))});
    // Inside the first balloon: its path length and its line count.
    const std::vector<uint8_t> b0 = saved(*good.objects.balloons()[0]);
    const auto& firstBalloon = static_cast<const BalloonFrameObj&>(*good.objects.balloons()[0]);
    for (int32_t n : {-1, 0x7FFFFFFF, 0x00FFFFFF})
        cases.push_back({"balloon path length " + std::to_string(n), patched(at.firstBalloonAt + 40, i32(n))});
    // The line strings end the balloon's bytes, as in the hand-built old record, so going back
    // over each saved line and then 4 bytes for the count gives the offset of the line count.
    size_t linesAt = b0.size();
    for (const std::string& l : firstBalloon.lines) {
        MemoryStream ls;
        WriteStreamString(ls, l);
        linesAt -= ls.data().size();
    }
    linesAt -= 4;
    for (int32_t n : {3, 0x00FFFFFF, 0x7FFFFFFF})
        cases.push_back({"balloon line count " + std::to_string(n), patched(at.firstBalloonAt + linesAt, i32(n))});

    // Each case loads into a cut that already holds an ending, a source path, a 1 × 1 picture and
    // a text. The load must throw StreamError and leave the cut saving to the same bytes as
    // before, so a failed read changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutInfo cut;
        auto e = std::make_unique<EndingObj>();
        e->title = "kept";
        cut.AddEnding(std::move(e));
        cut.sourceFile = "kept.avi";
        cut.picture = Bitmap32(1, 1, color32(1, 2, 3));
        cut.objects.AddText(text("kept", {1, 1, 50, 50}, 7));
        const std::vector<uint8_t> kept = saved(cut);
        MemoryStream s(c.data);
        EXPECT_THROW(cut.LoadFromStream(s, kFormatVersion1010), StreamError);
        EXPECT_EQ(saved(cut), kept);
    }
}
