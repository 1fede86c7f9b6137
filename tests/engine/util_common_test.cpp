/*
 * Tests the engine's shared helpers: the length-prefixed stream string and its round trip through
 * the code page, the 66-byte stream font record, fitting a picture into a rectangle, formatting
 * milliseconds as hours, minutes and seconds, splitting off tokens, and painting a progress gauge.
 * Each test writes to or reads from a MemoryStream or a Bitmap32 and checks exact bytes or pixels,
 * so a change of layout, rounding or colour shows as a mismatch. The stream tests also require a
 * failed read to throw StreamError and leave both its output and the stream position as they were.
 */
#include "engine/util_common.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace zib;

TEST(StreamString, WrittenBytes)
{
    // A stream string is a four-byte little-endian count followed by exactly that many text bytes,
    // with no terminator: "abc" gives the count 3, then three bytes.
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {0, 0, 0, 0}},
        {"abc", {3, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"굴림", {4, 0, 0, 0, 0xB1, 0xBC, 0xB8, 0xB2}},
        {"앞㉾뒤", {6, 0, 0, 0, 0xBE, 0xD5, 0xA2, 0xE8, 0xB5, 0xDA}},  // the postal mark is A2 E8
    };
    for (const auto& c : cases) {
        MemoryStream s;
        WriteStreamString(s, c.text);
        EXPECT_EQ(s.data(), c.bytes) << c.text;
        // Back to the count, so the read starts where the write began.
        s.seek(0);
        EXPECT_EQ(ReadStreamString(s), c.text);
        // Nothing left means the read took the count and exactly the counted bytes.
        EXPECT_EQ(s.remaining(), 0);
    }
}

// Every sequence of one or two bytes, between two letters in a stream
// string, is written back byte for byte.
TEST(StreamString, EveryOneAndTwoByteSequenceWritesBackAsRead)
{
    // Counts every field that does not write back as it was read; first keeps only the earliest
    // failing pair, because of the post-increment test.
    int lost = 0;
    std::string first;
    // The value -1 of b stands for no second byte, so single bytes are covered as well as pairs:
    // 256 × 257 fields in all.
    for (int a = 0; a < 256; ++a)
        for (int b = -1; b < 256; ++b) {
            std::vector<uint8_t> field = {0, 0, 0, 0, 'x', uint8_t(a)};
            if (b >= 0)
                field.push_back(uint8_t(b));
            field.push_back('y');
            // The count is the field's size less its four count bytes: 'x', a, b and 'y' give 4,
            // which fits in the lowest count byte.
            field[0] = uint8_t(field.size() - 4);
            MemoryStream in(field);
            const std::string text = ReadStreamString(in);
            MemoryStream out;
            WriteStreamString(out, text);
            if (out.data() != field && lost++ == 0)
                first = std::to_string(a) + " " + std::to_string(b);
        }
    EXPECT_EQ(lost, 0) << "the first: " << first;
}

// A pair the page leaves undefined reads as one character that shows as
// '?', the syllable after it whole, and the field writes back as it was.
TEST(StreamString, AnUndefinedPairBeforeASyllable)
{
    // The count 6 covers the six bytes after it; the expected shown text puts a '?' both for the
    // first pair and for the last.
    const std::vector<uint8_t> field = {6, 0, 0, 0, 0xC9, 0xA1, 0xB0, 0xA1, 0xFE, 0xFE};
    MemoryStream in(field);
    const std::string text = ReadStreamString(in);
    EXPECT_EQ(shownText(text), "?가?");
    MemoryStream out;
    WriteStreamString(out, text);
    EXPECT_EQ(out.data(), field);
}

TEST(StreamString, DamagedCountsAreErrorsOfTheWholeRead)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count cut short", {3, 0}},
        {"text cut short", {3, 0, 0, 0, 'a', 'b'}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"count above the cap", {0x01, 0x00, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        MemoryStream s(c.bytes);
        // Preset so the test can see whether a failed read wrote a partial result into the output.
        std::string out = "unchanged";
        EXPECT_THROW(ReadStreamString(s, out), StreamError) << c.what;
        EXPECT_EQ(out, "unchanged") << c.what;
        // A failed read leaves the stream at its start, so nothing after a damaged count is taken
        // as consumed.
        EXPECT_EQ(s.position(), 0) << c.what;
    }
}

// A field written after the string must be read from the right place, which needs the string read
// to stop exactly after its counted bytes.
TEST(StreamString, FollowingFieldStillReads)
{
    MemoryStream s;
    WriteStreamString(s, "가나다");
    s.writeI32(77);
    s.seek(0);
    EXPECT_EQ(ReadStreamString(s), "가나다");
    EXPECT_EQ(s.readI32(), 77);
}

TEST(StreamFont, BoldItalic)
{
    Font f;
    f.name = "굴림";
    f.height = -13;
    f.style = fsBold | fsItalic;
    f.color = 0x00336699;
    MemoryStream s;
    WriteStreamFont(s, f);
    // Offsets the tests rely on: weight at 16, italic 20, strike-out 22, character set 23, a
    // 32-byte face name from 28, colour at 60 and a two-byte style word at 64.
    ASSERT_EQ(s.size(), 66);
    const auto& b = s.data();
    EXPECT_EQ(b[16] | (b[17] << 8), 700);  // lfWeight
    EXPECT_EQ(b[20], 1);                   // lfItalic
    EXPECT_EQ(b[60] | (b[61] << 8) | (b[62] << 16) | (b[63] << 24), 0x00336699);
    // Bold and italic set the two lowest bits of the style word.
    EXPECT_EQ(b[64], 0x03);  // style word
    EXPECT_EQ(b[65], 0x00);
    s.seek(0);
    Font g;
    ReadStreamFont(s, g);
    EXPECT_EQ(s.position(), 66);
    EXPECT_TRUE(g.bold());
    EXPECT_TRUE(g.italic());
    EXPECT_FALSE(g.underline());
    EXPECT_EQ(g.name, "굴림");
    EXPECT_EQ(g.height, -13);
    EXPECT_EQ(g.color, 0x00336699u);
}

TEST(StreamFont, StrikeOutTravelsInTheRecordNotTheStyleWord)
{
    Font f;
    f.style = fsStrikeOut | fsUnderline;
    MemoryStream s;
    WriteStreamFont(s, f);
    EXPECT_EQ(s.data()[22], 1);     // lfStrikeOut
    EXPECT_EQ(s.data()[64], 0x04);  // underline only
    s.seek(0);
    Font g;
    ReadStreamFont(s, g);
    EXPECT_TRUE(g.strikeOut());
    EXPECT_TRUE(g.underline());
}

TEST(StreamFont, StyleWordIsNotApplied)
{
    Font f;  // plain
    MemoryStream s;
    WriteStreamFont(s, f);
    // The style word is overwritten after writing; the read takes the style from the record alone,
    // so the font stays plain.
    s.data()[64] = 0x07;  // claims bold italic underline
    s.seek(0);
    Font g;
    ReadStreamFont(s, g);
    EXPECT_EQ(g.style, 0u);
}

TEST(StreamFont, SystemColourIsWrittenAsRgb)
{
    Font f;
    // The write resolves this value, so the font read back holds a plain RGB value with a zero top
    // byte.
    f.color = 0xFF00000F;  // button face
    MemoryStream s;
    WriteStreamFont(s, f);
    s.seek(0);
    Font g;
    ReadStreamFont(s, g);
    EXPECT_EQ(g.color, 0x00F0F0F0u);
}

TEST(StreamFont, ShortRecordLeavesTheFontUnchanged)
{
    Font f;
    f.name = "Arial";
    f.style = fsBold;
    MemoryStream full;
    WriteStreamFont(full, f);
    // Each cut falls short of the 66 bytes, the last by a single byte; the target must come out
    // equal to its copy made before the read.
    for (size_t cut : {size_t(0), size_t(30), size_t(60), size_t(63), size_t(65)}) {
        MemoryStream s(std::vector<uint8_t>(full.data().begin(), full.data().begin() + long(cut)));
        Font g;
        g.name = "Keep";
        g.color = 0x112233;
        const Font before = g;
        EXPECT_THROW(ReadStreamFont(s, g), StreamError) << cut;
        EXPECT_EQ(g, before) << cut;
    }
}

TEST(StreamFont, LongFaceNameIsCutTo31Bytes)
{
    Font f;
    f.name = std::string(50, 'N');
    MemoryStream s;
    WriteStreamFont(s, f);
    // The name field starts at 28: 31 bytes of name, then a NUL at 28 + 31.
    EXPECT_EQ(s.data()[28 + 30], 'N');
    EXPECT_EQ(s.data()[28 + 31], 0);
    s.seek(0);
    Font g;
    ReadStreamFont(s, g);
    EXPECT_EQ(g.name, std::string(31, 'N'));
}

// A font read from a stream keeps its whole record and writes it back byte
// for byte until the program changes the font; then the weight follows bold.
TEST(StreamFont, RecordIsKeptUntilTheFontChanges)
{
    // The record is built by hand with values a fresh write would not produce (width, escapement,
    // quality, a byte after the name's NUL), so a byte-equal write-back shows the read record
    // itself was kept.
    std::vector<uint8_t> rec(66, 0);
    // Stores v little-endian over four bytes starting at at.
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            rec[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put32(0, -16);   // lfHeight
    put32(4, 7);     // lfWidth
    put32(8, 900);   // lfEscapement
    put32(12, 450);  // lfOrientation
    put32(16, 800);  // lfWeight: extra bold
    rec[20] = 1;     // italic
    rec[23] = 129;   // HANGUL_CHARSET
    rec[24] = 3;     // OUT_STROKE_PRECIS
    rec[25] = 2;     // CLIP_STROKE_PRECIS
    rec[26] = 4;     // ANTIALIASED_QUALITY
    rec[27] = 0x22;  // FF_SWISS | VARIABLE_PITCH
    const std::string face = "Arial";
    std::copy(face.begin(), face.end(), rec.begin() + 28);
    rec[28 + 10] = 0x5A;  // a byte after the name's NUL
    put32(60, 0x00123456);
    rec[64] = 0x03;  // bold, italic

    MemoryStream in(rec);
    Font f;
    ReadStreamFont(in, f);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.name, "Arial");
    EXPECT_EQ(f.toLogFont().weight, 800);
    EXPECT_EQ(f.toLogFont().quality, 4);

    // Unchanged (also as a copy, and after a colour change, which the
    // record does not hold): the same 60 bytes.
    for (bool recolour : {false, true}) {
        // Copying must carry the kept record; the colour lies at 60 and beyond, outside the
        // compared bytes.
        Font g = f;
        if (recolour)
            g.color = 0x00FF0000;
        MemoryStream out;
        WriteStreamFont(out, g);
        EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 60, out.data().begin())) << recolour;
    }

    // Changed: a fresh record whose weight follows bold.
    struct Change {
        const char* what;
        std::function<void(Font&)> apply;
        int32_t weight;
    } changes[] = {
        {"bold off", [](Font& x) { x.style &= ~uint32_t(fsBold); }, 400},
        {"taller", [](Font& x) { x.height = -20; }, 700},
        {"other face", [](Font& x) { x.name = "굴림"; }, 700},
    };
    // Any change drops the kept record: the weight becomes 400 without bold and 700 with it, so
    // the read 800 is lost, width and quality go back to 0, and the character set 129 stays.
    for (const Change& c : changes) {
        Font g = f;
        c.apply(g);
        MemoryStream out;
        WriteStreamFont(out, g);
        const auto& b = out.data();
        EXPECT_EQ(int32_t(b[16] | b[17] << 8), c.weight) << c.what;
        EXPECT_EQ(b[4], 0) << c.what;   // lfWidth
        EXPECT_EQ(b[26], 0) << c.what;  // lfQuality
        EXPECT_EQ(b[23], 129) << c.what;  // the character set is the font's
    }
}

// Arguments are the target's left, top, right and bottom, the picture's width and height, then
// centre and cover. For 200×100 into 100×100: fitting halves it to 100×50 with a margin of 25,
// giving {0,25,100,75}; covering keeps 200×100 with a margin of -50.
TEST(FitRect, Cases)
{
    struct Case {
        int32_t l, t, r, b, w, h;
        bool centre, cover;
        IntRect want;
    } cases[] = {
        {0, 0, 100, 100, 200, 100, true, false, {0, 25, 100, 75}},
        {0, 0, 100, 100, 200, 100, true, true, {-50, 0, 150, 100}},
        {0, 0, 100, 100, 200, 100, false, false, {0, 0, 100, 50}},
        {0, 0, 100, 100, 200, 100, false, true, {0, 0, 200, 100}},
        {0, 0, 2, 2, 3, 3, false, false, {0, 0, 2, 2}},
        {10, 20, 110, 70, 50, 50, true, false, {35, 20, 85, 70}},
        // Odd margins are halved toward zero, also when negative.
        {0, 0, 101, 100, 100, 100, true, false, {0, 0, 100, 100}},
        {0, 0, 100, 101, 100, 100, true, true, {0, 0, 101, 101}},
        // No picture size: an empty rectangle at the corner.
        {5, 6, 100, 100, 0, 100, true, false, {5, 6, 5, 6}},
        {5, 6, 100, 100, 100, 0, true, true, {5, 6, 5, 6}},
        {5, 6, 100, 100, -3, 10, false, false, {5, 6, 5, 6}},
    };
    for (const auto& c : cases) {
        const IntRect got = FitRect(c.l, c.t, c.r, c.b, c.w, c.h, c.centre, c.cover);
        EXPECT_EQ(got, c.want) << c.w << "x" << c.h << " into " << c.r << "x" << c.b
                               << " centre " << c.centre << " cover " << c.cover << " -> "
                               << got.left << "," << got.top << "," << got.right << ","
                               << got.bottom;
    }
}

// Covering 1×1 into a width of the int32 maximum scales by that maximum; the right edge must come
// out at the maximum rather than wrap.
TEST(FitRect, HugeScaleDoesNotOverflow)
{
    const IntRect r = FitRect(0, 0, std::numeric_limits<int32_t>::max(), 10, 1, 1, false, true);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, std::numeric_limits<int32_t>::max());
}

// Milliseconds are cut down to whole seconds, so 999 is zero; hours are neither wrapped at 24 nor
// held to two digits.
TEST(FormatHMS, Cases)
{
    struct Case {
        int32_t ms;
        const char* want;
    } cases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {1000, "00:00:01"},
        {3599999, "00:59:59"},
        {3600000, "01:00:00"},
        {100 * 3600000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatHMS(c.ms), c.want) << c.ms;
}

// The token "NULL", in any case, reads as empty, while "nulls" is kept; spaces are not trimmed,
// and text without the delimiter is taken whole, leaving the rest empty.
TEST(NextToken, Cases)
{
    struct Case {
        std::string text, token, rest;
    } cases[] = {
        {"abc/nndef/nn", "abc", "def/nn"},
        {"NULL/nnx", "", "x"},
        {"nUlL", "", ""},
        {"nulls/nnx", "nulls", "x"},
        {"tail", "tail", ""},
        {"", "", ""},
        {"/nnx", "", "x"},
        {" a /nn b ", " a ", " b "},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(NextToken(text, "/nn"), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(NextToken, EmptyDelimiterTakesTheWholeText)
{
    std::string text = "abc";
    EXPECT_EQ(NextToken(text, ""), "abc");
    EXPECT_EQ(text, "");
}

namespace {
// The four colours the gauge paints, as these tests expect them: background, frame, bar and the
// bar's middle line.
constexpr Color32 kBack = color32(0x5D, 0x63, 0x71);
constexpr Color32 kFrame = color32(0x46, 0x4A, 0x55);
constexpr Color32 kBar = color32(0xFF, 0x9D, 0x14);
constexpr Color32 kBarLine = color32(0xA3, 0x3A, 0x00);
}  // namespace

TEST(PaintGauge, NoTotalLeavesTheCanvas)
{
    for (int64_t total : {int64_t(0), int64_t(-5)}) {
        Bitmap32 canvas(50, 10, 0xFF010203);
        const Bitmap32 before = canvas;
        PaintGauge(canvas, QRect(0, 0, 50, 10), 3, total);
        EXPECT_EQ(canvas, before);
    }
}

// 50 of 100 over 200 pixels gives a 100-pixel bar; row 4, the middle of 9, is the bar's line;
// beyond the bar the top row is frame and the rest background.
TEST(PaintGauge, HalfBar)
{
    Bitmap32 canvas(200, 9, 0xFF000000);
    PaintGauge(canvas, QRect(0, 0, 200, 9), 50, 100);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 200; ++x) {
            Color32 want;
            if (x < 100)
                want = y == 4 ? kBarLine : kBar;
            else if (y == 0)
                want = kFrame;
            else
                want = kBack;
            ASSERT_EQ(canvas.pixel(x, y), want) << x << "," << y;
        }
}

TEST(PaintGauge, EmptyBarShowsTheFrameOnLeftAndTopOnly)
{
    Bitmap32 canvas(20, 6, 0);
    PaintGauge(canvas, QRect(0, 0, 20, 6), 0, 100);
    EXPECT_EQ(canvas.pixel(0, 5), kFrame);
    EXPECT_EQ(canvas.pixel(19, 0), kFrame);
    EXPECT_EQ(canvas.pixel(19, 5), kBack);
    EXPECT_EQ(canvas.pixel(10, 3), kBack);
}

// The gauge is 40 pixels wide from x = 10: positions at or above the total give the full 40, and
// negative or tiny fractions give 0, with no overflow at the int64 limits.
TEST(PaintGauge, ExtremeValuesAreClampedAndClipped)
{
    struct Case {
        int64_t position, total;
        int barWidth;
    } cases[] = {
        {100, 100, 40},
        {250, 100, 40},
        {std::numeric_limits<int64_t>::max(), 1, 40},
        {1, std::numeric_limits<int64_t>::max(), 0},
        {std::numeric_limits<int64_t>::min(), 7, 0},
        {-5, 100, 0},
    };
    for (const auto& c : cases) {
        Bitmap32 canvas(60, 5, 0xFF00FF00);
        PaintGauge(canvas, QRect(10, 0, 40, 5), c.position, c.total);
        EXPECT_EQ(canvas.pixel(9, 1), 0xFF00FF00u);   // left of the gauge untouched
        EXPECT_EQ(canvas.pixel(50, 1), 0xFF00FF00u);  // right of it too
        int bar = 0;
        // Counts the bar pixels running from the gauge's left edge along row 1.
        while (bar < 40 && canvas.pixel(10 + bar, 1) == kBar)
            ++bar;
        EXPECT_EQ(bar, c.barWidth) << c.position << "/" << c.total;
    }
}

TEST(PaintGauge, PartlyOutsideTheCanvasIsClipped)
{
    // The gauge's frame column and row lie at x = -5 and y = -1, and its middle line far below, so
    // none of them reaches the canvas.
    Bitmap32 canvas(10, 4, 0);
    PaintGauge(canvas, QRect(-5, -1, 100000, 100000), 1, 2);
    // The bar is 50000 pixels wide: everything visible is bar or its line.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.pixel(x, y), kBar);
}
