/*
 * Tests ending and cut records as written to and read from memory streams: round trips that must
 * reproduce the same bytes, the exact byte layout of fields, the older 1000 format without
 * rotation or flips and with only two object lists, and deep copies through Assign. fillCut builds
 * a cut with every field set away from its default. cutFieldBoundaries lists where each of that
 * cut's fields starts, so truncation cases can cut exactly at field edges. The damage tests
 * require a failed read to throw StreamError and leave the target exactly as it was.
 */
#include "engine/cut_info.h"
#include "engine/objects/obj_bmp.h"
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"
#include "tests/engine/saved_bytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace zib;
using zib::test::saved;

namespace {

Font makeFont(const std::string& name, int32_t height, uint32_t style, uint32_t color)
{
    Font f;
    f.name = name;
    f.height = height;
    f.style = style;
    f.color = color;
    return f;
}

// Title and content fonts differ in every field, so a swapped or half-copied font shows up.
EndingObjPtr makeEnding(const std::string& title, const std::string& content)
{
    auto e = std::make_unique<EndingObj>();
    e->title = title;
    e->content = content;
    e->titleFont = makeFont("Arial", -20, fsBold, 0x0000FF);
    e->contentFont = makeFont("굴림", 12, fsItalic | fsUnderline, 0x123456);
    return e;
}


// Every field is set away from its default. The cut has two endings, the second with empty
// content, and one picture object.
void fillCut(CutInfo& c)
{
    c.kind = CutKind::Ending;
    c.transitionEffect = 13;
    c.transitionSeconds = 2;
    c.rotation = 3;
    c.flipHorizontal = true;
    c.flipVertical = false;
    // A 3 x 2 picture with a different colour in each pixel, so a row or column order error is
    // caught.
    c.picture = Bitmap32(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            c.picture.setPixel(x, y, color32(x * 40, y * 90, 200, 255));
    c.start = 0;
    c.end = 50'000'000;
    c.sourceFile = "/home/user/영상/clip one.avi";
    c.checked = true;
    c.AddEnding(makeEnding("감독", "홍길동\r\n김철수"));
    c.AddEnding(makeEnding("Music", ""));
    auto p = std::make_unique<BmpFrameObj>();
    p->picture = Bitmap32(2, 2, color32(1, 2, 3, 4));
    p->rect = {10, 20, 30, 40};
    p->start = 7;
    p->duration = 8;
    c.objects.AddObject(FrameObjList::Picture, std::move(p));
}

// The byte offsets at which each field of a cut record made by fillCut begins.
std::vector<std::pair<std::string, size_t>> cutFieldBoundaries(const CutInfo& c)
{
    std::vector<std::pair<std::string, size_t>> b;
    size_t at = 0;
    // Records the current offset under the name, then advances by the field's size.
    const auto add = [&](const std::string& name, size_t size) {
        b.push_back({name, at});
        at += size;
    };
    // The picture's size is found by writing it. Its first 54 bytes are the 14-byte file header
    // and the 40-byte info header.
    MemoryStream pic;
    writeBitmapStream(pic, c.picture);
    add("kind", 4);
    add("transition effect", 4);
    add("transition seconds", 4);
    add("picture header", 14);
    add("picture info header", 40);
    add("picture pixels", pic.data().size() - 54);
    add("start", 8);
    add("end", 8);
    // A written string is a 4-byte length followed by its bytes, so the byte part is the written
    // size minus 4.
    MemoryStream src;
    WriteStreamString(src, c.sourceFile);
    add("source file length", 4);
    add("source file bytes", src.data().size() - 4);
    add("checked", 1);
    add("ending count", 4);
    for (size_t i = 0; i < c.endings.size(); ++i) {
        const std::string n = "ending " + std::to_string(i);
        MemoryStream title, content;
        WriteStreamString(title, c.endings[i]->title);
        WriteStreamString(content, c.endings[i]->content);
        add(n + " title length", 4);
        add(n + " title bytes", title.data().size() - 4);
        add(n + " content length", 4);
        add(n + " content bytes", content.data().size() - 4);
        // Each font takes a fixed 66 bytes.
        add(n + " title font", 66);
        add(n + " content font", 66);
    }
    add("rotation", 4);
    add("horizontal flip", 1);
    add("vertical flip", 1);
    add("text count", 4);
    add("balloon count", 4);
    add("picture count", 4);
    // Each picture object is 40 bytes of fields, then a 16-byte rectangle, then its picture; the
    // picture's size is what remains of the saved object.
    for (size_t i = 0; i < c.objects.pictures().size(); ++i) {
        const std::vector<uint8_t> o = saved(*c.objects.pictures()[i]);
        add("picture object " + std::to_string(i), 40);
        add("picture object rectangle", 16);
        add("picture object picture", o.size() - 56);
    }
    // The fourth object count follows the text, balloon and picture lists.
    add("filter count", 4);
    // The last byte's offset, so a prefix missing only the final byte is tested too.
    b.push_back({"last byte", at - 1});
    return b;
}

}  // namespace

// ---- ending records ---------------------------------------------------------

TEST(EndingObj, NewEntryHasEmptyTextsAndDefaultFonts)
{
    EndingObj e;
    EXPECT_TRUE(e.title.empty());
    EXPECT_TRUE(e.content.empty());
    EXPECT_EQ(e.titleFont, Font{});
    EXPECT_EQ(e.contentFont, Font{});
}

TEST(EndingObj, TwoLineContentKeepsItsLineBreakThroughARecord)
{
    const EndingObjPtr e = makeEnding("Cast", "first line\r\nsecond line");
    const std::vector<uint8_t> bytes = saved(*e);
    MemoryStream s(bytes);
    EndingObj r;
    r.LoadFromStream(s);
    // Nothing remains, so the reader consumes exactly one record.
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(r.title, "Cast");
    EXPECT_EQ(r.content, "first line\r\nsecond line");
    EXPECT_EQ(r.titleFont, e->titleFont);
    EXPECT_EQ(r.contentFont, e->contentFont);
    EXPECT_EQ(saved(r), bytes);
}

TEST(EndingObj, RecordLayout)
{
    EndingObj e;
    e.title = "abc";
    e.content = "굴림";
    const std::vector<uint8_t> bytes = saved(e);
    // The record is 4 + 3 for the title, 4 + 4 for the content, and two 66-byte fonts.
    ASSERT_EQ(bytes.size(), size_t(7 + 8 + 66 + 66));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7),
              (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(bytes[7], 4);  // two Korean syllables are four ANSI bytes
    // Bytes 15 to 81 are the title font: 7 + 8 = 15, and 15 + 66 = 81.
    MemoryStream font(std::vector<uint8_t>(bytes.begin() + 15, bytes.begin() + 81));
    Font f;
    // A name set beforehand must be overwritten by the read.
    f.name = "other";
    ReadStreamFont(font, f);
    EXPECT_EQ(f, e.titleFont);
}

TEST(EndingObj, AssignCopiesTextsAndFontsIndependently)
{
    const EndingObjPtr src = makeEnding("Title", "a\r\nb");
    EndingObj copy;
    copy.Assign(*src);
    EXPECT_EQ(copy.title, src->title);
    EXPECT_EQ(copy.content, src->content);
    EXPECT_EQ(copy.titleFont, src->titleFont);
    EXPECT_EQ(copy.contentFont, src->contentFont);
    // Changing the copy must leave the source as it was.
    copy.titleFont.color = 0x00FF00;
    copy.contentFont.name = "Courier";
    copy.title = "changed";
    EXPECT_EQ(src->titleFont.color, 0x0000FFu);
    EXPECT_EQ(src->contentFont.name, "굴림");
    EXPECT_EQ(src->title, "Title");
}

TEST(EndingObj, DamagedRecordFailsWholeAndKeepsTheEntry)
{
    const std::vector<uint8_t> bytes = saved(*makeEnding("T", "two\r\nlines"));
    // Offsets inside and at the edges of fields. Title "T" spans 0 to 5, the 10-byte content 5 to
    // 19, and the fonts 19 to 85 and 85 to 151.
    const size_t boundaries[] = {0, 2, 4, 5, 9, 13, 19, 20, 79, 85, 145, bytes.size() - 1};
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t n : boundaries)
        inputs.emplace_back(bytes.begin(), bytes.begin() + n);
    for (size_t n = 0; n < bytes.size(); ++n)
        inputs.emplace_back(bytes.begin(), bytes.begin() + n);
    // Damaged title lengths: negative, the int32 extremes, and 1000, more than the 200 bytes that
    // follow.
    for (int32_t n : {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1000}) {
        MemoryStream s;
        s.writeI32(n);
        s.writeBytes(std::vector<uint8_t>(200, 'x'));
        inputs.push_back(s.data());
    }
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.size());
        EndingObj e;
        // Preset values that a failed read must not touch.
        e.title = "kept";
        e.titleFont.height = 77;
        MemoryStream s(in);
        EXPECT_THROW(e.LoadFromStream(s), StreamError);
        EXPECT_EQ(e.title, "kept");
        EXPECT_TRUE(e.content.empty());
        EXPECT_EQ(e.titleFont.height, 77);
    }
}

// ---- cuts -------------------------------------------------------------------

TEST(CutInfo, NewCutDefaults)
{
    CutInfo c;
    EXPECT_EQ(c.kind, CutKind::Video);
    EXPECT_EQ(c.transitionEffect, 0);
    EXPECT_EQ(c.transitionSeconds, 3);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_FALSE(c.flipHorizontal);
    EXPECT_FALSE(c.flipVertical);
    EXPECT_TRUE(c.picture.empty());
    EXPECT_TRUE(c.endings.empty());
    EXPECT_EQ(c.start, 0);
    EXPECT_EQ(c.end, 0);
    EXPECT_TRUE(c.sourceFile.empty());
    EXPECT_FALSE(c.checked);
    EXPECT_TRUE(c.objects.empty());
}

TEST(CutInfo, EachKindKeepsItsFieldsThroughARecord)
{
    struct Case {
        CutKind kind;
        int32_t value;
        int64_t start, end;
        std::string source;
    };
    const Case cases[] = {
        {CutKind::Video, 0, 20'000'000, 80'000'000, "/media/clip.mp4"},
        {CutKind::Picture, 1, 0, 30'000'000, ""},
        {CutKind::Cover, 2, 0, 50'000'000, ""},
        {CutKind::Ending, 3, 0, 100'000'000, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        CutInfo c;
        c.kind = k.kind;
        c.picture = Bitmap32(4, 3, color32(5, 6, 7));
        c.start = k.start;
        c.end = k.end;
        c.sourceFile = k.source;
        c.checked = true;
        const std::vector<uint8_t> bytes = saved(c);
        // The kind is the first int32; Video through Ending are written as 0 to 3.
        MemoryStream kindField(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
        EXPECT_EQ(kindField.readI32(), k.value);

        MemoryStream s(bytes);
        CutInfo r;
        r.LoadFromStream(s, kCurrentFormatVersion);
        EXPECT_EQ(s.remaining(), 0);
        EXPECT_EQ(r.kind, k.kind);
        // The default of 3 seconds survives the round trip.
        EXPECT_EQ(r.transitionSeconds, 3);
        EXPECT_EQ(r.start, k.start);
        EXPECT_EQ(r.end, k.end);
        EXPECT_EQ(r.sourceFile, k.source);
        EXPECT_TRUE(r.checked);
        EXPECT_EQ(r.picture, c.picture);
        EXPECT_EQ(saved(r), bytes);
    }
}

TEST(CutInfo, RecordRoundTripsEveryFieldByteForByte)
{
    CutInfo c;
    fillCut(c);
    const std::vector<uint8_t> bytes = saved(c);

    MemoryStream s(bytes);
    CutInfo r;
    // The current writer's bytes also read in full as format 1010, rotation and flips included.
    r.LoadFromStream(s, kFormatVersion1010);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(r.kind, CutKind::Ending);
    EXPECT_EQ(r.transitionEffect, 13);
    EXPECT_EQ(r.transitionSeconds, 2);
    EXPECT_EQ(r.rotation, 3);
    EXPECT_TRUE(r.flipHorizontal);
    EXPECT_FALSE(r.flipVertical);
    EXPECT_EQ(r.picture, c.picture);
    EXPECT_EQ(r.end, 50'000'000);
    EXPECT_EQ(r.sourceFile, c.sourceFile);
    EXPECT_TRUE(r.checked);
    ASSERT_EQ(r.endings.size(), 2u);
    EXPECT_EQ(r.endings[0]->title, "감독");
    EXPECT_EQ(r.endings[0]->content, "홍길동\r\n김철수");
    EXPECT_EQ(r.endings[0]->contentFont, c.endings[0]->contentFont);
    EXPECT_EQ(r.endings[1]->title, "Music");
    ASSERT_EQ(r.objects.pictures().size(), 1u);
    const auto* p = dynamic_cast<const BmpFrameObj*>(r.objects.pictures()[0].get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rect, (IntRect{10, 20, 30, 40}));
    EXPECT_EQ(p->duration, 8);
    EXPECT_EQ(saved(r), bytes);
}

TEST(CutInfo, CutWithoutEndingsWritesCountZeroAndNothingMore)
{
    CutInfo c;
    c.picture = Bitmap32(1, 1, color32(1, 1, 1));
    const std::vector<uint8_t> bytes = saved(c);
    MemoryStream pic;
    writeBitmapStream(pic, c.picture);
    // kind, effect, seconds, picture, start, end, empty source, checked, count,
    // rotation, two flips, four object counts.
    const size_t countAt = 12 + pic.data().size() + 16 + 4 + 1;
    // Then the count, the 4-byte rotation and two flip bytes, and four 4-byte object counts.
    ASSERT_EQ(bytes.size(), countAt + 4 + 6 + 16);
    MemoryStream s(std::vector<uint8_t>(bytes.begin() + countAt, bytes.end()));
    EXPECT_EQ(s.readI32(), 0);
    EXPECT_EQ(s.readI32(), 0);  // rotation follows directly
}

TEST(CutInfo, OldFormatRecordHasNoRotationAndTwoObjectLists)
{
    CutInfo c;
    c.picture = Bitmap32(2, 2, color32(9, 9, 9));
    c.end = 40;
    MemoryStream s;
    s.writeI32(int32_t(CutKind::Picture));
    s.writeI32(5);
    s.writeI32(4);
    writeBitmapStream(s, c.picture);
    s.writeI64(0);
    s.writeI64(40);
    WriteStreamString(s, "");
    s.writeU8(1);
    s.writeI32(1);
    makeEnding("a", "b")->SaveToStream(s);
    s.writeI32(0);  // texts
    s.writeI32(0);  // balloons
    // A value after the record proves the old-format reader stops exactly at the record's end.
    s.writeI32(0x5EC04D);  // the next record of the file
    s.seek(0);

    CutInfo r;
    // Preset to the default, so the assert only shows that format 1000 reads no rotation.
    r.rotation = 0;
    r.LoadFromStream(s, kFormatVersion1000);
    EXPECT_EQ(r.kind, CutKind::Picture);
    EXPECT_EQ(r.transitionEffect, 5);
    EXPECT_EQ(r.transitionSeconds, 4);
    EXPECT_EQ(r.rotation, 0);
    EXPECT_FALSE(r.flipHorizontal);
    EXPECT_FALSE(r.flipVertical);
    EXPECT_TRUE(r.checked);
    ASSERT_EQ(r.endings.size(), 1u);
    EXPECT_EQ(r.endings[0]->content, "b");
    EXPECT_EQ(s.readI32(), 0x5EC04D);
}

TEST(CutInfo, EmptyPictureIsWrittenAsOneBlackPixel)
{
    CutInfo c;
    c.kind = CutKind::Picture;
    // With no picture set, the writer stores one black pixel, which reads back as a 1 x 1 picture.
    c.end = 10;
    const std::vector<uint8_t> bytes = saved(c);
    MemoryStream s(bytes);
    CutInfo r;
    r.LoadFromStream(s, kCurrentFormatVersion);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(r.picture, Bitmap32(1, 1, color32(0, 0, 0)));
    EXPECT_EQ(r.end, 10);
    EXPECT_EQ(saved(r), bytes);
}

TEST(CutInfo, ReaderAcceptsAnEmptyPictureField)
{
    // Field by field: kind, effect, seconds, an empty bitmap, start, end, source "x", checked,
    // ending count, rotation, flips 0 and 1, and four object counts.
    MemoryStream s;
    s.writeI32(0);
    s.writeI32(0);
    s.writeI32(3);
    writeBitmapStream(s, Bitmap32());
    s.writeI64(1);
    s.writeI64(2);
    WriteStreamString(s, "x");
    s.writeU8(0);
    s.writeI32(0);
    s.writeI32(0);
    s.writeU8(0);
    s.writeU8(1);
    for (int i = 0; i < 4; ++i)
        s.writeI32(0);
    s.seek(0);
    CutInfo r;
    r.LoadFromStream(s, kCurrentFormatVersion);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_TRUE(r.picture.empty());
    EXPECT_TRUE(r.flipVertical);
    EXPECT_EQ(r.sourceFile, "x");
}

TEST(CutInfo, ReadingAppendsEndingsAndObjects)
{
    CutInfo src;
    fillCut(src);
    const std::vector<uint8_t> bytes = saved(src);
    CutInfo c;
    // Reading adds to existing endings rather than replacing them.
    c.AddEnding(makeEnding("first", ""));
    MemoryStream s(bytes);
    c.LoadFromStream(s, kCurrentFormatVersion);
    ASSERT_EQ(c.endings.size(), 3u);
    EXPECT_EQ(c.endings[0]->title, "first");
    EXPECT_EQ(c.endings[1]->title, "감독");
    c.ClearEndings();
    EXPECT_TRUE(c.endings.empty());
}

TEST(CutInfo, AssignMakesADeepCopy)
{
    CutInfo src;
    fillCut(src);
    const std::vector<uint8_t> before = saved(src);

    CutInfo copy;
    // An ending already present must be dropped by Assign, since the bytes must match the source.
    copy.AddEnding(makeEnding("stale", ""));
    copy.Assign(src);
    EXPECT_EQ(saved(copy), before);

    // Each change touches a separately owned part; the source's bytes must stay the same.
    copy.picture.setPixel(0, 0, 0);
    copy.endings[0]->title = "changed";
    copy.endings[0]->titleFont.height = 99;
    copy.endings.pop_back();
    static_cast<BmpFrameObj*>(copy.objects.pictures()[0].get())->picture.clear(0);
    copy.objects.pictures()[0]->start = 1234;
    copy.sourceFile = "other";
    copy.rotation = 1;
    EXPECT_EQ(saved(src), before);
    EXPECT_NE(saved(copy), before);
}

TEST(CutInfo, DamagedRecordFailsWholeAndKeepsTheCut)
{
    CutInfo good;
    fillCut(good);
    const std::vector<uint8_t> bytes = saved(good);

    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // A valid record cut at each field boundary, then at every byte.
    for (const auto& [name, at] : cutFieldBoundaries(good)) {
        ASSERT_LT(at, bytes.size()) << name;
        cases.push_back({"cut at " + name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + at)});
    }
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({"prefix " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)});

    // Damaged fields.
    const auto patchedI32 = [&](size_t at, int32_t v) {
        std::vector<uint8_t> d = bytes;
        for (int i = 0; i < 4; ++i)
            d[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        return d;
    };
    size_t endingCountAt = 0, sourceAt = 0, pictureCountAt = 0;
    for (const auto& [name, at] : cutFieldBoundaries(good)) {
        if (name == "ending count")
            endingCountAt = at;
        if (name == "source file length")
            sourceAt = at;
        if (name == "picture count")
            pictureCountAt = at;
    }
    // Kind 4 is past the four known kinds.
    cases.push_back({"unknown kind", patchedI32(0, 4)});
    cases.push_back({"negative kind", patchedI32(0, -1)});
    cases.push_back({"picture without BM", [&] {
                         std::vector<uint8_t> d = bytes;
                         // Byte 12 is the first byte of the picture header, where "BM" is
                         // expected.
                         d[12] = 'P';
                         return d;
                     }()});
    // Ending counts far larger than the data present.
    for (int32_t n : {1000, std::numeric_limits<int32_t>::max()})
        cases.push_back({"ending count " + std::to_string(n), patchedI32(endingCountAt, n)});
    // Source lengths that are negative or beyond the data.
    for (int32_t n : {-1, std::numeric_limits<int32_t>::max(), 1 << 20})
        cases.push_back({"source length " + std::to_string(n), patchedI32(sourceAt, n)});
    // Object counts above the one picture object actually present.
    for (int32_t n : {2, 0x7FFF, std::numeric_limits<int32_t>::max()})
        cases.push_back({"picture object count " + std::to_string(n), patchedI32(pictureCountAt, n)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutInfo cut;
        // The state a failed read must leave byte for byte unchanged.
        cut.AddEnding(makeEnding("kept", ""));
        cut.sourceFile = "kept.avi";
        cut.picture = Bitmap32(1, 1, color32(1, 2, 3));
        cut.transitionSeconds = 9;
        const std::vector<uint8_t> keptBytes = saved(cut);
        MemoryStream s(c.data);
        EXPECT_THROW(cut.LoadFromStream(s, kCurrentFormatVersion), StreamError);
        EXPECT_EQ(saved(cut), keptBytes);
    }
}

TEST(CutInfo, NegativeEndingCountReadsNoEntries)
{
    CutInfo c;
    c.picture = Bitmap32(1, 1);
    std::vector<uint8_t> bytes = saved(c);
    MemoryStream pic;
    writeBitmapStream(pic, c.picture);
    const size_t countAt = 12 + pic.data().size() + 16 + 4 + 1;
    // 0xFFFFFFFB in little-endian order is -5; a negative count reads no endings, and the rest of
    // the record still parses to the end.
    bytes[countAt] = 0xFB;
    bytes[countAt + 1] = 0xFF;
    bytes[countAt + 2] = 0xFF;
    bytes[countAt + 3] = 0xFF;
    MemoryStream s(bytes);
    CutInfo r;
    r.LoadFromStream(s, kCurrentFormatVersion);
    EXPECT_TRUE(r.endings.empty());
    EXPECT_EQ(s.remaining(), 0);
}
