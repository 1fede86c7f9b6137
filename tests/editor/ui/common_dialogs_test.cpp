// The font choice: sizes in points against font heights, the choice kept
// by the font dialog (also for a face the system lacks), and a cancelled
// dialog that changes nothing.
#include "editor/ui/common_dialogs.h"

#include "editor/ui/modal.h"

#include <gtest/gtest.h>

using namespace zib;

TEST(FontChoice, SizesAndFontsConvertBothWays)
{
    EXPECT_EQ(fontHeightForSize(12), -16);
    EXPECT_EQ(fontHeightForSize(9), -12);
    EXPECT_EQ(fontSizeForHeight(-16), 12);
    EXPECT_EQ(fontSizeForHeight(16), 12);

    Font f;
    f.charSet = 129;
    f.style = fsUnderline | fsBold;
    const FontChoice c{"돋움", 20, 0x00336699, false, true};
    applyFontChoice(c, f);
    EXPECT_EQ(f.name, "돋움");
    EXPECT_EQ(f.height, -27);
    EXPECT_EQ(f.color, 0x00336699u);
    EXPECT_EQ(f.style, uint32_t(fsUnderline | fsItalic));
    EXPECT_EQ(f.charSet, 129);
    EXPECT_EQ(fontChoiceOf(f), c);
}

TEST(FontChoice, TheDialogKeepsTheChoiceAndCancelChangesNothing)
{
    const FontChoice c{"굴림", 12, 0x00FFFF, true, false};
    FontDialog dlg;
    dlg.setChoice(c);
    EXPECT_EQ(dlg.choice(), c);

    FontChoice f = c;
    {
        ScopedModalAnswer cancel([](QDialog& d) {
            static_cast<FontDialog&>(d).setChoice(FontChoice{"바탕", 30, 0, false, false});
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(chooseFont(nullptr, QStringLiteral("Font"), f));
    }
    EXPECT_EQ(f, c);
    uint32_t colour = 0x123456;
    {
        ScopedModalAnswer cancel([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(chooseColour(nullptr, QStringLiteral("색상선택"), colour));
    }
    EXPECT_EQ(colour, 0x123456u);
}
