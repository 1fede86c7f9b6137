/*
 * Checks subtitle text objects: how the letter cell is sized from the lines and the box, how text
 * splits into lines, and the box each slide kind moves through. It also covers what drawing puts
 * in the frame, and the record's defaults, round trip and list loading. Sizing and SlideBox are
 * called directly, without drawing. The drawing tests scan whole frames with inkOf to find every
 * changed pixel.
 */
#include "engine/objects/obj_text.h"
#include "engine/text_box.h"
#include "platform/codepage.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

// ------------------------------------------------------------ letter sizing

TEST(TextBoxSizing, LetterCellAndFontRequest)
{
    // L starts at 1 and lines are scanned from the last. A line whose byte count exceeds L sets L
    // to that count plus 1 for bold and 1 for italic. The cell is boxW / (L + 4) wide and boxH /
    // line-count high, using one line when there are none. For two Latin lines, L = 5, so 90 / 9 =
    // 10 and 40 / 2 = 20.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool bold, italic;
        int boxW, boxH;
        int longest, cellW, cellH;
    };
    // Bold and italic ABCDE gives L = 7 and 110 / 11 = 10. The mixed line counts 2 + 2 + 1 + 3 = 8
    // bytes. A single bold italic "A" is not more than 1, so L stays 1. For "cell width
    // truncates", 99 / 6 gives 16.
    const Case cases[] = {
        {"two Latin lines", {"AB", "ABCDE"}, false, false, 90, 40, 5, 10, 20},
        {"one letter keeps L at 1", {"A"}, false, false, 100, 30, 1, 20, 30},
        {"bold and italic add two", {"ABCDE"}, true, true, 110, 20, 7, 10, 20},
        {"Korean syllables count two bytes", {"굴림"}, false, false, 80, 20, 4, 10, 20},
        {"mixed Korean and Latin", {"자막 Sub"}, false, false, 120, 25, 8, 10, 25},
        {"Korean and Latin lines, bold", {"가나다라", "ABC"}, true, false, 130, 90, 9, 10, 45},
        {"no lines: one line's height", {}, false, false, 50, 30, 1, 10, 30},
        {"a one-byte line never raises L", {"A"}, true, true, 50, 10, 1, 10, 10},
        // Lines are scanned from the last: the allowance comes with the line
        // that raised L, and a longer line above must beat L including it.
        {"scan from the last line", {"ABCDE", "ABCD"}, true, false, 90, 60, 5, 10, 30},
        {"longer line above wins", {"ABCDEF", "ABCD"}, true, false, 110, 60, 7, 10, 30},
        {"cell width truncates", {"AB"}, false, false, 99, 41, 2, 16, 41},
        {"three lines", {"A", "B", "C"}, false, false, 25, 40, 1, 5, 13},
    };
    // textBoxFont starts from the base font, so charSet and quality must come through while size,
    // weight, italic and face are set from the cell and the flags.
    LogFontA base;
    base.charSet = 129;  // what the view's font had: kept
    base.quality = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextCell cell = textCellFor(c.lines, c.bold, c.italic, c.boxW, c.boxH);
        EXPECT_EQ(cell.longest, c.longest);
        EXPECT_EQ(cell.width, c.cellW);
        EXPECT_EQ(cell.height, c.cellH);
        const LogFontA lf = textBoxFont(base, cell, c.bold, c.italic, "굴림");
        EXPECT_EQ(lf.height, c.cellH);
        EXPECT_EQ(lf.width, c.cellW);
        EXPECT_EQ(lf.weight, c.bold ? 700 : 400);
        EXPECT_EQ(lf.italic, c.italic ? 1 : 0);
        EXPECT_EQ(lf.faceUtf8(), "굴림");
        EXPECT_EQ(lf.charSet, 129);
        EXPECT_EQ(lf.quality, 4);
    }
}

// Breaks are CRLF, LF or a lone CR. A final break adds no empty line, but a blank line between two
// breaks stays, and joinTextLines ends every line with CRLF.
TEST(TextBoxSizing, LinesSplitAtTheirBreaks)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB\rC", {"A", "B", "C"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitTextLines(c.text), c.lines);
    }
    EXPECT_EQ(joinTextLines({"A", "B"}), "A\r\nB\r\n");
}

// ------------------------------------------------------------ slide effects

TEST(TextSlide, BoxesOfEveryKindAtStartMiddleAndEnd)
{
    // R is 200 by 40 in a 640 by 480 frame. Kinds 1 to 4 move between R and a box just off the
    // left, right, top or bottom edge. Appearing kinds 5 to 8 cross the whole frame, from the far
    // box on one edge to the far box on the opposite edge. Kind 1 appearing goes from left -200 to
    // 100, so halfway is -50. Kind 5 goes from -200 to 640, so halfway is 220.
    const IntRect R{100, 400, 300, 440};
    constexpr int64_t len = 5'000'000;
    struct Case {
        uint32_t kind;
        bool leaving;
        IntRect start, middle, end;
    };
    const Case cases[] = {
        // Appearing: from the far box to R (kinds 1-4) or across the frame (5-8).
        {1, false, {-200, 400, 0, 440}, {-50, 400, 150, 440}, R},
        {2, false, {640, 400, 840, 440}, {370, 400, 570, 440}, R},
        {3, false, {100, -40, 300, 0}, {100, 180, 300, 220}, R},
        {4, false, {100, 480, 300, 520}, {100, 440, 300, 480}, R},
        {5, false, {-200, 400, 0, 440}, {220, 400, 420, 440}, {640, 400, 840, 440}},
        {6, false, {640, 400, 840, 440}, {220, 400, 420, 440}, {-200, 400, 0, 440}},
        {7, false, {100, -40, 300, 0}, {100, 220, 300, 260}, {100, 480, 300, 520}},
        {8, false, {100, 480, 300, 520}, {100, 220, 300, 260}, {100, -40, 300, 0}},
        // Disappearing: from R to the far box; 5-8 leave like 1-4.
        {1, true, R, {-50, 400, 150, 440}, {-200, 400, 0, 440}},
        {2, true, R, {370, 400, 570, 440}, {640, 400, 840, 440}},
        {3, true, R, {100, 180, 300, 220}, {100, -40, 300, 0}},
        {4, true, R, {100, 440, 300, 480}, {100, 480, 300, 520}},
        {5, true, R, {-50, 400, 150, 440}, {-200, 400, 0, 440}},
        {6, true, R, {370, 400, 570, 440}, {640, 400, 840, 440}},
        {7, true, R, {100, 180, 300, 220}, {100, -40, 300, 0}},
        {8, true, R, {100, 440, 300, 480}, {100, 480, 300, 520}},
        // Other kinds stay where they are.
        {0, false, R, R, R},
        {9, true, R, R, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.leaving ? " leaving" : " appearing"));
        // Time 0, half the length and the full length give the start, middle and end boxes.
        EXPECT_EQ(TextFrameObj::SlideBox(R, c.kind, 0, len, c.leaving, 640, 480), c.start);
        EXPECT_EQ(TextFrameObj::SlideBox(R, c.kind, len / 2, len, c.leaving, 640, 480), c.middle);
        EXPECT_EQ(TextFrameObj::SlideBox(R, c.kind, len, len, c.leaving, 640, 480), c.end);
    }
}

// The offset is the full move times time / length, truncated toward zero.
TEST(TextSlide, ProductsAreTruncatedTowardZero)
{
    const IntRect R{100, 400, 300, 440};
    // Kind 1 appearing moves by +300: a quarter of the way is 75.
    EXPECT_EQ(TextFrameObj::SlideBox(R, 1, 1, 4, false, 640, 480), (IntRect{-125, 400, 75, 440}));
    // Kind 3 leaving moves by -440 x 0.3 = -132.00000x in single precision.
    EXPECT_EQ(TextFrameObj::SlideBox(R, 3, 3, 10, true, 640, 480).top, 400 - 132);
    // Kind 2 appearing: -540 x 0.1 = -54.000004 -> -54.
    EXPECT_EQ(TextFrameObj::SlideBox(R, 2, 1, 10, false, 640, 480).left, 640 - 54);
}

TEST(TextSlide, EffectWithoutLengthIsDrawnAtItsEnd)
{
    const IntRect R{100, 400, 300, 440};
    // No 0/0: a zero (or negative) length gives the end box.
    EXPECT_EQ(TextFrameObj::SlideBox(R, 4, 0, 0, false, 640, 480), R);
    EXPECT_EQ(TextFrameObj::SlideBox(R, 1, 0, 0, true, 640, 480), (IntRect{-200, 400, 0, 440}));
    EXPECT_EQ(TextFrameObj::SlideBox(R, 5, 0, -3, false, 640, 480), (IntRect{640, 400, 840, 440}));

    // And the object draws there.
    TextFrameObj obj;
    // DrawEffect with kind 4 and length 0 draws at R, so every inked pixel must lie inside R.
    obj.text = "X";
    obj.rect = R;
    obj.font.color = 0xFFFFFF;
    Bitmap32 frame(640, 480, color32(0, 0, 0));
    EXPECT_TRUE(obj.DrawEffect(frame, 4, 0, 0, false));
    bool inkInR = false;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (frame.pixel(x, y) != color32(0, 0, 0)) {
                EXPECT_TRUE(R.toQRect().contains(x, y)) << x << "," << y;
                inkInR = true;
            }
    EXPECT_TRUE(inkInR);
}

// ------------------------------------------------------------ drawing

// Pixels of frame that differ from bg, with the box they span.
struct Ink {
    int count = 0;
    QRect bounds;
    Color32 strongest = 0;
    int strongestLevel = -1;
};

// Counts the pixels unlike bg, grows bounds over them, and keeps the pixel highest in the chosen
// channel: 0 for red, 1 for green, any other value for blue. strongestLevel starts at -1 so the
// first such pixel is always taken.
Ink inkOf(const Bitmap32& frame, Color32 bg, int channel)
{
    Ink ink;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const Color32 p = frame.pixel(x, y);
            if (p == bg)
                continue;
            ++ink.count;
            ink.bounds |= QRect(x, y, 1, 1);
            const int level = channel == 0 ? redOf(p) : channel == 1 ? greenOf(p) : blueOf(p);
            if (level > ink.strongestLevel) {
                ink.strongestLevel = level;
                ink.strongest = p;
            }
        }
    return ink;
}

// There are two lines in a box from y 380 to 460, so the first line's ink starts above 420 and the
// second line's ink reaches 420 or below.
TEST(TextObjectDraw, SubtitleInkLiesInItsBoxInItsColour)
{
    TextFrameObj obj;
    obj.text = "자막 Subtitle\r\n둘째 줄";
    obj.rect = {100, 380, 540, 460};
    obj.font.color = 0x0000FF;  // red in 0x00BBGGRR
    const Color32 black = color32(0, 0, 0);
    Bitmap32 frame(640, 480, black);
    EXPECT_TRUE(obj.Draw(frame, 0));

    const Ink ink = inkOf(frame, black, 0);
    ASSERT_GT(ink.count, 200);
    EXPECT_TRUE(obj.rect.toQRect().contains(ink.bounds)) << ink.bounds.x() << "," << ink.bounds.y() << " "
                                                         << ink.bounds.width() << "x" << ink.bounds.height();
    // Two lines: ink in both halves of the box.
    EXPECT_LT(ink.bounds.top(), 420);
    EXPECT_GE(ink.bounds.bottom(), 420);
    // Every touched pixel is red over black, and the letters' cores are pure red.
    for (int y = 380; y < 460; ++y)
        for (int x = 100; x < 540; ++x) {
            const Color32 p = frame.pixel(x, y);
            EXPECT_EQ(greenOf(p), 0);
            EXPECT_EQ(blueOf(p), 0);
            EXPECT_EQ(alphaOf(p), 255);
        }
    // Antialiased edges give weaker reds, but green and blue stay 0 and the cores of the letters
    // reach full red.
    EXPECT_EQ(ink.strongest, color32(255, 0, 0));
}

TEST(TextObjectDraw, SystemColoursAreResolved)
{
    TextFrameObj obj;
    obj.text = "W";
    obj.rect = {0, 0, 100, 100};
    obj.font.color = 0xFF00000E;  // clHighlightText: white in the default scheme
    const Color32 black = color32(0, 0, 0);
    Bitmap32 frame(100, 100, black);
    obj.Draw(frame, 0);
    const Ink ink = inkOf(frame, black, 0);
    ASSERT_GT(ink.count, 0);
    // Drawing must use the colour that resolveWinColor returns for the stored value.
    const uint32_t resolved = resolveWinColor(0xFF00000E);
    EXPECT_EQ(ink.strongest, winColorToColor32(resolved));
}

TEST(TextObjectDraw, AmpersandIsALetter)
{
    const Color32 black = color32(0, 0, 0);
    TextFrameObj obj;
    obj.rect = {0, 0, 60, 40};
    obj.font.color = 0xFFFFFF;
    obj.text = "&";
    // A lone ampersand must produce ink rather than be swallowed.
    Bitmap32 amp(60, 40, black);
    obj.Draw(amp, 0);
    EXPECT_GT(inkOf(amp, black, 0).count, 0);

    // "&A" draws two letters, not an underlined A.
    obj.text = "&A";
    Bitmap32 two(60, 40, black);
    obj.Draw(two, 0);
    obj.text = "_A";
    Bitmap32 underlined(60, 40, black);
    obj.Draw(underlined, 0);
    EXPECT_NE(two, underlined);
}

// The boxes are 4 wide, 4 high, empty, or spanning the 32-bit range. For each, DrawTextAt returns
// false and draws nothing, and DrawEffect with that rect still returns true while leaving the
// frame unchanged.
TEST(TextObjectDraw, SmallBoxesAndDamagedRectanglesDrawNothing)
{
    const Color32 black = color32(0, 0, 0);
    TextFrameObj obj;
    obj.text = "ABC";
    obj.font.color = 0xFFFFFF;
    for (IntRect r : {IntRect{10, 10, 14, 110}, IntRect{10, 10, 110, 14}, IntRect{0, 0, 0, 0},
                      IntRect{INT32_MIN, 0, INT32_MAX, 100}}) {
        Bitmap32 frame(200, 200, black);
        EXPECT_FALSE(obj.DrawTextAt(frame, r));
        EXPECT_EQ(frame, Bitmap32(200, 200, black));
        obj.rect = r;
        EXPECT_TRUE(obj.DrawEffect(frame, 1, 1, 2, false));
        EXPECT_EQ(frame, Bitmap32(200, 200, black));
    }
}

// Drawing at several times and through a slide must not write the moved box back, so the saved
// record and rect stay as they were.
TEST(TextObjectDraw, DrawingLeavesTheObjectAsItWas)
{
    TextFrameObj obj;
    obj.text = "움직이는 자막";
    obj.rect = {100, 400, 300, 440};
    obj.appearKind = 1;
    obj.appearLength = 10;
    obj.duration = 100;
    obj.disappearKind = 4;
    obj.disappearLength = 10;
    MemoryStream before;
    obj.SaveToStream(before);
    Bitmap32 frame(640, 480, color32(0, 0, 0));
    for (int64_t t : {0, 5, 10, 50, 95, 100})
        obj.DrawAt(frame, t);
    obj.DrawEffect(frame, 6, 3, 10, false);
    MemoryStream after;
    obj.SaveToStream(after);
    EXPECT_EQ(before.data(), after.data());
    EXPECT_EQ(obj.rect, (IntRect{100, 400, 300, 440}));
}

// ------------------------------------------------------------ record

TEST(TextObjectRecord, FreshObjectDefaults)
{
    // A new object has alignment 7, textFlags 37, a fixed default font name and colour 0.
    // FlagsForAlignment maps alignments 0 to 2 to 0x24 to 0x26, gives 0x26 for 5 and 8 as well,
    // and gives 37 for 7.
    TextFrameObj obj;
    EXPECT_EQ(obj.alignment, 7);
    EXPECT_EQ(obj.textFlags, 37);
    EXPECT_EQ(obj.font.name, "굴림");
    EXPECT_EQ(obj.font.color, 0u);
    EXPECT_EQ(obj.rect, IntRect{});
    EXPECT_TRUE(obj.text.empty());

    struct Case {
        int32_t alignment, flags;
    };
    for (Case c : {Case{0, 0x24}, Case{1, 0x25}, Case{2, 0x26}, Case{5, 0x26}, Case{7, 37}, Case{8, 0x26}})
        EXPECT_EQ(TextFrameObj::FlagsForAlignment(c.alignment), c.flags) << c.alignment;

    MemoryStream s;
    obj.SaveToStream(s);
    const auto& d = s.data();
    // 40 + 4 (empty text) + 66 (font) + 16 + 4 + 4.
    ASSERT_EQ(d.size(), 134u);
    // The last 8 bytes hold the alignment at 126 and the flags at 130, each low byte first.
    EXPECT_EQ(d[126], 7);
    EXPECT_EQ(d[130], 37);
}

// A record saved now loads under format version 1000 with every field back and no bytes left over.
// A copy made with Assign saves the same bytes.
TEST(TextObjectRecord, RoundTrip)
{
    TextFrameObj obj;
    obj.start = 10'000'000;
    obj.duration = 50'000'000;
    obj.appearKind = 3;
    obj.appearLength = 5'000'000;
    obj.disappearKind = 8;
    obj.disappearLength = 5'000'000;
    obj.text = "첫 줄\r\nSecond & line";
    obj.font.name = "돋움";
    obj.font.style = fsBold | fsItalic;
    obj.font.color = 0x00336699;
    obj.rect = {-5, 20, 300, 90};
    obj.alignment = 4;
    obj.textFlags = 0x25;

    MemoryStream s;
    obj.SaveToStream(s);
    s.seek(0);
    TextFrameObj back;
    back.LoadFromStream(s, kFormatVersion1000);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_EQ(back.start, obj.start);
    EXPECT_EQ(back.duration, obj.duration);
    EXPECT_EQ(back.appearKind, 3u);
    EXPECT_EQ(back.disappearKind, 8u);
    EXPECT_EQ(back.text, obj.text);
    EXPECT_EQ(back.font.name, "돋움");
    EXPECT_TRUE(back.font.bold());
    EXPECT_TRUE(back.font.italic());
    EXPECT_EQ(back.font.color, 0x00336699u);
    EXPECT_EQ(back.rect, obj.rect);
    EXPECT_EQ(back.alignment, 4);
    EXPECT_EQ(back.textFlags, 0x25);

    TextFrameObj copy;
    copy.Assign(obj);
    MemoryStream a, b;
    obj.SaveToStream(a);
    copy.SaveToStream(b);
    EXPECT_EQ(a.data(), b.data());
}

TEST(TextObjectRecord, ShortRecordFailsAndLeavesTheObject)
{
    TextFrameObj obj;
    obj.text = "A text";
    obj.rect = {1, 2, 3, 4};
    MemoryStream full;
    obj.SaveToStream(full);
    // The cuts fall inside the common part, at its end (40), inside the text after its 4-byte
    // length (46), inside the font (100) and one byte short of the end. Each must throw, and the
    // object keeps its text and its empty rect.
    for (size_t cut : {size_t(10), size_t(40), size_t(46), size_t(100), full.data().size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes(full.data().begin(), full.data().begin() + long(cut));
        MemoryStream s(bytes);
        TextFrameObj target;
        target.text = "kept";
        EXPECT_THROW(target.LoadFromStream(s, kCurrentFormatVersion), StreamError);
        EXPECT_EQ(target.text, "kept");
        EXPECT_EQ(target.rect, IntRect{});
    }
}

TEST(TextObjectRecord, TextListReadsTextObjects)
{
    // createFrameObj for the Text list makes a TextFrameObj, which a FrameObjs save and load puts
    // back in texts().
    FrameObjPtr o = createFrameObj(FrameObjList::Text);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(dynamic_cast<TextFrameObj*>(o.get()), nullptr);

    FrameObjs lists;
    auto t = std::make_unique<TextFrameObj>();
    t->text = "목록 안의 자막";
    t->font.color = 0xFFFFFF;
    t->rect = {10, 20, 300, 80};
    t->duration = 10;
    lists.AddText(std::move(t));
    MemoryStream s;
    lists.SaveToStream(s);
    s.seek(0);
    FrameObjs back;
    back.LoadFromStream(s, kCurrentFormatVersion);
    ASSERT_EQ(back.texts().size(), 1u);
    auto* bt = dynamic_cast<TextFrameObj*>(back.texts()[0].get());
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->text, "목록 안의 자막");
    EXPECT_EQ(bt->rect, (IntRect{10, 20, 300, 80}));

    // Composed with the cut's objects: drawn inside its span only.
    Bitmap32 frame(320, 100, color32(0, 0, 0));
    // With start 0 and duration 10, time 11 is past the span and draws nothing, while time 5
    // draws. Reusing the frame is valid because the first call left it black.
    back.DrawObjects(11, frame);
    EXPECT_EQ(frame, Bitmap32(320, 100, color32(0, 0, 0)));
    back.DrawObjects(5, frame);
    EXPECT_NE(frame, Bitmap32(320, 100, color32(0, 0, 0)));
}

}  // namespace
}  // namespace zib
