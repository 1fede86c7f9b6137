#include "controls/frm_base.h"
#include "tests/common/window_mouse.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

using namespace zib;

namespace {

void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at pos of child w, moves by delta, releases.
void drag(QWidget* w, QPoint pos, QPoint delta)
{
    send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, pos + delta, Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, pos + delta, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST(FrmBase, LayoutFollowsTheSize)
{
    FrmBase f;
    EXPECT_EQ(f.size(), QSize(546, 480));
    EXPECT_EQ(f.imgCaption()->geometry(), QRect(0, 0, 234, 31));
    EXPECT_EQ(f.imgTopFrame()->geometry(), QRect(234, 0, 312, 31));
    EXPECT_EQ(f.btnClose()->geometry(), QRect(524, 9, 12, 11));
    EXPECT_EQ(f.btnMaximize()->geometry(), QRect(507, 9, 12, 11));
    EXPECT_EQ(f.btnMinimize()->geometry(), QRect(489, 9, 12, 11));
    // The frame pieces where the stored layout has them.
    auto piece = [&](const char* name) { return f.findChild<QWidget*>(name)->geometry(); };
    EXPECT_EQ(piece("imgLeftFrame"), QRect(0, 31, 5, 443));
    EXPECT_EQ(piece("imgRightFrame"), QRect(541, 31, 5, 443));
    EXPECT_EQ(piece("imgBottomFrame"), QRect(0, 474, 546, 5));
    f.setBodySize(458, 545);
    EXPECT_EQ(f.body()->size(), QSize(458, 545));
    EXPECT_EQ(f.btnClose()->x(), f.width() - 22);
    // Anchored pieces keep their distances to the edges.
    EXPECT_EQ(piece("imgLeftFrame"), QRect(0, 31, 5, f.height() - 37));
    EXPECT_EQ(piece("imgRightFrame"), QRect(f.width() - 5, 31, 5, f.height() - 37));
    EXPECT_EQ(piece("imgBottomFrame"), QRect(0, f.height() - 6, f.width(), 5));
    EXPECT_EQ(f.body()->geometry(), QRect(5, 31, 458, 545));
}

TEST(FrmBase, DragsByCaptionOnly)
{
    FrmBase f;
    f.move(100, 100);
    f.show();
    const QPoint start = f.pos();

    drag(f.imgCaption(), {50, 10}, {30, 20});
    EXPECT_EQ(f.pos(), start + QPoint(30, 20));

    const QPoint afterCaption = f.pos();
    drag(f.imgTopFrame(), {50, 10}, {-10, 5});
    EXPECT_EQ(f.pos(), afterCaption + QPoint(-10, 5));

    const QPoint afterTop = f.pos();
    drag(f.btnClose(), {3, 3}, {40, 40});
    EXPECT_EQ(f.pos(), afterTop);
    EXPECT_TRUE(f.onCaption({100, 10}));
    EXPECT_FALSE(f.onCaption({2, 100}));     // left frame edge
    EXPECT_FALSE(f.onCaption({528, 12}));    // close button
}

// The close button (and Escape) ends a form with the cancel result, 2, the
// same value in every form built on this one.
TEST(FrmBase, CloseMeansCancel)
{
    for (bool escape : {false, true}) {
        FrmBase f;
        f.show();
        QSignalSpy finished(&f, &QDialog::finished);
        if (escape) {
            f.reject();
        } else {
            send(f.btnClose(), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
            send(f.btnClose(), QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.first().first().toInt(), FrmBase::ResultCancel);
        EXPECT_EQ(f.result(), 2);
        EXPECT_FALSE(f.isVisible());
    }
}

TEST(FrmBase, MaximiseTogglesTheMainForm)
{
    FrmBase mainForm;
    mainForm.show();
    FrmBase::setMainForm(&mainForm);
    FrmBase dialog;
    dialog.show();

    // Double click on a caption whose maximise button is hidden: nothing.
    dialog.btnMaximize()->hide();
    send(dialog.imgCaption(), QEvent::MouseButtonDblClick, {20, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(mainForm.isMaximized());
    EXPECT_FALSE(dialog.isMaximized());

    // The dialog's maximise button toggles the main form, not the dialog.
    dialog.btnMaximize()->show();
    dialog.btnMaximizeClick();
    EXPECT_TRUE(mainForm.isMaximized());
    EXPECT_FALSE(dialog.isMaximized());
    send(mainForm.imgCaption(), QEvent::MouseButtonDblClick, {20, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(mainForm.isMaximized());
    FrmBase::setMainForm(nullptr);
}

namespace {

// A form whose caption moves hand the pointer to a window system that can
// move windows; the test counts them.
struct MovableForm {
    MovableForm()
    {
        form.move(100, 100);
        form.captionMover().setSystemMove([this](QWindow* w) {
            EXPECT_EQ(w, form.windowHandle());
            ++systemMoves;
            return true;
        });
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    FrmBase form;
    int systemMoves = 0;
};

}  // namespace

// The window system gets the pointer only once it has gone the drag
// distance with the button held on the caption; a press alone moves
// nothing.
TEST(FrmBase, CaptionMoveStartsOnceThePointerMoves)
{
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    ASSERT_GT(distance, 1);
    for (QLabel* (FrmBase::*part)() const : {&FrmBase::imgCaption, &FrmBase::imgTopFrame}) {
        MovableForm m;
        QWidget* caption = (m.form.*part)();
        const QPoint at(60, 12);
        zib::test::windowPress(caption, at);
        EXPECT_EQ(m.systemMoves, 0);
        zib::test::windowMove(caption, at + QPoint(distance - 1, 0));
        EXPECT_EQ(m.systemMoves, 0);
        zib::test::windowMove(caption, at + QPoint(distance, 0));
        EXPECT_EQ(m.systemMoves, 1);
        zib::test::windowMove(caption, at + QPoint(distance + 20, 5));
        zib::test::windowRelease(caption, at + QPoint(distance + 20, 5));
        EXPECT_EQ(m.systemMoves, 1);

        // A click moves nothing.
        zib::test::windowPress(caption, at);
        zib::test::windowRelease(caption, at);
        EXPECT_EQ(m.systemMoves, 1);
    }
}

// A double click on the caption toggles the main window between maximised
// and normal and hands nothing to the window system.
TEST(FrmBase, DoubleClickOnTheCaptionTogglesMaximised)
{
    MovableForm m;
    FrmBase::setMainForm(&m.form);
    ASSERT_FALSE(m.form.isMaximized());
    zib::test::windowDoubleClick(m.form.imgCaption(), {40, 12});
    EXPECT_TRUE(m.form.isMaximized());
    zib::test::windowDoubleClick(m.form.imgTopFrame(), {40, 12});
    EXPECT_FALSE(m.form.isMaximized());
    EXPECT_EQ(m.systemMoves, 0);
    FrmBase::setMainForm(nullptr);
}

// The forms show the letters of code page 949 in full: the postal mark ㉾
// as a letter as large as a syllable (the face the system would pick for it
// has a dot in its place), in a label and in a memo of a form.  Latin
// letters keep the face the system takes for Tahoma.
TEST(FrmBase, ThePostalMarkShowsAsALetter)
{
    FrmBase f;
    EXPECT_EQ(QFontInfo(f.font()).family(), QFontInfo(QFont(QStringLiteral("Tahoma"))).family());
    auto* label = new QLabel(f.body());
    auto* memo = new QPlainTextEdit(f.body());
    memo->setFrameShape(QFrame::NoFrame);
    for (QWidget* w : std::initializer_list<QWidget*>{label, memo}) {
        SCOPED_TRACE(w->metaObject()->className());
        QFont big = w->font();
        big.setPointSize(30);
        w->setFont(big);
        auto ink = [&](const QString& text) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(text);
            else
                static_cast<QPlainTextEdit*>(w)->setPlainText(text);
            w->resize(120, 80);
            const QImage picture = w->grab().toImage();
            const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
            QRect box;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixel(x, y) != background)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect mark = ink(QStringLiteral("㉾")), syllable = ink(QStringLiteral("우"));
        ASSERT_FALSE(syllable.isEmpty());
        EXPECT_GE(mark.height(), syllable.height() * 3 / 4);
        EXPECT_GE(mark.width(), syllable.width() * 3 / 4);
    }
}
