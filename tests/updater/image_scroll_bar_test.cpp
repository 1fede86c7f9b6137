// The picture scroll bar: layout of the updater's bar, clamping and change
// events, an empty range, dragging, auto-repeat with a timer fired by hand,
// and the frames drawn when disabled.
#include "updater/image_scroll_bar.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace zib {
namespace {

class ManualTimer : public RepeatTimer {
public:
    void start(int ms) override
    {
        interval_ = ms;
        active_ = true;
    }
    void setInterval(int ms) override { interval_ = ms; }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    int interval() const override { return interval_; }
    void fire()
    {
        if (active_ && onTick)
            onTick();
    }

private:
    int interval_ = 0;
    bool active_ = false;
};

QImage strip(int frames, int w, int h)
{
    QImage img(frames * w, h, QImage::Format_ARGB32);
    for (int k = 0; k < frames; ++k) {
        QPainter p(&img);
        p.fillRect(QRect(k * w, 0, w, h), QColor::fromHsv(k * 60, 200, 200));
    }
    return img;
}

// The updater's bar: 14 x 135, vertical, arrows 11 x 16, thumb 11 x 42.
struct Bar {
    ImageScrollBar bar;
    ManualTimer* timer = new ManualTimer;
    Bar()
    {
        bar.setKind(ImageScrollBar::Vertical);
        bar.resize(14, 135);
        bar.setButtonLeftBmp(strip(5, 11, 16));
        bar.setButtonRightBmp(strip(5, 11, 16));
        bar.setButtonBarBmp(strip(2, 11, 42));
        bar.setBackGroundBmp(strip(1, 14, 40));
        bar.setRepeatTimer(std::unique_ptr<RepeatTimer>(timer));
    }
};

TEST(ImageScrollBar, LayoutOfTheUpdatersBar)
{
    Bar b;
    EXPECT_EQ(b.bar.firstArrowRect(), QRect(0, 0, 14, 16));
    EXPECT_EQ(b.bar.secondArrowRect(), QRect(0, 119, 14, 16));
    EXPECT_EQ(b.bar.thumbRect(), QRect(0, 16, 14, 42));  // position 0
    b.bar.setPosition(50);
    EXPECT_EQ(b.bar.thumbRect().top(), 46);
    EXPECT_EQ(b.bar.thumbRect().bottom() + 1, 88);
    b.bar.setPosition(100);
    EXPECT_EQ(b.bar.thumbRect().top(), 16 + 61);
    // A horizontal bar puts the arrows left and right, inset by BtnSpace.
    ImageScrollBar h;
    h.resize(100, 20);
    h.setBtnSpace(2);
    h.setButtonLeftBmp(strip(5, 10, 16));
    h.setButtonRightBmp(strip(5, 12, 16));
    h.setButtonBarBmp(strip(2, 8, 16));
    EXPECT_EQ(h.firstArrowRect(), QRect(2, 2, 10, 16));
    EXPECT_EQ(h.secondArrowRect(), QRect(100 - 2 - 12, 2, 12, 16));
    h.setPosition(100);  // track 100 - 10 - 12 - 8 - 4 = 66
    EXPECT_EQ(h.thumbRect(), QRect(66 + 2 + 10, 2, 8, 16));
}

TEST(ImageScrollBar, ClampingFiresOnce)
{
    Bar b;
    QSignalSpy change(&b.bar, &ImageScrollBar::change);
    b.bar.setPosition(150);
    EXPECT_EQ(b.bar.position(), 100);
    EXPECT_EQ(change.count(), 1);
    b.bar.setPosition(150);
    EXPECT_EQ(change.count(), 1);
    b.bar.setPosition(-5);
    EXPECT_EQ(b.bar.position(), 0);
    EXPECT_EQ(change.count(), 2);
    EXPECT_FALSE(b.bar.firstArrowEnabled());
    EXPECT_TRUE(b.bar.secondArrowEnabled());
    // A new range clamps the position and moves the thumb, also when the
    // position itself stays.
    b.bar.setPosition(50);
    b.bar.setMaxValue(200);
    EXPECT_EQ(b.bar.position(), 50);
    EXPECT_EQ(b.bar.thumbRect().top(), 16 + 61 * 50 / 200);
    b.bar.setMaxValue(50);
    EXPECT_FALSE(b.bar.secondArrowEnabled());
    EXPECT_EQ(b.bar.thumbRect().top(), 16 + 61);
    b.bar.setMaxValue(20);
    EXPECT_EQ(b.bar.position(), 20);
}

TEST(ImageScrollBar, EmptyRangeAndDragging)
{
    Bar b;
    b.bar.setMaxValue(0);
    EXPECT_EQ(b.bar.thumbRect().top(), 16);  // right after the first arrow
    QSignalSpy change(&b.bar, &ImageScrollBar::change);
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(7, 30));
    QTest::mouseMove(&b.bar, QPoint(7, 100));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(7, 100));
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(b.bar.thumbRect().top(), 16);

    // A range of 10 to 15 can be dragged; the thumb follows the mouse.
    Bar c;
    c.bar.setMinValue(10);
    c.bar.setMaxValue(15);
    EXPECT_EQ(c.bar.position(), 10);
    QTest::mousePress(&c.bar, Qt::LeftButton, {}, QPoint(7, 20));  // 4 pixels into the thumb
    QTest::mouseMove(&c.bar, QPoint(7, 20 + 40));
    EXPECT_EQ(c.bar.position(), 10 + 5 * 40 / 61);
    EXPECT_EQ(c.bar.thumbRect().top(), 16 + 40);
    QTest::mouseMove(&c.bar, QPoint(7, 200));
    EXPECT_EQ(c.bar.position(), 15);
    EXPECT_EQ(c.bar.thumbRect().top(), 16 + 61);
    QTest::mouseRelease(&c.bar, Qt::LeftButton, {}, QPoint(7, 200));
}

TEST(ImageScrollBar, HeldArrowRepeats)
{
    Bar b;
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(7, 125));  // the second arrow
    EXPECT_EQ(b.bar.position(), 1);
    EXPECT_TRUE(b.timer->active());
    EXPECT_EQ(b.timer->interval(), 500);
    b.timer->fire();
    EXPECT_EQ(b.bar.position(), 2);
    EXPECT_EQ(b.timer->interval(), 10);
    for (int i = 0; i < 150; ++i)
        b.timer->fire();
    EXPECT_EQ(b.bar.position(), 100);
    EXPECT_EQ(b.bar.secondArrowFrame(), 4);  // nothing more to go
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(7, 125));
    EXPECT_FALSE(b.timer->active());
    // The first arrow goes back.
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_EQ(b.bar.position(), 99);
    b.timer->fire();
    EXPECT_EQ(b.bar.position(), 98);
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(7, 3));
}

TEST(ImageScrollBar, Frames)
{
    Bar b;
    b.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
    b.bar.setPosition(50);
    EXPECT_EQ(b.bar.firstArrowFrame(), 0);
    EXPECT_EQ(b.bar.thumbFrame(), 0);
    QTest::mouseMove(&b.bar, QPoint(7, 60));  // over the thumb
    EXPECT_EQ(b.bar.thumbFrame(), 1);
    QTest::mouseMove(&b.bar, QPoint(7, 5));  // over the first arrow
    EXPECT_EQ(b.bar.firstArrowFrame(), 2);
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(7, 5));
    EXPECT_EQ(b.bar.firstArrowFrame(), 3);
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(7, 5));
    b.bar.setEnabled(false);
    EXPECT_EQ(b.bar.firstArrowFrame(), 4);
    EXPECT_EQ(b.bar.secondArrowFrame(), 4);
    EXPECT_EQ(b.bar.thumbFrame(), -1);
    // It paints without fault in every state, with the transparent colour too.
    b.bar.setTransParent(true);
    b.bar.setBGBevel(3);
    EXPECT_FALSE(b.bar.grab().isNull());
}

}  // namespace
}  // namespace zib
