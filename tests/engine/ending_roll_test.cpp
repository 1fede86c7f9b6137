#include "engine/ending_roll.h"

#include "platform/textrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace zib {
namespace {

EndingObjPtr entry(const std::string& title, const std::string& content, uint32_t titleColour = 0xFFFFFF,
                   uint32_t contentColour = 0xFFFFFF, int height = 20)
{
    auto e = std::make_unique<EndingObj>();
    e->title = title;
    e->content = content;
    e->titleFont.name = "굴림";
    e->titleFont.height = height;
    e->titleFont.color = titleColour;
    e->contentFont.name = "굴림";
    e->contentFont.height = height;
    e->contentFont.color = contentColour;
    return e;
}

// The whole roll as one picture.
Bitmap32 whole(const EndingRoll& roll) { return roll.picture(0, roll.height()); }

// Rows [top, bottom) of the roll that hold any coverage.
QRect inkBounds(const Bitmap32& roll, int top, int bottom)
{
    QRect r;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < roll.width(); ++x)
            if (alphaOf(roll.pixel(x, y)) != 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The roll as one picture, the plain way: every text drawn from its top to
// the bottom of the whole roll, in its colour and in white on a mask whose
// intensity becomes the alpha.  Its cost grows with the square of the
// entries, so only small rolls are made this way, to compare with.
Bitmap32 rollInOnePiece(const std::vector<EndingObjPtr>& entries, int width)
{
    struct Text {
        const std::string* text;
        LogFontA lf;
        Color32 colour;
        int spacing;
    };
    std::vector<Text> texts;
    for (const auto& e : entries) {
        texts.push_back({&e->title, e->titleFont.toLogFont(), winColorToColor32(e->titleFont.color), 15});
        texts.push_back({&e->content, e->contentFont.toLogFont(), winColorToColor32(e->contentFont.color), 35});
    }
    int total = 0;
    for (const Text& t : texts)
        total += TextRenderer::measure(*t.text, t.lf).height() + t.spacing;
    Bitmap32 roll(width, total), mask(width, total);
    for (int top = 0; const Text& t : texts) {
        const QRect area(0, top, width, total - top);
        TextRenderer::draw(roll, *t.text, t.lf, t.colour, area, dtCenter);
        TextRenderer::draw(mask, *t.text, t.lf, color32(255, 255, 255), area, dtCenter);
        top += TextRenderer::measure(*t.text, t.lf).height() + t.spacing;
    }
    for (int y = 0; y < total; ++y)
        for (int x = 0; x < width; ++x)
            roll.setPixel(x, y, (roll.pixel(x, y) & 0x00FFFFFFu) | (uint32_t(intensityOf(mask.pixel(x, y))) << 24));
    roll.setDrawMode(DrawMode::Blend);
    return roll;
}

// Entries of every kind: sizes in cell and em heights, bold, italic,
// underline, Korean, several lines, a line wider than the roll.
std::vector<EndingObjPtr> variedEntries()
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("감독", "홍길동\r\n김철수\r\n이영희", 0x00FFFF, 0xFFFFFF, 16));
    entries.push_back(entry("Cast", "A very long line of names that is far wider than the roll itself, cut at both sides",
                            0x0000FF, 0xFF8000, 24));
    entries.push_back(entry("촬영 Camera", "gjpqy ÄÖÜ", 0x00FF00, 0xFFFFFF, 40));
    entries.back()->titleFont.style = fsBold | fsItalic;
    entries.back()->contentFont.style = fsUnderline;
    entries.push_back(entry("음악", "첫째 줄\r\n\r\n셋째 줄", 0xFFFFFF, 0x808080, -18));
    for (int i = 0; i < 8; ++i)
        entries.push_back(entry("제목 " + std::to_string(i), "내용 " + std::to_string(i) + "\r\nline " + std::to_string(i),
                                0x00FFFF, 0xFFFFFF, 14 + 3 * i));
    return entries;
}

TEST(EndingRoll, NoEntriesGiveAnEmptyRollAndTheBackgroundAlone)
{
    std::vector<EndingObjPtr> some;
    some.push_back(entry("T", "C"));
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, some, 640, 480));
    std::vector<EndingObjPtr> none;
    EXPECT_FALSE(MakeEndingRoll(roll, none, 640, 480));
    EXPECT_TRUE(roll.empty());
    EXPECT_TRUE(whole(roll).empty());
    Bitmap32 frame(64, 48, color32(0, 0, 200));
    PlaceEndingRoll(frame, roll, 10, 100);
    EXPECT_EQ(frame, Bitmap32(64, 48, color32(0, 0, 200)));
}

TEST(EndingRoll, OneEntryLaysOutTitleSpacingContentSpacing)
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("감독", "Director Kim"));
    EndingRoll made;
    ASSERT_TRUE(MakeEndingRoll(made, entries, 640, 480));
    EXPECT_EQ(made.width(), 640);
    EXPECT_EQ(made.height(), 20 + 15 + 20 + 35);
    const Bitmap32 roll = whole(made);
    EXPECT_EQ(roll.width(), 640);
    EXPECT_EQ(roll.height(), 20 + 15 + 20 + 35);
    EXPECT_EQ(roll.drawMode(), DrawMode::Blend);
    const QRect title = inkBounds(roll, 0, 35);
    const QRect content = inkBounds(roll, 35, 90);
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(content.isEmpty());
    EXPECT_LT(title.bottom(), 20);
    EXPECT_GE(content.top(), 35);
    EXPECT_LT(content.bottom(), 55);
    // Centred.
    EXPECT_NEAR(title.center().x(), 320, 3);
    EXPECT_NEAR(content.center().x(), 320, 3);
}

TEST(EndingRoll, ThreeLineContentIsMeasuredAndCentredLineByLine)
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("T", "A\r\nBBBBBBBBBB\r\nCCCCC"));
    EndingRoll made;
    ASSERT_TRUE(MakeEndingRoll(made, entries, 400, 300));
    const Bitmap32 roll = whole(made);
    EXPECT_EQ(roll.height(), 20 + 15 + 3 * 20 + 35);
    for (int line = 0; line < 3; ++line) {
        const int top = 35 + line * 20;
        const QRect ink = inkBounds(roll, top, top + 20);
        ASSERT_FALSE(ink.isEmpty()) << line;
        EXPECT_NEAR(ink.center().x(), 200, 3) << line;
    }
    EXPECT_LT(inkBounds(roll, 35, 55).width(), inkBounds(roll, 55, 75).width());
}

TEST(EndingRoll, LettersKeepTheirColoursAndTheSpacesAreTransparent)
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("WIDE TITLE", "wide content", 0x00FFFF /* yellow */, 0xFFFFFF));
    EndingRoll made;
    ASSERT_TRUE(MakeEndingRoll(made, entries, 320, 240));
    const Bitmap32 roll = whole(made);
    int opaqueTitle = 0, opaqueContent = 0, clear = 0;
    for (int y = 0; y < roll.height(); ++y)
        for (int x = 0; x < roll.width(); ++x) {
            const Color32 p = roll.pixel(x, y);
            if (alphaOf(p) == 255) {
                if (y < 35) {
                    EXPECT_EQ(p, color32(255, 255, 0)) << x << "," << y;
                    ++opaqueTitle;
                } else {
                    EXPECT_EQ(p, color32(255, 255, 255)) << x << "," << y;
                    ++opaqueContent;
                }
            } else if (alphaOf(p) == 0) {
                ++clear;
            }
        }
    EXPECT_GT(opaqueTitle, 20);
    EXPECT_GT(opaqueContent, 20);
    // Between the letters of the title's own rows the roll is fully clear.
    const QRect title = inkBounds(roll, 0, 35);
    int clearInsideTitle = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            clearInsideTitle += alphaOf(roll.pixel(x, y)) == 0;
    EXPECT_GT(clearInsideTitle, title.width() * title.height() / 4);

    // Placed on a blue frame: blue stays where the roll is clear, yellow
    // shows where a letter covers the pixel.
    Bitmap32 frame(320, 240, color32(0, 0, 255));
    PlaceEndingRoll(frame, made, 0, 1);  // top at the frame's bottom: nothing
    EXPECT_EQ(frame, Bitmap32(320, 240, color32(0, 0, 255)));
    const int64_t T = 330;               // FH + RH = 240 + 90
    PlaceEndingRoll(frame, made, 240, T);  // y = 240 - 240 = 0
    for (int y = 0; y < roll.height(); ++y)
        for (int x = 0; x < roll.width(); ++x) {
            const int a = alphaOf(roll.pixel(x, y));
            if (a == 0) {
                EXPECT_EQ(frame.pixel(x, y), color32(0, 0, 255));
            } else if (a == 255) {
                EXPECT_EQ(frame.pixel(x, y), roll.pixel(x, y));
            }
        }
}

TEST(EndingRoll, TopOfTheRollOverTime)
{
    struct Case {
        int fh, rh;
        int64_t t, T;
        int y;
    };
    const Case cases[] = {
        {360, 90, 0, 1000, 360},       // just below the frame
        {360, 90, 250, 1000, 247},     // trunc(360 - 112.5)
        {360, 90, 500, 1000, 135},
        {360, 90, 1, 1000, 359},       // trunc(359.55)
        {360, 90, 999, 1000, -89},     // trunc(-89.55) goes toward zero
        {360, 90, 1000, 1000, -90},    // just above the frame
        {480, 1000, 30'000'000, 100'000'000, 36},  // 480 - 0.3 x 1480 = 36
        {480, 1000, 1, 3, -13},        // 480 - 1480 / 3 = -13.33
        {360, 90, 2000, 1000, -540},   // past the end: far above
        {360, 90, -1000, 1000, 810},   // before the start: far below
        {360, 90, 10, 0, 360},         // no duration: nothing visible
        {360, 90, 10, -5, 360},
        {360, 90, INT64_MAX, 1, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " T " << c.T);
        EXPECT_EQ(EndingRollY(c.fh, c.rh, c.t, c.T), c.y);
    }
}

TEST(EndingRoll, NothingShowsAtTheStartTheEndOrWithoutDuration)
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("Title", "Content"));
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 200, 150));
    const Bitmap32 bg(200, 150, color32(10, 20, 30));
    const int64_t T = 10'000'000;
    for (int64_t t : {int64_t(0), T}) {
        Bitmap32 frame = bg;
        PlaceEndingRoll(frame, roll, t, T);
        EXPECT_EQ(frame, bg) << t;
    }
    // Halfway the roll shows...
    Bitmap32 mid = bg;
    PlaceEndingRoll(mid, roll, T / 2, T);
    EXPECT_NE(mid, bg);
    // ...but not when the cut has no duration.
    for (int64_t badT : {int64_t(0), int64_t(-1)}) {
        Bitmap32 frame = bg;
        PlaceEndingRoll(frame, roll, 0, badT);
        PlaceEndingRoll(frame, roll, -1, badT);
        EXPECT_EQ(frame, bg);
    }
}

// Long credits are kept whole, far beyond the largest picture: a roll of
// more than 32,768 rows keeps its last entries, also where bands meet.
TEST(EndingRoll, LongCreditsAreKeptWhole)
{
    std::vector<EndingObjPtr> entries;
    for (int i = 0; i < 80; ++i)
        entries.push_back(entry("T", "C", 0xFFFFFF, 0xFFFFFF, 200));  // 450 rows each: 36,000
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 160, 120));
    EXPECT_EQ(roll.height(), 80 * 450);
    EXPECT_EQ(roll.width(), 160);
    // Every title and every content, alike: the same ink in each entry.
    const QRect first = inkBounds(roll.picture(0, 450), 0, 450);
    ASSERT_FALSE(first.isEmpty());
    for (int i : {1, 2, 10, 29, 30, 44, 79}) {
        const Bitmap32 part = roll.picture(i * 450, 450);
        EXPECT_EQ(inkBounds(part, 0, 450), first) << i;
    }

    EndingRoll none;
    EXPECT_FALSE(MakeEndingRoll(none, entries, 0, 100));
    EXPECT_TRUE(none.empty());
}

// Drawn band by band, the roll is pixel for pixel the roll drawn in one
// piece: the whole of it, any window of rows, and blended onto frames at
// any height, also after the frame jumps back to the top.
TEST(EndingRoll, BandsGiveTheRollDrawnInOnePiece)
{
    const std::vector<EndingObjPtr> entries = variedEntries();
    const Bitmap32 expected = rollInOnePiece(entries, 320);
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 320, 240));
    ASSERT_EQ(roll.height(), expected.height());
    ASSERT_GT(roll.height(), 3 * EndingRoll::kBandRows);
    EXPECT_TRUE(whole(roll) == expected);
    for (const auto& [top, rows] : {std::pair{0, 1}, {255, 2}, {300, 400}, {roll.height() - 10, 50}}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(roll.picture(top, rows) == expected.copy(QRect(0, top, 320, rows)));
    }

    Bitmap32 background(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            background.setPixel(x, y, color32(x % 256, y, 90));
    for (int y : {240, 200, 1, 0, -37, -255, -256, -600, -roll.height() + 5, -roll.height(), 100, -300}) {
        SCOPED_TRACE(y);
        Bitmap32 frame = background, reference = background;
        roll.draw(frame, y);
        for (int fy = std::max(0, y); fy < std::min(240, y + roll.height()); ++fy)
            for (int x = 0; x < 320; ++x)
                reference.setPixel(x, fy, blendPixel(expected.pixel(x, fy - y), reference.pixel(x, fy)));
        EXPECT_TRUE(frame == reference);
    }
}

// Contents of many lines, which the roll splits once and draws band by band
// with only the lines each band reaches, come out pixel for pixel as the
// whole texts drawn in one piece: letters that reach into the band above or
// below (slanted, large, with descenders), blank lines, lines wider than the
// roll, line breaks of every kind.
TEST(EndingRoll, ManyLinesAreDrawnAsTheWholeTextsInOnePiece)
{
    auto lines = [](int n, const std::string& word) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            const char* const breaks[] = {"\r\n", "\n", "\r"};
            if (i)
                text += breaks[i % 3];
            if (i % 7 != 3)  // every seventh line blank
                text += word + " " + std::to_string(i) + (i % 11 == 5 ? std::string(40, 'W') : std::string());
        }
        return text;
    };
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("첫 제목", lines(120, "홍길동 gjpqy"), 0x00FFFF, 0xFFFFFF, 17));
    entries.back()->contentFont.style = fsItalic;
    entries.push_back(entry("Titel\r\nzwei", lines(40, "ÄÖÜ fj"), 0x0000FF, 0xFF8000, 45));
    entries.back()->contentFont.style = fsBold | fsItalic | fsUnderline;
    entries.push_back(entry("끝", lines(200, "이영희"), 0xFFFFFF, 0x808080, -13));
    const Bitmap32 expected = rollInOnePiece(entries, 320);
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 320, 240));
    ASSERT_EQ(roll.height(), expected.height());
    ASSERT_GT(roll.height(), 20 * EndingRoll::kBandRows);
    EXPECT_TRUE(whole(roll) == expected);
    for (int y : {0, -100, -1000, -roll.height() / 2, -roll.height() + 100}) {
        SCOPED_TRACE(y);
        Bitmap32 frame(320, 240, 0xFF000000), reference = frame;
        roll.draw(frame, y);
        for (int fy = std::max(0, y); fy < std::min(240, y + roll.height()); ++fy)
            for (int x = 0; x < 320; ++x)
                reference.setPixel(x, fy, blendPixel(expected.pixel(x, fy - y), reference.pixel(x, fy)));
        EXPECT_TRUE(frame == reference);
    }
}

// What the roll costs grows with its rows, not with the square of its
// entries: all the pixels rasterised for the texts, while a whole cut
// scrolls the roll by, stay within twice the roll's own, and no buffer is
// larger than a band.
TEST(EndingRoll, TextsAreRasterisedInTheirOwnRowsOnly)
{
    std::vector<EndingObjPtr> entries;
    for (int i = 0; i < 150; ++i)
        entries.push_back(entry("역할 " + std::to_string(i), "이름 하나\r\nName two\r\n셋", 0x00FFFF, 0xFFFFFF, 16));
    size_t bytes = 0, largest = 0;
    TextRenderer::setAllocationWatcher([&](size_t n) {
        bytes += n;
        largest = std::max(largest, n);
    });
    EndingRoll roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 320, 240));
    EXPECT_EQ(roll.height(), 150 * (16 + 15 + 48 + 35));
    const int64_t T = 100'000'000;  // 10 s at 30 frames a second
    int shown = 0;
    for (int k = 0; k <= 300; ++k) {
        Bitmap32 frame(320, 240, 0xFF000000);
        PlaceEndingRoll(frame, roll, k * T / 300, T);
        shown += frame != Bitmap32(320, 240, 0xFF000000);
    }
    TextRenderer::setAllocationWatcher({});
    EXPECT_GT(shown, 290);
    // A rasterised pixel takes one byte of coverage and four of picture.
    const size_t rollPixels = size_t(roll.width()) * size_t(roll.height());
    EXPECT_LE(bytes, 2 * 5 * rollPixels);
    EXPECT_LE(largest, size_t(4) * size_t(roll.width()) * EndingRoll::kBandRows);
}

}  // namespace
}  // namespace zib
