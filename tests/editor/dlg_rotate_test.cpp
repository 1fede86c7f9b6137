// The rotation dialog: fields after clicks and steps, the preview turned and
// mirrored as the writer will do it, and a rotation code outside 0 to 4.
#include "editor/dlg_rotate.h"

#include "engine/cut_info.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zib;

namespace {

const Color32 kRed = color32(255, 0, 0);
const Color32 kGreen = color32(0, 255, 0);
const Color32 kBlue = color32(0, 0, 255);
const Color32 kWhite = color32(255, 255, 255);

// A 40 x 30 thumbnail in four quadrants: red, green over blue, white.
Bitmap32 quadrants()
{
    Bitmap32 b(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) b.setPixel(x, y, y < 15 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite));
    return b;
}

class RotateTest : public ::testing::Test {
protected:
    RotateTest()
    {
        for (int i = 0; i < 3; ++i) {
            auto c = std::make_unique<CutInfo>();
            c->picture = quadrants();
            owned.push_back(std::move(c));
            cuts.push_back(owned.back().get());
        }
        dlg.show();
    }
    int checkedCode() const
    {
        for (int c = 0; c < 5; ++c)
            if (dlg.rotationButton(c)->isChecked()) return c;
        return -1;
    }

    std::vector<std::unique_ptr<CutInfo>> owned;
    std::vector<CutInfo*> cuts;
    DlgRotate dlg;
};

}  // namespace

TEST_F(RotateTest, ShowsTheFirstCutsChoiceAndTurnsThePreview)
{
    cuts[0]->rotation = 3;
    cuts[0]->flipHorizontal = true;
    cuts[0]->flipVertical = true;
    dlg.setCuts(cuts);
    EXPECT_EQ(dlg.currentCut(), cuts[0]);
    EXPECT_EQ(checkedCode(), 3);
    EXPECT_TRUE(dlg.rotationButton(3)->objectName() == "rbR90");
    EXPECT_TRUE(dlg.hFlip()->isChecked());
    EXPECT_TRUE(dlg.vFlip()->isChecked());

    // Turned clockwise (30 x 40, shown 180 x 240 from x = 70), then mirrored
    // both ways: green top left, white top right, red bottom left, blue
    // bottom right.
    const Bitmap32& p = dlg.previewBitmap();
    ASSERT_EQ(p.width(), 320);
    EXPECT_EQ(p.pixel(90, 20), kGreen);
    EXPECT_EQ(p.pixel(230, 20), kWhite);
    EXPECT_EQ(p.pixel(90, 220), kRed);
    EXPECT_EQ(p.pixel(230, 220), kBlue);
    EXPECT_EQ(p.pixel(69, 120), 0u);
    EXPECT_NE(p.pixel(70, 120), 0u);
    EXPECT_NE(p.pixel(249, 120), 0u);
    EXPECT_EQ(p.pixel(250, 120), 0u);
}

TEST_F(RotateTest, LandscapeThumbnailTurnedAQuarterStandsUprightAndCentred)
{
    cuts[0]->rotation = 1;
    dlg.setCuts(cuts);
    const Bitmap32& p = dlg.previewBitmap();
    // Counter-clockwise: the top right (green) comes to the top left.
    EXPECT_EQ(p.pixel(90, 20), kGreen);
    EXPECT_EQ(p.pixel(230, 220), kBlue);
    EXPECT_EQ(p.pixel(160, 0) >> 24, 255u);
    EXPECT_EQ(p.pixel(160, 239) >> 24, 255u);
    EXPECT_EQ(p.pixel(30, 120), 0u);
    EXPECT_EQ(p.pixel(290, 120), 0u);
}

TEST_F(RotateTest, ClicksWriteIntoTheShownCutAtOnce)
{
    dlg.setCuts(cuts);
    QTest::mouseClick(dlg.rotationButton(2), Qt::LeftButton);
    EXPECT_EQ(cuts[0]->rotation, 2);
    EXPECT_EQ(dlg.previewBitmap().pixel(70, 20), kWhite);  // half turn: white top left
    QTest::mouseClick(dlg.hFlip(), Qt::LeftButton, {}, QPoint(8, 11));
    EXPECT_TRUE(cuts[0]->flipHorizontal);
    EXPECT_FALSE(cuts[0]->flipVertical);

    // Step to cut 1 and close with the window's close button: cut 0 keeps
    // what was chosen, cut 1 is unchanged.
    dlg.btnNextClick();
    EXPECT_EQ(dlg.currentCut(), cuts[1]);
    EXPECT_EQ(checkedCode(), 0);
    EXPECT_FALSE(dlg.hFlip()->isChecked());
    dlg.btnCloseClick();
    EXPECT_EQ(cuts[0]->rotation, 2);
    EXPECT_TRUE(cuts[0]->flipHorizontal);
    EXPECT_EQ(cuts[1]->rotation, 0);
    EXPECT_FALSE(cuts[1]->flipHorizontal);
}

TEST_F(RotateTest, SteppingStopsAtBothEnds)
{
    dlg.setCuts(cuts);
    dlg.btnPrevClick();
    EXPECT_EQ(dlg.cutIndex(), 0);
    for (int i = 0; i < 5; ++i) dlg.btnNextClick();
    EXPECT_EQ(dlg.cutIndex(), 2);
    EXPECT_EQ(dlg.currentCut(), cuts[2]);
}

TEST_F(RotateTest, OkStoresTheChoiceOnceMore)
{
    dlg.setCuts(cuts);
    dlg.btnNextClick();
    dlg.rotationButton(4)->setChecked(true);  // set without a click
    dlg.vFlip()->setChecked(true);
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(cuts[1]->rotation, 4);
    EXPECT_TRUE(cuts[1]->flipVertical);
    EXPECT_EQ(cuts[0]->rotation, 0);
}

TEST_F(RotateTest, ACodeOutsideTheFiveLoadsAsZero)
{
    cuts[0]->rotation = 2;
    cuts[1]->rotation = 9;
    cuts[2]->rotation = -1;
    dlg.setCuts(cuts);
    EXPECT_EQ(checkedCode(), 2);
    dlg.btnNextClick();
    // Not the previous cut's choice: the cut shows unturned.
    EXPECT_EQ(checkedCode(), 0);
    EXPECT_EQ(dlg.previewBitmap().pixel(70, 20), kRed);
    dlg.btnNextClick();
    EXPECT_EQ(checkedCode(), 0);
    EXPECT_EQ(cuts[1]->rotation, 0);  // stored when stepping on
    EXPECT_EQ(cuts[0]->rotation, 2);
    dlg.btnOkClick();
    EXPECT_EQ(cuts[2]->rotation, 0);
}

TEST_F(RotateTest, AnEmptyBasketChangesNothing)
{
    dlg.setCuts({});
    EXPECT_EQ(dlg.currentCut(), nullptr);
    QTest::mouseClick(dlg.rotationButton(1), Qt::LeftButton);
    QTest::mouseClick(dlg.hFlip(), Qt::LeftButton, {}, QPoint(8, 11));
    dlg.btnNextClick();
    dlg.btnPrevClick();
    dlg.btnOkClick();
    const Bitmap32& p = dlg.previewBitmap();
    for (int y = 0; y < p.height(); y += 10)
        for (int x = 0; x < p.width(); x += 10) ASSERT_EQ(p.pixel(x, y), 0u);
}
