// The main window's picture buttons under the mouse as the window system
// drives it.
#include "capture_test_support.h"

#include "controls/image_button.h"
#include "tests/common/window_mouse.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::capture;
using namespace zib::capture::test;

// A double click on the record button starts one recording (and leaves it
// running); on the snapshot button it takes one picture.
TEST(ControlFormButtons, ADoubleClickActsOnce)
{
    for (bool record : {true, false}) {
        SCOPED_TRACE(record ? "record" : "snapshot");
        CaptureFixture fx;
        ControlForm& form = fx.make();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        zib::test::windowDoubleClick(record ? form.btnCapture : form.btnSnapShot);
        form.waitForSnapshots();
        EXPECT_EQ(fx.fake->calls.filter("startRecording").size(), record ? 1 : 0);
        EXPECT_FALSE(fx.fake->calls.contains("stopRecording"));
        EXPECT_EQ(form.isRecording(), record);
        EXPECT_EQ(form.strip().count(), record ? 0 : 1);
    }
}

// A double click on the strip's paging arrows pages by one file.
TEST(ControlFormButtons, ADoubleClickOnAPagingArrowPagesOnce)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actExpand->trigger();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 7; ++i)
        form.strip().add("/nowhere/snap" + std::to_string(i) + ".jpg");
    ASSERT_EQ(form.strip().firstShown(), 3);
    zib::test::windowDoubleClick(form.imgPrev);
    EXPECT_EQ(form.strip().firstShown(), 2);
    zib::test::windowDoubleClick(form.imgNext);
    EXPECT_EQ(form.strip().firstShown(), 3);
}

namespace {

// The pixels in which two pictures of a button differ, leaving out where its
// caption is drawn (it moves while the button is held).
int differingPixels(const ImageButton& b, const QImage& one, const QImage& other)
{
    QRegion caption;
    if (!b.caption().isEmpty()) {
        const QRect text =
            b.fontMetrics().boundingRect(b.rect(), Qt::AlignCenter, b.caption()).adjusted(-1, -1, 1, 1);
        caption = QRegion(text) + text.translated(b.offsetX(), b.offsetY());
    }
    int n = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            n += !caption.contains(QPoint(x, y)) && one.pixel(x, y) != other.pixel(x, y);
    return n;
}

}  // namespace

// The window's buttons without a pressed picture show their hover picture
// while held, not the bare window under them.
TEST(ControlFormButtons, AHeldButtonWithoutAPressedPictureShowsItsHoverPicture)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actExpand->trigger();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The pointer comes in over a bare corner of the window.
    const QPoint corner(form.width() - 2, form.height() - 2);
    zib::test::windowMove(&form, corner);
    int checked = 0;
    for (ImageButton* b : form.findChildren<ImageButton*>()) {
        if (!b->imageDown().isNull() || !b->isEnabled() || !b->isVisible())
            continue;
        SCOPED_TRACE(b->objectName().toStdString());
        ++checked;
        const QImage up = b->grab().toImage();
        zib::test::windowMove(b, {});
        const QImage hover = b->grab().toImage();
        EXPECT_GT(differingPixels(*b, hover, up), 0);
        zib::test::windowPress(b);
        ASSERT_TRUE(b->isPressed());
        EXPECT_EQ(differingPixels(*b, b->grab().toImage(), hover), 0);
        // Released off the button: no click.
        zib::test::windowMove(&form, corner);
        zib::test::windowRelease(&form, corner);
        EXPECT_FALSE(b->isPressed());
    }
    EXPECT_GE(checked, 6);
}
