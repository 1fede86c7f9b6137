#include "engine/ending_roll.h"

#include <gtest/gtest.h>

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

TEST(EndingRoll, NoEntriesGiveAnEmptyRollAndTheBackgroundAlone)
{
    Bitmap32 roll(5, 5, 0xFFFFFFFF);
    std::vector<EndingObjPtr> none;
    EXPECT_FALSE(MakeEndingRoll(roll, none, 640, 480));
    EXPECT_TRUE(roll.empty());
    Bitmap32 frame(64, 48, color32(0, 0, 200));
    PlaceEndingRoll(frame, roll, 10, 100);
    EXPECT_EQ(frame, Bitmap32(64, 48, color32(0, 0, 200)));
}

TEST(EndingRoll, OneEntryLaysOutTitleSpacingContentSpacing)
{
    std::vector<EndingObjPtr> entries;
    entries.push_back(entry("감독", "Director Kim"));
    Bitmap32 roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 640, 480));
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
    Bitmap32 roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 400, 300));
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
    Bitmap32 roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 320, 240));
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
    PlaceEndingRoll(frame, roll, 0, 1);  // top at the frame's bottom: nothing
    EXPECT_EQ(frame, Bitmap32(320, 240, color32(0, 0, 255)));
    const int64_t T = 330;               // FH + RH = 240 + 90
    PlaceEndingRoll(frame, roll, 240, T);  // y = 240 - 240 = 0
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
    Bitmap32 roll;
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

// Long credits are kept whole up to the roll's memory cap (256 MiB), not
// cut at a fixed number of rows: a roll of more than 16,384 rows keeps its
// last entries.
TEST(EndingRoll, LongCreditsAreKeptUpToTheMemoryCap)
{
    std::vector<EndingObjPtr> entries;
    for (int i = 0; i < 45; ++i)
        entries.push_back(entry("T", "C", 0xFFFFFF, 0xFFFFFF, 200));  // 450 rows each: 20,250
    Bitmap32 roll;
    ASSERT_TRUE(MakeEndingRoll(roll, entries, 160, 120));
    EXPECT_EQ(roll.height(), 45 * 450);
    EXPECT_EQ(roll.width(), 160);
    // The last content has its letters, also where the mask's bands meet.
    EXPECT_FALSE(inkBounds(roll, 44 * 450 + 215, 45 * 450).isEmpty());
    // Every title and every content, alike: the same ink in each entry.
    const QRect first = inkBounds(roll, 0, 450);
    for (int i : {1, 2, 10, 29, 30, 44})  // 29 lies across two bands of the mask
        EXPECT_EQ(inkBounds(roll, i * 450, (i + 1) * 450), first.translated(0, i * 450)) << i;

    // Beyond the cap the roll is cut off at the bottom.
    Bitmap32 capped;
    ASSERT_TRUE(MakeEndingRoll(capped, entries, 160, 120, int64_t(160) * 4 * 5000));
    EXPECT_EQ(capped.height(), 5000);
    for (int y = 0; y < 5000; y += 7)
        ASSERT_EQ(capped.scanLine(y)[80], roll.scanLine(y)[80]) << y;

    Bitmap32 none;
    EXPECT_FALSE(MakeEndingRoll(none, entries, 0, 100));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace zib
