// Text boxes: the drawing, which keeps the glyphs' coverage between frames,
// gives exactly what the text renderer draws, wherever the box lies.
#include "engine/text_box.h"

#include "platform/textrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace zib {
namespace {

Bitmap32 background()
{
    Bitmap32 b(200, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            b.setPixel(x, y, color32(x, y * 2, 90));
    return b;
}

TEST(TextBox, DrawsWhatTheRendererDrawsAlsoWhenTheBoxMovesOrLeavesTheFrame)
{
    const std::vector<std::string> lines = {"자막 AB", "second"};
    const TextBoxStyle style{"굴림", 0x0000FFFF, true, false};
    const QRect boxes[] = {QRect(10, 20, 150, 60),  QRect(30, 25, 150, 60),   QRect(-40, 70, 150, 60),
                           QRect(120, -30, 150, 60), QRect(10, 20, 150, 60),  QRect(0, 0, 200, 120)};
    for (int round = 0; round < 2; ++round) {  // the second round draws from what was kept
        for (const QRect& box : boxes) {
            SCOPED_TRACE(std::to_string(box.x()) + "," + std::to_string(box.y()) + " " + std::to_string(round));
            Bitmap32 ours = background();
            ASSERT_TRUE(drawTextBox(ours, box, lines, style));

            const TextCell cell = textCellFor(lines, true, false, box.width(), box.height());
            const LogFontA lf = textBoxFont(LogFontA{}, cell, true, false, "굴림");
            Bitmap32 theirs = background();
            TextRenderer::draw(theirs, "자막 AB\r\nsecond", lf, winColorToColor32(0x0000FFFF), box, dtLeft | dtTop);
            EXPECT_TRUE(ours == theirs);
            EXPECT_FALSE(ours == background());
        }
        // Another text of the same size is not taken for the first.
        Bitmap32 a = background(), b = background();
        drawTextBox(a, boxes[0], {"other"}, style);
        TextRenderer::draw(b, "other", textBoxFont(LogFontA{}, textCellFor({"other"}, true, false, 150, 60), true, false,
                                                   "굴림"),
                           winColorToColor32(0x0000FFFF), boxes[0], dtLeft | dtTop);
        EXPECT_TRUE(a == b);
    }
}

// What TextRenderer::draw gives for the same text in the same box.
Bitmap32 drawnByTheRenderer(const Bitmap32& background, const QRect& box, const std::vector<std::string>& lines,
                            const TextBoxStyle& style)
{
    const TextCell cell = textCellFor(lines, style.bold, style.italic, box.width(), box.height());
    const LogFontA lf = textBoxFont(LogFontA{}, cell, style.bold, style.italic, style.face);
    std::string text;
    for (const std::string& l : lines)
        text += (text.empty() ? "" : "\r\n") + l;
    Bitmap32 out = background;
    TextRenderer::draw(out, text, lf, winColorToColor32(style.colour), box, dtLeft | dtTop);
    return out;
}

// A box far larger than the frame costs what the frame shows: no buffer of
// the text path is larger than the frame's picture, and the pixels are the
// renderer's, wherever the box lies.
TEST(TextBox, ABoxLargerThanTheFrameIsRasterisedOnlyWhereItLies)
{
    const std::vector<std::string> lines = {"큰 자막", "BIG"};
    const TextBoxStyle style{"굴림", 0x00FFFFFF, false, false};
    const int big = 1 << 24;
    const QRect boxes[] = {QRect(0, 0, 10000, 10000),           QRect(-600, -2000, 10000, 10000),
                           QRect(-5000, -9800, 10000, 10000),     QRect(150, -100, 10000, 400),
                           QRect(0, 0, big, big),                 QRect(-100000, -1500, big, big),
                           QRect(-150000, -2200, big, big),       QRect(-big + 100, -big + 100, big, big)};
    const Bitmap32 bg = background();
    int inked = 0;
    for (const QRect& box : boxes) {
        SCOPED_TRACE(std::to_string(box.x()) + "," + std::to_string(box.y()) + " " + std::to_string(box.width()));
        size_t largest = 0;
        TextRenderer::setAllocationWatcher([&](size_t n) { largest = std::max(largest, n); });
        Bitmap32 ours = bg;
        const bool drew = drawTextBox(ours, box, lines, style);
        TextRenderer::setAllocationWatcher({});
        EXPECT_TRUE(drew);
        EXPECT_LE(largest, size_t(4) * 200 * 120);
        EXPECT_TRUE(ours == drawnByTheRenderer(bg, box, lines, style));
        inked += ours != bg;
    }
    // Where the letters' strokes cross the frame.
    EXPECT_GE(inked, 3);
}

// A drawing whose buffers cannot be had fails with std::bad_alloc and leaves
// what was kept as it was: the next paint of the same text, and of every
// text kept before, gives the right pixels.
TEST(TextBox, AFailedDrawingLeavesTheKeptTextsWhole)
{
    const TextBoxStyle style{"굴림", 0x0000FFFF, false, false};
    const QRect box(10, 20, 150, 60);
    for (int failing : {1, 2}) {  // the coverage, then the glyph picture
        SCOPED_TRACE(failing);
        // Every kept entry holds one of these texts, all of the same size.
        std::vector<std::vector<std::string>> kept;
        for (int i = 0; i < 20; ++i) {
            kept.push_back({"text " + std::to_string(i) + " " + std::to_string(failing)});
            Bitmap32 b = background();
            drawTextBox(b, box, kept.back(), style);
        }
        const std::vector<std::string> fresh = {"새 글자 " + std::to_string(failing)};
        int calls = 0;
        TextRenderer::setAllocationWatcher([&](size_t) {
            if (++calls == failing)
                throw std::bad_alloc();
        });
        Bitmap32 failed = background();
        EXPECT_THROW(drawTextBox(failed, box, fresh, style), std::bad_alloc);
        TextRenderer::setAllocationWatcher({});
        EXPECT_EQ(calls, failing);

        Bitmap32 again = background();
        ASSERT_TRUE(drawTextBox(again, box, fresh, style));
        EXPECT_TRUE(again == drawnByTheRenderer(background(), box, fresh, style));
        // Moved by a pixel, from what is now kept.
        again = background();
        ASSERT_TRUE(drawTextBox(again, box.translated(1, 0), fresh, style));
        EXPECT_TRUE(again == drawnByTheRenderer(background(), box.translated(1, 0), fresh, style));
        for (size_t i = kept.size() - 15; i < kept.size(); ++i) {
            Bitmap32 b = background();
            drawTextBox(b, box, kept[i], style);
            EXPECT_TRUE(b == drawnByTheRenderer(background(), box, kept[i], style)) << i;
        }
    }
}

}  // namespace
}  // namespace zib
