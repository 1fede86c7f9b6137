/*
 * Drives an ImageButton with hand-made mouse, enter and leave events and checks its state, the
 * picture it shows, where its caption sits and its clicked signal. Fixture holds one button and
 * four solid 61 x 22 pictures in distinct colours, so one grabbed pixel tells which picture was
 * painted. Events sent through QApplication::sendEvent reach the button at once with no shown
 * window. The tests that show the button use the window-level helpers instead, so the window
 * system builds the double clicks and tracks the pointer. MouseLog records which presses, releases
 * and double clicks reach the button.
 */
#include "controls/image_button.h"
#include "tests/common/window_mouse.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zib;

namespace {

// A picture of one colour, so any pixel of the painted button tells which picture was drawn.
QImage solid(int w, int h, QRgb c)
{
    // ARGB32 keeps the 0xFF alpha byte given in each colour, so a grabbed pixel can be compared
    // with the picture's own pixel.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // A move changes no button, so it names NoButton; presses and releases name the left button.
    // buttons is what stays held after the event: LeftButton for a press or a held move, NoButton
    // for a release.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void enter(QWidget* w)
{
    // Local and window positions are both (1, 1), inside the button; the global one is mapped from
    // it.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(w->mapToGlobal(QPoint(1, 1))));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    // A plain Leave event; it carries no position.
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

struct Fixture {
    ImageButton b;
    // Blue, green, red and grey at one size, so no setter resizes an auto-sized button to
    // something else mid-test.
    QImage up = solid(61, 22, 0xFF0000FF);
    QImage down = solid(61, 22, 0xFF00FF00);
    QImage active = solid(61, 22, 0xFFFF0000);
    QImage disabled = solid(61, 22, 0xFF808080);
};

}  // namespace

TEST(ImageButton, DefaultsAndAutoSize)
{
    ImageButton b;
    // A new button is 105 x 105 until a picture sizes it.
    EXPECT_EQ(b.width(), 105);
    EXPECT_EQ(b.height(), 105);
    EXPECT_TRUE(b.caption().isEmpty());
    EXPECT_EQ(b.offsetX(), 2);
    EXPECT_EQ(b.offsetY(), 2);
    EXPECT_TRUE(b.autoSize());
    EXPECT_EQ(b.currentPicture(), nullptr);

    // With auto size on, the normal picture's 61 x 22 becomes the button's size.
    b.setImageUp(solid(61, 22, 0xFF0000FF));
    EXPECT_EQ(b.size(), QSize(61, 22));

    // Without auto size a new picture keeps the size; writing AutoSize
    // (even false) takes the picture's size once.
    ImageButton fixed;
    fixed.setAutoSize(false);
    fixed.setImageUp(solid(30, 10, 0xFF0000FF));
    EXPECT_EQ(fixed.size(), QSize(105, 105));
    // This second write resizes to the 30 x 10 picture set earlier; the first, made before any
    // picture, left 105 x 105.
    fixed.setAutoSize(false);
    EXPECT_EQ(fixed.size(), QSize(30, 10));
}

TEST(ImageButton, PictureByState)
{
    Fixture f;
    f.b.setImageUp(f.up);
    f.b.setImageDown(f.down);

    // No active picture: hover shows the normal one.
    enter(&f.b);
    // Entering alone puts the button in hover, and with no active picture the normal picture
    // stands in.
    EXPECT_EQ(f.b.state(), ImageButton::StateHover);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageUp());
    // Setting the active picture while hovering switches at once; currentPicture is compared by
    // address, so it must point at the button's stored picture.
    f.b.setImageActive(f.active);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageActive());
    leave(&f.b);
    EXPECT_EQ(f.b.state(), ImageButton::StateUp);

    // Disabled without a disabled picture: the state's picture.
    f.b.setEnabled(false);
    // Disabled with no disabled picture: the up state's picture still shows.
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageUp());
    f.b.setImageDisable(f.disabled);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageDisable());
    f.b.setEnabled(true);

    // Checked shows the pressed picture; without one it changes nothing.
    f.b.setChecked(true);
    // Checked but not pressed: the down picture shows.
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageDown());
    ImageButton plain;
    plain.setImageUp(f.up);
    plain.setChecked(true);
    EXPECT_EQ(plain.currentPicture(), &plain.imageUp());
}

TEST(ImageButton, PressDragOffAndBackThenOneClick)
{
    Fixture f;
    f.b.setImageUp(f.up);
    f.b.setImageDown(f.down);
    f.b.setImageActive(f.active);
    f.b.setCaption("OK");
    QSignalSpy clicks(&f.b, &ImageButton::clicked);

    // A press inside at (5, 5) gives the down state and shifts the caption rectangle by the
    // default offsets (2, 2).
    mouse(&f.b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_TRUE(f.b.isPressed());
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageDown());
    EXPECT_EQ(f.b.captionRect(), f.b.rect().translated(2, 2));

    // Dragged off at (200, 5) while held: the state falls back to hover, not up, the active
    // picture shows and the caption goes back unshifted.
    mouse(&f.b, QEvent::MouseMove, {200, 5}, Qt::LeftButton);
    EXPECT_EQ(f.b.state(), ImageButton::StateHover);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageActive());
    EXPECT_EQ(f.b.captionRect(), f.b.rect());

    // Back inside while still held: down again, with the down picture.
    mouse(&f.b, QEvent::MouseMove, {6, 6}, Qt::LeftButton);
    EXPECT_EQ(f.b.state(), ImageButton::StateDown);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageDown());

    // Released inside: one click, and the state is up, not hover, though the pointer is still over
    // the button.
    mouse(&f.b, QEvent::MouseButtonRelease, {6, 6}, Qt::NoButton);
    EXPECT_EQ(f.b.state(), ImageButton::StateUp);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageUp());
    EXPECT_EQ(clicks.count(), 1);

    // Released away from the button: no click.
    mouse(&f.b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    // Pressed inside but dragged off before the release.
    mouse(&f.b, QEvent::MouseMove, {200, 5}, Qt::LeftButton);
    mouse(&f.b, QEvent::MouseButtonRelease, {200, 5}, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ImageButton, DisabledIgnoresTheMouse)
{
    Fixture f;
    f.b.setImageUp(f.up);
    f.b.setImageDown(f.down);
    // Disabled before any mouse event; the press and release below must neither set the pressed
    // flag nor emit clicked.
    f.b.setEnabled(false);
    QSignalSpy clicks(&f.b, &ImageButton::clicked);
    mouse(&f.b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    mouse(&f.b, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_FALSE(f.b.isPressed());
    EXPECT_EQ(f.b.state(), ImageButton::StateUp);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ImageButton, PaintsTheChosenPicture)
{
    Fixture f;
    f.b.setImageUp(f.up);
    f.b.setImageDown(f.down);
    // (30, 11) is the middle of the 61 x 22 button; no caption is set, so the pixel is the
    // picture's own.
    EXPECT_EQ(f.b.grab().toImage().pixel(30, 11), f.up.pixel(0, 0));
    mouse(&f.b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(f.b.grab().toImage().pixel(30, 11), f.down.pixel(0, 0));
}

namespace {

// The box of the caption's white ink on a button painted black.
QRect captionInk(ImageButton& b)
{
    const QImage img = b.grab().toImage();
    QRect r;
    // A pixel counts as ink when its green is above 128: the black pictures have green 0 and white
    // text has 255.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGreen(img.pixel(x, y)) > 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

}  // namespace

// Pressed, the caption moves by the offsets also while the checked picture
// is shown.
TEST(ImageButton, CaptionMovesWhenPressedAlsoWhenChecked)
{
    Fixture f;
    // Up and down pictures are both black, so a press changes nothing in the grab but the
    // caption's place.
    const QImage black = solid(61, 22, 0xFF000000);
    f.b.setImageUp(black);
    f.b.setImageDown(black);
    f.b.setCaption("OK");
    f.b.setCaptionColor(Qt::white);
    f.b.setOffsetX(3);
    f.b.setOffsetY(2);
    // Checked shows the down picture with no press, but the caption stays unshifted until an
    // actual press.
    f.b.setChecked(true);
    const QRect still = captionInk(f.b);
    ASSERT_FALSE(still.isEmpty());
    EXPECT_EQ(f.b.captionRect(), f.b.rect());
    mouse(&f.b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(f.b.currentPicture(), &f.b.imageDown());
    EXPECT_EQ(f.b.captionRect(), f.b.rect().translated(3, 2));
    // The ink moves by exactly the offsets (3, 2), not the default (2, 2).
    EXPECT_EQ(captionInk(f.b), still.translated(3, 2));
    mouse(&f.b, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(captionInk(f.b), still);
}

namespace {

// The mouse events that reach a widget, by type.
class MouseLog : public QObject {
public:
    // Installed on the button itself, so it sees each event before the button does.
    explicit MouseLog(QWidget* w) { w->installEventFilter(this); }
    QList<QEvent::Type> types;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            types << e->type();
            break;
        default:
            break;
        }
        // Returning false passes every event on to the button, so logging changes nothing the test
        // measures.
        return false;
    }
};

}  // namespace

// A double click is one click, whether the window system makes it of two
// quick presses or the events come to the button one by one; the button
// ends up.
TEST(ImageButton, DoubleClickIsOneClick)
{
    // The same four events reach the button both ways, as the assertion below checks; only their
    // source differs.
    for (bool throughWindow : {true, false}) {
        SCOPED_TRACE(throughWindow ? "through the window" : "to the button");
        Fixture f;
        f.b.setImageUp(f.up);
        f.b.setImageDown(f.down);
        f.b.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.b));
        QSignalSpy clicks(&f.b, &ImageButton::clicked);
        MouseLog log(&f.b);
        if (throughWindow) {
            zib::test::windowDoubleClick(&f.b);
        } else {
            // Sent one by one, these must reach the button as the same press, release, double
            // click and release the window system makes.
            QTest::mousePress(&f.b, Qt::LeftButton);
            QTest::mouseRelease(&f.b, Qt::LeftButton);
            QTest::mouseDClick(&f.b, Qt::LeftButton);
            QTest::mouseRelease(&f.b, Qt::LeftButton);
        }
        ASSERT_EQ(log.types, QList<QEvent::Type>({QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
        // The double-click press must not count as a second click, and the final release leaves
        // the button up.
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_FALSE(f.b.isPressed());
        EXPECT_EQ(f.b.state(), ImageButton::StateUp);
        // After both clicks the up picture is painted, not the down one.
        EXPECT_EQ(f.b.grab().toImage().pixel(30, 11), f.up.pixel(0, 0));
    }
}

// Held, a button shows its pressed picture; without one the picture it
// showed under the pointer: the hover picture, else the normal one.  So
// also after the pointer went off and came back while held.
TEST(ImageButton, HeldShowsThePressedPictureElseTheHoverOne)
{
    const QImage up = solid(61, 22, 0xFF0000FF);
    const QImage down = solid(61, 22, 0xFF00FF00);
    const QImage active = solid(61, 22, 0xFFFF0000);
    const struct Case {
        const char* name;
        bool hasDown, hasActive;
        // held is the colour expected while the button is held: the down picture if set, else the
        // active one, else the normal one.
        QRgb held;
    } cases[] = {
        {"all three", true, true, down.pixel(0, 0)},
        {"no pressed picture", false, true, active.pixel(0, 0)},
        {"only the normal picture", false, false, up.pixel(0, 0)},
        {"no hover picture", true, false, down.pixel(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 60);
        ImageButton b(&window);
        b.move(10, 10);
        b.setImageUp(up);
        if (c.hasDown)
            b.setImageDown(down);
        if (c.hasActive)
            b.setImageActive(active);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(&b, &ImageButton::clicked);
        auto shown = [&] { return b.grab().toImage().pixel(30, 11); };

        // Moving in before the press puts the button in hover, so the hover picture is the one
        // shown under the pointer.
        zib::test::windowMove(&b, {20, 10});
        zib::test::windowPress(&b, {20, 10});
        ASSERT_TRUE(b.isPressed());
        EXPECT_EQ(shown(), c.held);
        // (190, 50) in the window lies outside the button, which spans x 10 to 70 and y 10 to 31,
        // so this takes the pointer off while held.
        zib::test::windowMove(&window, {190, 50});
        EXPECT_EQ(b.state(), ImageButton::StateHover);
        // Back inside at (25, 12) while held: down again, with the same held colour.
        zib::test::windowMove(&b, {25, 12});
        EXPECT_EQ(b.state(), ImageButton::StateDown);
        EXPECT_EQ(shown(), c.held);
        zib::test::windowRelease(&b, {25, 12});
        // After the release the normal picture shows, though the pointer is still over the button.
        EXPECT_EQ(shown(), up.pixel(0, 0));
        EXPECT_EQ(clicks.count(), 1);
    }
}
