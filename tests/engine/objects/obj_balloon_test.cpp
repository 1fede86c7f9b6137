/*
 * Checks the balloon object: its defaults, how its text splits into lines and joins back, how the
 * content picture's text rectangle scales into the frame, how letters are sized to that area, and
 * its stream record. Records are either built by hand with Bytes or taken from saved. A damaged
 * record must throw StreamError and leave the object as it was. Prepare reads the picture and the
 * source text rectangle from a content file that BalloonFolder writes to disk. Drawing, TextArea
 * and UpdateTextArea all depend on that picture, so every drawing test calls Prepare first.
 */
#include "engine/objects/obj_balloon.h"

#include "engine/objects/frame_obj.h"
#include "platform/stream.h"
#include "tests/engine/balloon_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zib;
using namespace zib::balloontest;

namespace {

const Color32 kBlack = color32(0, 0, 0);

// Writes the object into a fresh stream and returns the bytes, so a test can compare whole records
// before and after an operation.
std::vector<uint8_t> saved(const FrameObj& o)
{
    MemoryStream s;
    o.SaveToStream(s);
    return s.data();
}

// Little-endian bytes written field by field, for records made by hand.
struct Bytes {
    std::vector<uint8_t> v;
    // The cast to uint32_t makes a negative value shift as plain bits: -1 gives four 0xFF bytes,
    // lowest byte first.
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
    Bytes& u8(uint8_t x)
    {
        v.push_back(x);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    // A string is a 32-bit byte count followed by the bytes, with no terminator: "AB" becomes 02
    // 00 00 00 41 42.
    Bytes& str(const std::vector<uint8_t>& ansi)
    {
        i32(int32_t(ansi.size()));
        return raw(ansi);
    }
    Bytes& str(const std::string& ascii) { return str(std::vector<uint8_t>(ascii.begin(), ascii.end())); }
    // Edges are written in the order left, top, right, bottom, each as a 32-bit value.
    Bytes& rect(int32_t l, int32_t t, int32_t r, int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
};

const std::vector<uint8_t> kGulimAnsi = {0xB1, 0xBC, 0xB8, 0xB2};  // "굴림" in code page 949

// A 92-byte font record whose tail is not zero, as no editor writes it: it
// must come back exactly all the same.
std::vector<uint8_t> oddFontRecord()
{
    std::vector<uint8_t> r(92);
    // Each byte is i * 7 + 3 cut to eight bits (3, 10, 17, ...). None of the 92 positions comes
    // out zero, so any byte that is reset or dropped shows up.
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = uint8_t(i * 7 + 3);
    return r;
}

}  // namespace

TEST(BalloonObj, NewBalloonDefaults)
{
    BalloonFrameObj b;
    EXPECT_TRUE(b.contentPath.empty());
    EXPECT_TRUE(b.picture.empty());
    EXPECT_EQ(b.rect, IntRect{});
    EXPECT_EQ(b.textRect, IntRect{});
    EXPECT_EQ(b.sourceTextRect, IntRect{});
    EXPECT_EQ(b.referenceRect, IntRect{});
    // The hand-made record in RecordLayout carries the same -1 in this field.
    EXPECT_EQ(b.reserved, -1);
    EXPECT_EQ(b.fontName, "굴림");
    EXPECT_EQ(b.size, 9);
    EXPECT_EQ(b.colour, 0u);
    EXPECT_FALSE(b.bold);
    EXPECT_FALSE(b.italic);
    EXPECT_TRUE(b.lines.empty());
    // The stock system font, then 32 zero bytes.
    const LogFontA lf = balloonFontRecordLogFont(b.fontRecord);
    EXPECT_EQ(lf, stockSystemLogFont());
    EXPECT_EQ(lf.faceUtf8(), "System");
    EXPECT_EQ(lf.weight, 700);
    // Streaming i into the failure names the index of the offending byte.
    for (int i = LogFontA::kSize; i < kBalloonFontRecordSize; ++i)
        EXPECT_EQ(b.fontRecord[size_t(i)], 0) << i;
}

// SetText splits at either CRLF or a lone LF and drops a break at the very end. GetText ends every
// line with CRLF, so "A\r\nB" comes back as "A\r\nB\r\n", and no lines give an empty string.
TEST(BalloonObj, SetTextSplitsAndGetTextEndsEveryLine)
{
    BalloonFrameObj b;
    b.SetText("A\r\nB");
    EXPECT_EQ(b.lines, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b.GetText(), "A\r\nB\r\n");
    b.SetText("말풍선\n둘째\r\n");
    EXPECT_EQ(b.lines, (std::vector<std::string>{"말풍선", "둘째"}));
    b.SetText("");
    EXPECT_TRUE(b.lines.empty());
    EXPECT_EQ(b.GetText(), "");
}

// mapBalloonTextArea scales the source rectangle by box width over picture width and by box height
// over picture height, truncating each edge on its own. It then shifts the result by the box's
// top-left corner to get area, and reference is the box itself.
TEST(BalloonObj, TextAreaMapsFromPictureToFramePixels)
{
    struct Case {
        const char* name;
        IntRect box;
        int pw, ph;
        IntRect source;
        bool mapped;
        IntRect textRect;  // relative to the box
        IntRect area;      // in the box's coordinates
    };
    // For "moved and halved", a 100 by 50 box over a 200 by 100 picture halves {20,10,180,70} to
    // {10,5,90,35`}`, and adding the corner (100,50) gives {110,55,190,85}. For "negative", a
    // width of 150 over 100 turns -5 into -7.5, which truncates to -7. A zero picture side and the
    // two 32-bit-extreme rectangles must be refused.
    const Case cases[] = {
        {"doubled", {0, 0, 400, 200}, 200, 100, {20, 10, 180, 70}, true, {40, 20, 360, 140}, {40, 20, 360, 140}},
        {"moved and halved", {100, 50, 200, 100}, 200, 100, {20, 10, 180, 70}, true, {10, 5, 90, 35}, {110, 55, 190, 85}},
        // 100 / 300 = 0.333..: every value is truncated on its own.
        {"thirds", {0, 0, 100, 100}, 300, 200, {10, 11, 101, 51}, true, {3, 5, 33, 25}, {3, 5, 33, 25}},
        {"negative truncates toward zero", {10, 10, 160, 110}, 100, 100, {-5, -3, 20, 20}, true, {-7, -3, 30, 20}, {3, 7, 40, 30}},
        {"same size", {7, 9, 207, 109}, 200, 100, {20, 10, 180, 70}, true, {20, 10, 180, 70}, {27, 19, 187, 79}},
        {"no picture width", {0, 0, 400, 200}, 0, 100, {20, 10, 180, 70}, false, {}, {}},
        {"no picture height", {0, 0, 400, 200}, 200, 0, {20, 10, 180, 70}, false, {}, {}},
        {"damaged box", {0, 0, 0x7FFFFFFF, 200}, 200, 100, {20, 10, 180, 70}, false, {}, {}},
        {"damaged source", {0, 0, 400, 200}, 1, 1, {0, 0, 0x7FFFFFFF, 10}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonTextArea a;
        // The return value is checked first, and the outputs are compared only when a mapping was
        // made.
        ASSERT_EQ(mapBalloonTextArea(c.box, c.pw, c.ph, c.source, a), c.mapped);
        if (!c.mapped)
            continue;
        EXPECT_EQ(a.textRect, c.textRect);
        EXPECT_EQ(a.area, c.area);
        EXPECT_EQ(a.reference, c.box);
    }
}

// BalloonLetterFont makes letters w / L wide and h / line-count high, using one line when there
// are none, and adds nothing else to L. L starts at 1. Whenever a line's byte count exceeds the
// current L, L becomes that count plus 1 for bold and 1 for italic.
TEST(BalloonObj, LettersFillTheAreaWithoutTheTextBoxAllowance)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool bold, italic;
        int w, h;
        int width, height;  // lfWidth, lfHeight
    };
    // "AB and ABCD" in 320 by 120 gives L = 4, so 80 by 60. Bold and italic ABCD gives L = 6, and
    // 320 / 6 truncates to 53. In "tiny area", 5 / 7 is 0, so the width may come out zero.
    const Case cases[] = {
        {"AB and ABCD", {"AB", "ABCD"}, false, false, 320, 120, 80, 60},
        {"all empty", {"", "", ""}, false, false, 320, 120, 320, 40},
        {"one letter each", {"A", "B"}, false, false, 320, 120, 320, 60},
        {"bold and italic, four bytes", {"ABCD"}, true, true, 320, 120, 53, 120},
        {"only the raising line adds", {"ABCD", "A"}, true, false, 100, 100, 20, 50},
        {"Korean counts two bytes", {"굴림"}, false, false, 100, 50, 25, 50},
        {"no lines", {}, false, false, 90, 33, 90, 33},
        {"tiny area", {"ABCDEFG"}, false, false, 5, 5, 0, 5},
    };
    // charSet and escapement are set to unusual values so the test can show they pass through from
    // the base font unchanged, while face, weight and italic are replaced.
    LogFontA base = stockSystemLogFont();
    base.charSet = 129;
    base.escapement = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogFontA lf = BalloonLetterFont(base, c.lines, c.bold, c.italic, "돋움", c.w, c.h);
        EXPECT_EQ(lf.width, c.width);
        EXPECT_EQ(lf.height, c.height);
        EXPECT_EQ(lf.weight, c.bold ? 700 : 400);
        EXPECT_EQ(lf.italic, c.italic ? 1 : 0);
        EXPECT_EQ(lf.faceUtf8(), "돋움");
        EXPECT_EQ(lf.charSet, 129);
        EXPECT_EQ(lf.escapement, 11);
    }
}

TEST(BalloonObj, ObjectAsksForAnAntialiasedFontAndKeepsTheStoredRecord)
{
    BalloonFrameObj b;
    b.lines = {"AB", "ABCD"};
    b.fontName = "바탕";
    b.bold = true;
    const BalloonFontRecord before = b.fontRecord;
    // LetterFont sizes letters from the object's own lines, bold flag and font name over the given
    // 320 by 120 area, giving 320 / 5 = 64 and 120 / 2 = 60. It sets quality to 4 and must leave
    // fontRecord byte for byte as it was.
    const LogFontA lf = b.LetterFont({40, 20, 360, 140});
    EXPECT_EQ(lf.width, 64);  // L = 4 + 1 for bold
    EXPECT_EQ(lf.height, 60);
    EXPECT_EQ(lf.quality, 4);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.faceUtf8(), "바탕");
    EXPECT_EQ(lf.charSet, stockSystemLogFont().charSet);
    EXPECT_EQ(b.fontRecord, before);
}

TEST(BalloonObj, RecordLayoutFromTheTable)
{
    const std::vector<uint8_t> font = oddFontRecord();
    // The record is built by hand in table order: the 40-byte common part, content path,
    // rectangle, 92-byte font record, then the text, source and reference rectangles. After those
    // come reserved, the ANSI font name, size, colour, the bold and italic bytes, the line count
    // and the lines.
    Bytes r;
    r.i64(10'000'000).i64(50'000'000).i64(3).i64(4).i32(0).i32(0);  // common part
    r.str("/content/BALLOON_01.ztxt");
    r.rect(10, 20, 410, 220);
    r.raw(font);
    r.rect(40, 20, 360, 140);
    r.rect(20, 10, 180, 70);
    r.rect(10, 20, 410, 220);
    r.i32(-1);
    r.str(kGulimAnsi);
    r.i32(12);
    r.i32(0x00FF8040);
    r.u8(1).u8(0);
    r.i32(2).str("AB").str(kGulimAnsi);
    r.i32(0x7EADBEEF);  // the next record of the stream

    MemoryStream s(r.v);
    BalloonFrameObj b;
    b.LoadFromStream(s, kFormatVersion1000);
    // Reading the marker right after the load proves the reader stopped exactly at the end of the
    // record.
    EXPECT_EQ(s.readI32(), 0x7EADBEEF);
    EXPECT_EQ(b.start, 10'000'000);
    EXPECT_EQ(b.duration, 50'000'000);
    EXPECT_EQ(b.appearLength, 3);
    EXPECT_EQ(b.disappearLength, 4);
    EXPECT_EQ(b.contentPath, "/content/BALLOON_01.ztxt");
    EXPECT_EQ(b.rect, (IntRect{10, 20, 410, 220}));
    EXPECT_TRUE(std::equal(font.begin(), font.end(), b.fontRecord.begin()));
    EXPECT_EQ(b.textRect, (IntRect{40, 20, 360, 140}));
    EXPECT_EQ(b.sourceTextRect, (IntRect{20, 10, 180, 70}));
    EXPECT_EQ(b.referenceRect, (IntRect{10, 20, 410, 220}));
    EXPECT_EQ(b.reserved, -1);
    EXPECT_EQ(b.fontName, "굴림");
    EXPECT_EQ(b.size, 12);
    EXPECT_EQ(b.colour, 0x00FF8040u);
    EXPECT_TRUE(b.bold);
    EXPECT_FALSE(b.italic);
    // ANSI bytes in the record come back as UTF-8 strings, which is why kGulimAnsi compares equal
    // to the UTF-8 literal.
    EXPECT_EQ(b.lines, (std::vector<std::string>{"AB", "굴림"}));

    // The same record in the later format version, and written back exactly.
    MemoryStream s2(r.v);
    BalloonFrameObj b2;
    b2.LoadFromStream(s2, kFormatVersion1010);
    std::vector<uint8_t> expected = r.v;
    // Dropping the 4-byte marker leaves the record alone.
    expected.resize(expected.size() - 4);
    // Records read under versions 1000 and 1010 both save to identical bytes, so the unusual tail
    // of the font record survives.
    EXPECT_EQ(saved(b), expected);
    EXPECT_EQ(saved(b2), expected);
    // Beyond the fixed part come 24 path bytes and 4 font-name bytes, then each line with its
    // 4-byte length: 2 + 4 for "AB" and 4 + 4 for the second line.
    EXPECT_EQ(int64_t(expected.size()), BalloonFrameObj::kMinRecordSize + 24 + 4 + 6 + 8);
}

// Every way the record can go wrong must throw StreamError before anything is stored, so fontName
// and lines keep their markers and contentPath stays empty.
TEST(BalloonObj, DamagedRecordFailsWholeAndKeepsTheObject)
{
    BalloonFrameObj good;
    good.contentPath = "a.ztxt";
    good.lines = {"one", "two"};
    good.rect = {1, 2, 3, 4};
    const std::vector<uint8_t> bytes = saved(good);

    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // Every prefix shorter than the full record, starting from zero bytes, becomes a case.
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))});
    // The record ends with the line count followed by "one" and "two", each a 4-byte length plus 3
    // bytes, so the count sits 4 + 7 + 7 bytes before the end.
    const size_t lineCountAt = bytes.size() - (4 + 7 + 7);
    // Counts of 3 or more ask for lines the record does not hold.
    for (int32_t count : {3, 1000, 0x7FFFFFFF}) {
        std::vector<uint8_t> d = bytes;
        std::memcpy(d.data() + lineCountAt, &count, 4);
        cases.push_back({"line count " + std::to_string(count), d});
    }
    // The content path's length field starts at kHeaderSize. Here -1 must throw, unlike a negative
    // line count below, and 1000 or more asks for more bytes than follow.
    for (int32_t len : {-1, 0x7FFFFFFF, 1000}) {
        std::vector<uint8_t> d = bytes;
        std::memcpy(d.data() + FrameObj::kHeaderSize, &len, 4);
        cases.push_back({"path length " + std::to_string(len), d});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BalloonFrameObj b;
        b.fontName = "kept";
        b.lines = {"kept"};
        MemoryStream s(c.data);
        EXPECT_THROW(b.LoadFromStream(s, kFormatVersion1010), StreamError);
        EXPECT_EQ(b.fontName, "kept");
        EXPECT_EQ(b.lines, (std::vector<std::string>{"kept"}));
        EXPECT_TRUE(b.contentPath.empty());
    }
    // A negative line count reads no lines.
    std::vector<uint8_t> d = bytes;
    const int32_t negative = -4;
    std::memcpy(d.data() + lineCountAt, &negative, 4);
    // The record is cut right after the count, so the load must read nothing more. remaining() of
    // zero shows the whole record was consumed.
    d.resize(lineCountAt + 4);
    MemoryStream s(d);
    BalloonFrameObj b;
    b.LoadFromStream(s, kFormatVersion1010);
    EXPECT_TRUE(b.lines.empty());
    EXPECT_EQ(s.remaining(), 0);
}

// Prepare loads the content file: a picture of the fixture's size, set to Blend with a transparent
// corner, and the file's text rectangle, which lands in both sourceTextRect and textRect here.
TEST(BalloonObj, PrepareGetsThePictureAndTextAreaFromTheContentFile)
{
    BalloonFolder dir;
    BalloonFrameObj b;
    b.contentPath = dir.balloon("말풍선 01.ztxt");
    b.Prepare();
    ASSERT_EQ(b.picture.width(), kPictureWidth);
    ASSERT_EQ(b.picture.height(), kPictureHeight);
    EXPECT_EQ(b.picture.drawMode(), DrawMode::Blend);
    EXPECT_EQ(b.picture.pixel(100, 50), kBody);
    EXPECT_EQ(alphaOf(b.picture.pixel(0, 0)), 0);
    EXPECT_EQ(b.sourceTextRect, (IntRect{20, 10, 180, 70}));
    EXPECT_EQ(b.textRect, (IntRect{20, 10, 180, 70}));

    // Prepare again with another file replaces the picture.
    contentwriter::TextRect other{1, 2, 3, 4};
    // A second Prepare with an 8 by 6 picture and rectangle {1,2,3,4} must replace both the
    // picture and sourceTextRect.
    b.contentPath = dir.write("small.ztxt", contentwriter::ztxt(other, contentwriter::encodePng(Bitmap32(8, 6, kBody))));
    b.Prepare();
    EXPECT_EQ(b.picture.width(), 8);
    EXPECT_EQ(b.sourceTextRect, (IntRect{1, 2, 3, 4}));
}

// The expected frame is the picture stretched over rect, then the lines drawn into the mapped area
// with LetterFont's font and the object's colour. DrawAt must match that two-step reference pixel
// for pixel.
TEST(BalloonObj, DrawsThePictureThenTheTextIntoTheMappedArea)
{
    BalloonFolder dir;
    BalloonFrameObj b;
    b.contentPath = dir.balloon();
    b.Prepare();
    b.lines = {"AB", "ABCD"};
    b.colour = 0x00FF0000;  // blue
    const Color32 blue = color32(0, 0, 255);

    struct Case {
        const char* name;
        IntRect rect;
        IntRect area;
    };
    // A 400 by 200 rectangle doubles the fixture's source rectangle {20,10,180,70}. A 200 by 100
    // rectangle keeps its size and shifts it by (100,200).
    const Case cases[] = {
        {"doubled", {0, 0, 400, 200}, {40, 20, 360, 140}},
        {"moved", {100, 200, 300, 300}, {120, 210, 280, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.rect = c.rect;
        // The record is saved before drawing so the end of the loop can show that drawing changed
        // nothing in it.
        const std::vector<uint8_t> record = saved(b);

        Bitmap32 frame(640, 480, kBlack);
        EXPECT_TRUE(b.DrawAt(frame, 0));

        // The picture alone, blended into the rectangle.
        Bitmap32 pictureOnly(640, 480, kBlack);
        pictureOnly.drawStretched(c.rect.toQRect(), b.picture);
        EXPECT_EQ(frame.pixel(c.rect.left + 1, c.rect.top + 1), kBlack);  // transparent corner
        EXPECT_EQ(frame.pixel(c.rect.left + 30, c.rect.top + 12), kBody);

        // Then the text, inside the area only, as the letters are sized.
        BalloonTextArea a;
        ASSERT_TRUE(b.TextArea(a));
        EXPECT_EQ(a.area, c.area);
        Bitmap32 expected = pictureOnly;
        drawBalloonLines(expected, c.area, b.lines, b.LetterFont(c.area), b.colour);
        EXPECT_EQ(frame, expected);
        // Every pixel the text changed must lie inside the area, and at least one must carry the
        // full colour rather than only blended edges.
        int inked = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (frame.pixel(x, y) == pictureOnly.pixel(x, y))
                    continue;
                EXPECT_TRUE(c.area.toQRect().contains(x, y)) << x << "," << y;
                inked += frame.pixel(x, y) == blue;
            }
        EXPECT_GT(inked, 0);

        // Drawing left the object as it was.
        EXPECT_EQ(saved(b), record);
    }
}

// When the mapped area is too small, or no line has a letter, drawing must give exactly the
// stretched picture with no text.
TEST(BalloonObj, SmallAreasAndEmptyLinesDrawOnlyThePicture)
{
    BalloonFolder dir;
    BalloonFrameObj b;
    b.contentPath = dir.balloon();
    b.Prepare();
    struct Case {
        const char* name;
        IntRect rect;
        std::vector<std::string> lines;
    };
    // In "area 4 high", a scale of 7 / 100 turns the source top 10 into 0 and the bottom 70 into
    // 4, so the area is 4 pixels high, like the 4-wide case.
    const Case cases[] = {
        // 160 x 60 picture pixels of text area: a 4-pixel-wide area at 1/40.
        {"area 4 wide", {0, 0, 5, 100}, {"AB"}},
        {"area 4 high", {0, 0, 400, 7}, {"AB"}},
        {"empty lines", {0, 0, 400, 200}, {"", ""}},
        {"no lines", {0, 0, 400, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.rect = c.rect;
        b.lines = c.lines;
        Bitmap32 frame(640, 480, kBlack);
        b.Draw(frame, 0);
        Bitmap32 pictureOnly(640, 480, kBlack);
        pictureOnly.drawStretched(c.rect.toQRect(), b.picture);
        EXPECT_EQ(frame, pictureOnly);
    }
}

// Without a readable content file the balloon has no picture and draws
// nothing; its text rectangle stays and becomes the source text rectangle,
// as every Prepare makes it.
TEST(BalloonObj, MissingOrDamagedContentKeepsTheTextRectAndDrawsNothing)
{
    // The folder holds a pipe, a directory, a 30-byte cut of a good file, a 16-byte file and a
    // file with scrambled picture bytes. Each of these must leave the picture empty.
    BalloonFolder dir;
    const std::string fifo = dir.path("pipe.ztxt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.path("folder.ztxt");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    contentwriter::Bytes cut = contentwriter::ztxt(kTextRect, contentwriter::encodePng(balloonPicture()));
    cut.resize(30);
    contentwriter::Bytes badPng = contentwriter::ztxt(kTextRect, contentwriter::encodePng(balloonPicture()));
    // Flipping every seventh byte from offset 24 onward keeps the file's length but breaks the
    // picture data.
    for (size_t i = 24; i < badPng.size(); i += 7)
        badPng[i] ^= 0x5A;

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"empty path", ""},
        {"missing file", dir.path("gone.ztxt")},
        {"folder", folder},
        {"pipe", fifo},
        {"device", "/dev/zero"},
        {"cut short", dir.write("cut.ztxt", cut)},
        {"rectangle only", dir.write("rect.ztxt", contentwriter::Bytes(16, 1))},
        {"damaged picture", dir.write("bad.ztxt", badPng)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonFrameObj b;
        b.contentPath = c.path;
        b.rect = {0, 0, 400, 200};
        b.textRect = {1, 2, 3, 4};
        b.sourceTextRect = {5, 6, 7, 8};
        b.referenceRect = {9, 10, 11, 12};
        b.lines = {"text"};
        // This stale picture must be dropped, not kept, when the new content cannot be read.
        b.picture = Bitmap32(3, 3, kBody);  // left from an earlier content file
        const std::vector<uint8_t> record = saved(b);
        // This is the expected record after Prepare: the object copied, with sourceTextRect taken
        // from textRect.
        BalloonFrameObj prepared;
        prepared.Assign(b);
        prepared.sourceTextRect = b.textRect;
        const std::vector<uint8_t> afterPrepare = saved(prepared);

        // The counts 0 and 1 place the single record where FrameObjs reads balloons. Loading also
        // prepares each balloon, so the result must match afterPrepare.
        FrameObjs objs;
        MemoryStream lists;
        lists.writeI32(0);
        lists.writeI32(1);
        lists.write(record.data(), record.size());
        lists.seek(0);
        objs.LoadFromStream(lists, kFormatVersion1000);  // reads and prepares
        ASSERT_EQ(objs.balloons().size(), 1u);
        auto* read = static_cast<BalloonFrameObj*>(objs.balloons()[0].get());
        EXPECT_TRUE(read->picture.empty());
        EXPECT_EQ(read->textRect, (IntRect{1, 2, 3, 4}));
        EXPECT_EQ(read->sourceTextRect, (IntRect{1, 2, 3, 4}));
        EXPECT_EQ(saved(*read), afterPrepare);

        // Calling Prepare directly must give the same result. Draw still returns true but leaves
        // the frame black, so without a picture no text is drawn either.
        b.Prepare();
        EXPECT_TRUE(b.picture.empty());
        EXPECT_EQ(saved(b), afterPrepare);
        Bitmap32 frame(640, 480, kBlack);
        EXPECT_TRUE(b.Draw(frame, 0));
        EXPECT_EQ(frame, Bitmap32(640, 480, kBlack));
    }
}

// A balloon written through FrameObjs and read back gets its picture again from contentPath, in
// Blend mode, and keeps its non-zero font record bytes.
TEST(BalloonObj, ReadBalloonGetsItsPictureBackAndKeepsTheFontRecord)
{
    BalloonFolder dir;
    BalloonFrameObj b;
    b.contentPath = dir.balloon();
    b.Prepare();
    b.rect = {10, 10, 410, 210};
    b.lines = {"말풍선"};
    const std::vector<uint8_t> font = oddFontRecord();
    std::copy(font.begin(), font.end(), b.fontRecord.begin());
    b.start = 5;
    b.duration = 100;

    // A zero count, one balloon record and two more zero counts frame the record for FrameObjs in
    // format 1010.
    MemoryStream s;
    s.writeI32(0);
    s.writeI32(1);
    b.SaveToStream(s);
    s.writeI32(0);
    s.writeI32(0);
    s.seek(0);
    FrameObjs objs;
    objs.LoadFromStream(s, kFormatVersion1010);
    ASSERT_EQ(objs.balloons().size(), 1u);
    auto* read = static_cast<BalloonFrameObj*>(objs.balloons()[0].get());
    EXPECT_EQ(read->picture, b.picture);
    EXPECT_EQ(read->picture.drawMode(), DrawMode::Blend);
    EXPECT_TRUE(std::equal(font.begin(), font.end(), read->fontRecord.begin()));

    // Drawing does not touch the stored record.
    Bitmap32 frame(640, 480, kBlack);
    Bitmap32 frame2(640, 480, kBlack);
    // Time 50 lies within start 5 plus duration 100, so both objects draw. The two frames must
    // match each other and must not be empty.
    read->DrawAt(frame, 50);
    b.DrawAt(frame2, 50);
    EXPECT_EQ(frame, frame2);
    EXPECT_NE(frame, Bitmap32(640, 480, kBlack));
    EXPECT_TRUE(std::equal(font.begin(), font.end(), read->fontRecord.begin()));
    EXPECT_EQ(saved(*read), saved(b));
}

// UpdateTextArea maps with the current rect and picture and stores the result. Here the 400 by 200
// rect doubles the source into textRect, relative to rect, and rect itself becomes referenceRect.
TEST(BalloonObj, UpdateTextAreaStoresTheMappingForTheDialog)
{
    BalloonFolder dir;
    BalloonFrameObj b;
    EXPECT_FALSE(b.UpdateTextArea());  // no picture, no mapping
    b.contentPath = dir.balloon();
    b.Prepare();
    b.rect = {100, 50, 500, 250};
    ASSERT_TRUE(b.UpdateTextArea());
    EXPECT_EQ(b.textRect, (IntRect{40, 20, 360, 140}));
    EXPECT_EQ(b.referenceRect, (IntRect{100, 50, 500, 250}));
    EXPECT_EQ(b.sourceTextRect, (IntRect{20, 10, 180, 70}));
}

// FrameObjs::Assign copies each balloon: the record bytes, including a colour with its top byte
// set, and the picture with its Blend mode.
TEST(BalloonObj, CopyOfACutKeepsItsBalloons)
{
    BalloonFolder dir;
    FrameObjs src;
    auto b = std::make_unique<BalloonFrameObj>();
    b->contentPath = dir.balloon();
    b->Prepare();
    b->lines = {"x"};
    b->rect = {1, 2, 300, 400};
    b->start = 77;
    b->colour = 0xFF000005;
    src.AddBalloon(std::move(b));
    FrameObjs copy;
    copy.Assign(src);
    ASSERT_EQ(copy.balloons().size(), 1u);
    const auto* c = static_cast<const BalloonFrameObj*>(copy.balloons()[0].get());
    const auto* o = static_cast<const BalloonFrameObj*>(src.balloons()[0].get());
    EXPECT_EQ(saved(*c), saved(*o));
    EXPECT_EQ(c->picture, o->picture);
    EXPECT_EQ(c->picture.drawMode(), DrawMode::Blend);
}
