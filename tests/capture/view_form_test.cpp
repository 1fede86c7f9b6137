// The preview window's size, frame and shape, and where the two windows go.
#include "capture/placement.h"
#include "capture/view_form.h"
#include "tests/capture/capture_test_support.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace zib::capture;
using zib::capture::test::ScreenSize;

// The window is the video plus a frame: 15 pixels on the left and on the right, a 29-pixel title
// above and 14 pixels below, so 320x240 gives 350x283.
TEST(ViewForm, SizedForAVideo)
{
    ScreenSize screen({1024, 768});
    ViewForm v;
    // Returns false here; it returns true only in the full-screen case below.
    EXPECT_FALSE(v.sizeForVideo(320, 240));
    EXPECT_EQ(v.size(), QSize(350, 283));
    EXPECT_EQ(v.getVideoRect(), QRect(15, 29, 320, 240));
    EXPECT_EQ(v.videoWindow()->geometry(), QRect(15, 29, 320, 240));
    EXPECT_EQ(v.lblSize->text(), "320 x 240");
    EXPECT_GE(v.lblSize->width(), v.lblSize->sizeHint().width());
    EXPECT_TRUE(v.getVideoRect().contains(v.lblSize->geometry()));
    EXPECT_FALSE(v.lblStatus->isHidden());
    // The frame pieces lie where they are drawn.
    EXPECT_EQ(v.imgRT->geometry(), QRect(350 - 46, 0, 46, 29));
    // The top strip runs from 15 + 173 to the start of the 46-wide right corner, so it is 116
    // wide.
    EXPECT_EQ(v.imgT->geometry(), QRect(15 + 173, 0, 350 - 46 - 15 - 173, 29));
    EXPECT_EQ(v.imgRB->pos(), QPoint(350 - 15, 283 - 14));
    // y 10 lies within the 29-pixel title. x 100 is left of the top strip, which starts at 188,
    // and x 250 is within it; y 100 is inside the video.
    EXPECT_TRUE(v.onTitle(QPoint(100, 10)));
    EXPECT_TRUE(v.onTitle(QPoint(250, 10)));
    EXPECT_FALSE(v.onTitle(QPoint(100, 100)));
}

TEST(ViewForm, FillsTheScreenWhenTheVideoIsAsLarge)
{
    ScreenSize screen({1024, 768});
    ViewForm v;
    // A video the size of the screen gives a window that covers the whole screen, with no frame
    // around it.
    EXPECT_TRUE(v.sizeForVideo(1024, 768));
    EXPECT_EQ(v.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(v.lblSize->text(), "1024 x 768");
}

TEST(ViewForm, NarrowVideoHidesTheStatus)
{
    ScreenSize screen({1024, 768});
    ViewForm v;
    // A 176-wide video hides the status label, and a 320-wide video shows it again.
    v.sizeForVideo(176, 144);
    EXPECT_TRUE(v.lblStatus->isHidden());
    v.sizeForVideo(320, 240);
    EXPECT_FALSE(v.lblStatus->isHidden());
}

TEST(ViewForm, StatusTexts)
{
    ViewForm v;
    v.setRecordStatus(true);
    EXPECT_EQ(v.lblStatus->text(), "( Record )");
    EXPECT_NE(v.lblStatus->styleSheet().indexOf("#FF0000"), -1);
    v.setRecordStatus(false);
    EXPECT_EQ(v.lblStatus->text(), "( Preview )");
}

TEST(ViewForm, ShapeCutsTheFuchsiaCorners)
{
    ScreenSize screen({1024, 768});
    ViewForm v;
    v.sizeForVideo(320, 240);
    const QRegion& r = v.windowRegion();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_FALSE(r.contains(QPoint(0, 0)));      // rounded top-left corner
    EXPECT_FALSE(r.contains(QPoint(349, 0)));    // rounded top-right corner
    EXPECT_TRUE(r.contains(QPoint(175, 140)));   // the video
    EXPECT_TRUE(r.contains(QPoint(175, 0)));     // the title bar
    EXPECT_FALSE(r.contains(QPoint(349, 282)));  // bottom-right corner
}

TEST(Placement, BottomRightAndCentred)
{
    // The main window's top-left corner is the screen size minus its own size: 1024 - 350 = 674
    // and 768 - 64 = 704.
    EXPECT_EQ(placeBottomRight({1024, 768}, {350, 64}), QPoint(674, 704));
    struct Case {
        QSize screen, view, main;
        // In the first case, the x is (1024 - 350) / 2 = 337. The two heights add up to 347, and
        // (768 - 347) / 2 rounds down to 210, so the main window sits at 210 + 283 = 493.
        QPoint wantView, wantMain;
    } cases[] = {
        {{1024, 768}, {350, 283}, {350, 64}, {337, 210}, {337, 493}},
        {{1024, 768}, {205, 187}, {350, 64}, {337, 258}, {265, 445}},  // -145 / 2 is -72
        {{1025, 769}, {351, 283}, {350, 176}, {337, 155}, {337, 438}},
    };
    for (const auto& c : cases) {
        const CentredPlacement p = placeWindowsCentred(c.screen, c.view, c.main);
        EXPECT_EQ(p.view, c.wantView);
        EXPECT_EQ(p.main, c.wantMain);
    }
}
