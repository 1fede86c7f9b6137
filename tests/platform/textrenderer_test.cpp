#include "platform/textrenderer.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace zib;

namespace {

LogFontA font(const std::string& face, int32_t height)
{
    LogFontA lf;
    lf.setFaceUtf8(face);
    lf.height = height;
    return lf;
}

// Bounding box of every pixel that differs from the background.
QRect inkBounds(const Bitmap32& b, Color32 background, const QRect& within)
{
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (b.pixel(x, y) != background)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

}  // namespace

TEST(TextRenderer, SplitLines)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextRenderer::splitLines(c.text), c.lines) << c.text;
}

TEST(TextRenderer, KoreanFacesMapToNanum)
{
    for (const char* face : {"굴림", "돋움", "바탕", "궁서", "굴림체", "Gulim"}) {
        const QFontInfo info(TextRenderer::qfont(font(face, -20)));
        EXPECT_TRUE(info.family().startsWith("Nanum")) << face << " -> " << info.family().toStdString();
    }
    const QFontInfo unknown(TextRenderer::qfont(font("No Such Face", -20)));
    EXPECT_TRUE(unknown.family().startsWith("Nanum"));
}

TEST(TextRenderer, TwoKoreanLinesFillTheirCells)
{
    const int cell = 40;
    const LogFontA lf = font("굴림", cell);
    EXPECT_EQ(TextRenderer::lineHeight(lf), cell);
    const QSize size = TextRenderer::measure("가나다\n라마바", lf);
    EXPECT_EQ(size.height(), 2 * cell);
    EXPECT_GT(size.width(), cell);

    const Color32 bg = 0xFF000000;
    Bitmap32 b(300, 140, bg);
    const QRect rect(20, 10, 250, 2 * cell);
    TextRenderer::draw(b, "가나다\n라마바", lf, 0xFFFFFFFF, rect, dtLeft);

    const QRect all = inkBounds(b, bg, b.boundsRect());
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(rect.contains(all)) << all.x() << "," << all.y() << " " << all.width() << "x"
                                    << all.height();
    for (int line = 0; line < 2; ++line) {
        const QRect cellRect(rect.left(), rect.top() + line * cell, rect.width(), cell);
        const QRect ink = inkBounds(b, bg, cellRect);
        ASSERT_FALSE(ink.isEmpty()) << "line " << line;
        EXPECT_GE(ink.height(), cell * 6 / 10) << "line " << line;
        EXPECT_GE(ink.width(), cell * 2) << "line " << line;  // three syllables
    }
    // Fully covered pixels take the colour exactly.
    bool solid = false;
    for (int y = 0; y < b.height() && !solid; ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == 0xFFFFFFFF)
                solid = true;
    EXPECT_TRUE(solid);
}

TEST(TextRenderer, NegativeHeightIsTheEmHeight)
{
    const LogFontA em = font("굴림", -40);
    const int lh = TextRenderer::lineHeight(em);
    EXPECT_GT(lh, 40);  // ascent + descent exceed the em
    EXPECT_LT(lh, 60);
    // The cell form of the same size draws the same letters.
    EXPECT_EQ(TextRenderer::measure("가", font("굴림", lh)).height(), lh);
}

TEST(TextRenderer, AmpersandIsALetter)
{
    const LogFontA lf = font("굴림", 30);
    const Color32 bg = 0xFF000000;
    Bitmap32 b(100, 40, bg);
    TextRenderer::draw(b, "&", lf, 0xFFFFFFFF, b.boundsRect(), dtLeft);
    EXPECT_FALSE(inkBounds(b, bg, b.boundsRect()).isEmpty());
    const int one = TextRenderer::measure("&", lf).width();
    EXPECT_GT(one, 0);
    EXPECT_EQ(TextRenderer::measure("&&", lf).width(), 2 * one);
}

TEST(TextRenderer, WidthStretchesLetters)
{
    LogFontA lf = font("굴림", 30);
    const int natural = TextRenderer::measure("abcabc", lf).width();
    LogFontA wide = lf;
    const int avg = int(QFontMetricsF(TextRenderer::qfont(lf)).averageCharWidth() + 0.5);
    wide.width = 2 * avg;
    const int stretched = TextRenderer::measure("abcabc", wide).width();
    EXPECT_NEAR(stretched, 2 * natural, natural / 10 + 2);
    EXPECT_EQ(TextRenderer::measure("abcabc", wide).height(), 30);
}

TEST(TextRenderer, ClippedToTheRectangleUnlessNoClip)
{
    const LogFontA lf = font("굴림", 40);
    const Color32 bg = 0xFF000000;
    const QRect small(10, 10, 30, 20);
    Bitmap32 clipped(200, 80, bg);
    TextRenderer::draw(clipped, "가나다라", lf, 0xFFFFFFFF, small, dtLeft);
    const QRect ink = inkBounds(clipped, bg, clipped.boundsRect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(small.contains(ink));

    Bitmap32 free(200, 80, bg);
    TextRenderer::draw(free, "가나다라", lf, 0xFFFFFFFF, small, dtLeft | dtNoClip);
    EXPECT_FALSE(small.contains(inkBounds(free, bg, free.boundsRect())));
}

TEST(TextRenderer, AlignmentAndCoverage)
{
    const LogFontA lf = font("굴림", 20);
    const QRect rect(0, 0, 200, 60);
    auto inkOf = [&](uint32_t flags) {
        const std::vector<uint8_t> cov = TextRenderer::coverage(QRect(0, 0, 200, 60), "가", lf, rect, flags);
        QRect box;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (cov[size_t(y * 200 + x)])
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    };
    const QRect left = inkOf(dtLeft), centre = inkOf(dtCenter), right = inkOf(dtRight);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_LT(left.right(), 30);
    EXPECT_NEAR(centre.center().x(), 100, 4);
    EXPECT_GT(right.left(), 170);
    // Vertical alignment applies to a single line.
    EXPECT_LT(inkOf(dtLeft | dtSingleLine).bottom(), 20);
    EXPECT_GT(inkOf(dtLeft | dtSingleLine | dtBottom).top(), 40);
    const QRect mid = inkOf(dtLeft | dtSingleLine | dtVCenter);
    EXPECT_GT(mid.top(), 20);
    EXPECT_LT(mid.bottom(), 40);
    // Without dtSingleLine the text stays at the top.
    EXPECT_LT(inkOf(dtLeft | dtBottom).bottom(), 20);
}

TEST(TextRenderer, ColourAlphaScalesTheInk)
{
    const LogFontA lf = font("굴림", 30);
    Bitmap32 b(80, 40, 0xFF000000);
    TextRenderer::draw(b, "가", lf, 0x80FFFFFF, b.boundsRect(), dtLeft);
    int brightest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            brightest = std::max(brightest, redOf(b.pixel(x, y)));
    EXPECT_NEAR(brightest, 128, 2);
}

TEST(TextRenderer, DrawsOnWorkerThreads)
{
    // The production draws texts off the user-interface thread.
    const LogFontA lf = font("굴림", 24);
    Bitmap32 reference(120, 30, 0xFF000000);
    TextRenderer::draw(reference, "자막 1", lf, 0xFFFFFFFF, reference.boundsRect(), dtLeft);
    std::vector<Bitmap32> out(4, Bitmap32(120, 30, 0xFF000000));
    std::vector<std::thread> threads;
    for (auto& b : out)
        threads.emplace_back([&b, &lf] {
            for (int i = 0; i < 5; ++i)
                TextRenderer::draw(b, "자막 1", lf, 0xFFFFFFFF, b.boundsRect(), dtLeft);
        });
    for (auto& t : threads)
        t.join();
    Bitmap32 fiveTimes(120, 30, 0xFF000000);
    for (int i = 0; i < 5; ++i)
        TextRenderer::draw(fiveTimes, "자막 1", lf, 0xFFFFFFFF, fiveTimes.boundsRect(), dtLeft);
    for (const auto& b : out)
        EXPECT_EQ(b, fiveTimes);
}

// A region of the target gets the pixels the whole drawing gives there, also
// where a letter beside it leans into it: the painter leaves out a letter
// whose box lies off its target, and a slanted letter's ink reaches past it.
TEST(TextRenderer, APartOfTheTargetIsDrawnAsTheWholeDrawingHasIt)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t height;
        bool italic;
        int stretch;  // percent of the face's own width
    };
    const Case cases[] = {
        {"tall slanted letters", "jW", 1000, true, 100},
        {"slanted and stretched", "fj", 300, true, 250},
        {"slanted lines", "f\nj\nW", 200, true, 100},
        {"small slanted letters", "jfjfjfjf", 40, true, 100},
        {"upright letters", "jW", 1000, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFontA lf = font("굴림", c.height);
        lf.italic = c.italic ? 1 : 0;
        if (c.stretch != 100) {
            const double avg = QFontMetricsF(TextRenderer::qfont(lf)).averageCharWidth();
            lf.width = int32_t(std::lround(avg * c.stretch / 100.0));
        }
        const QSize size = TextRenderer::measure(c.text, lf);
        const QRect rect(0, 0, size.width() + c.height, size.height());
        const std::vector<uint8_t> whole = TextRenderer::coverage(rect, c.text, lf, rect, dtLeft);
        for (int step = 1; step < 32; ++step) {
            const int x0 = rect.width() * step / 32, y0 = rect.height() * (step % 3) / 8;
            for (const QRect part : {QRect(x0, y0, rect.width() - x0, rect.height() - y0),
                                     QRect(0, 0, x0, rect.height() - y0)}) {
                SCOPED_TRACE(testing::Message() << "columns " << part.left() << " to " << part.right());
                const std::vector<uint8_t> cov = TextRenderer::coverage(part, c.text, lf, rect, dtLeft);
                int worst = 0;
                for (int y = 0; y < part.height(); ++y)
                    for (int x = 0; x < part.width(); ++x) {
                        const int w = whole[size_t(y + part.top()) * size_t(rect.width()) + size_t(x + part.left())];
                        worst = std::max(worst, std::abs(w - cov[size_t(y) * size_t(part.width()) + size_t(x)]));
                    }
                EXPECT_LE(worst, 8);
            }
        }
    }
}

// Texts read from a file are drawn as Windows draws their bytes: A2 E8 as
// the postal mark ㉾, a pair the page leaves undefined as one '?' with the
// syllable after it whole, a byte that begins no pair as '?'.
TEST(TextRenderer, TextsFromAFileAreDrawnAsTheirCodePageShowsThem)
{
    struct Case {
        const char* what;
        std::string ansi;  // the bytes in the file
        const char* shown;
        const char* notShown;  // what was drawn before, if anything tells
    };
    const Case cases[] = {
        {"the postal mark", "\xBE\xD5\xA2\xE8\xB5\xDA", "앞㉾뒤", "앞?壅?"},
        {"an undefined pair before a syllable", "\xC9\xA1\xB0\xA1", "?가", "?“?"},
        {"bytes that begin no pair", "a\x80\xB1", "a??", nullptr},
    };
    const LogFontA lf = font("굴림", 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = fromAnsiKeepingBytes(c.ansi);
        const QSize size = TextRenderer::measure(c.shown, lf);
        ASSERT_GT(size.width(), 0);
        EXPECT_EQ(TextRenderer::measure(kept, lf), size);
        const QRect rect(0, 0, size.width() + 40, size.height());
        const Color32 bg = 0xFF000000;
        Bitmap32 drawn(rect.width(), rect.height(), bg), expected = drawn, before = drawn;
        TextRenderer::draw(drawn, kept, lf, 0xFFFFFFFF, rect, dtLeft);
        TextRenderer::draw(expected, c.shown, lf, 0xFFFFFFFF, rect, dtLeft);
        EXPECT_TRUE(drawn == expected);
        if (c.notShown) {
            TextRenderer::draw(before, c.notShown, lf, 0xFFFFFFFF, rect, dtLeft);
            EXPECT_FALSE(drawn == before);
        }
    }
    // The postal mark is a letter of its own, as wide and tall as a
    // syllable's ink nearly, in the sans faces and the face the memos show.
    for (const char* face : {"굴림", "돋움", "Arial"}) {
        SCOPED_TRACE(face);
        const LogFontA big = font(face, 60);
        const Color32 bg = 0xFF000000;
        auto ink = [&](const char* text) {
            Bitmap32 b(120, 60, bg);
            TextRenderer::draw(b, text, big, 0xFFFFFFFF, b.boundsRect(), dtLeft);
            return inkBounds(b, bg, b.boundsRect());
        };
        const QRect mark = ink("㉾"), syllable = ink("우");
        EXPECT_GE(mark.height(), syllable.height() * 3 / 4);
        EXPECT_GE(mark.width(), syllable.width() * 3 / 4);
    }
}

// A text split into its lines is drawn on any part of it as the whole text
// is: the lines that reach the part are all it takes.
TEST(TextRenderer, ATextsLinesAreDrawnAsTheWholeText)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += (i % 5 == 2 ? std::string() : "줄 gjpqy fj " + std::to_string(i)) + (i % 2 ? "\r\n" : "\n");
    struct Case {
        const char* what;
        int32_t height;
        bool italic;
        uint32_t flags;
    };
    const Case cases[] = {
        {"centred", 18, false, dtCenter},
        {"slanted, right", 30, true, dtRight},
        {"em height, left", -24, false, dtLeft},
        {"one line", 20, false, dtSingleLine | dtVCenter},
        {"not clipped", 20, true, dtNoClip | dtCenter},
    };
    const std::vector<std::string> lines = TextRenderer::splitLines(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFontA lf = font("굴림", c.height);
        lf.italic = c.italic ? 1 : 0;
        for (int top : {-40, 0, 37, 300, 900, 1500, 2100}) {
            SCOPED_TRACE(top);
            // A band of 64 rows of a text laid out from row `top` upwards.
            const QRect rect(0, -top, 300, 2000);
            Bitmap32 whole(300, 64, 0xFF203040), band = whole;
            TextRenderer::draw(whole, text, lf, 0xFFFFFF00, rect, c.flags);
            TextRenderer::draw(band, lines, lf, 0xFFFFFF00, rect, c.flags);
            EXPECT_TRUE(band == whole);
        }
    }
}
