// Text boxes: the drawing, which keeps the glyphs' coverage between frames,
// gives exactly what the text renderer draws, wherever the box lies.
#include "engine/text_box.h"

#include "platform/textrenderer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zib
