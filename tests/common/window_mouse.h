// The mouse as the window system drives it: each action goes to the window
// that holds the widget, so that Qt finds the widget under the pointer, sends
// it enter and leave, keeps the mouse on it while the button is held, and
// makes a double click of a second quick press (Qt 6 then sends press,
// release, double click, release).  Points are in the widget's coordinates,
// its middle when none is given.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace zib::test {

inline QPoint pointInWindow(QWidget* w, QPoint at)
{
    return w->mapTo(w->window(), at.isNull() ? w->rect().center() : at);
}

inline void windowPress(QWidget* w, QPoint at = {})
{
    QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, {}, pointInWindow(w, at));
}

inline void windowRelease(QWidget* w, QPoint at = {})
{
    QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, {}, pointInWindow(w, at));
}

inline void windowMove(QWidget* w, QPoint at)
{
    QTest::mouseMove(w->window()->windowHandle(), pointInWindow(w, at));
}

inline void windowDoubleClick(QWidget* w, QPoint at = {})
{
    QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {}, pointInWindow(w, at));
}

}  // namespace zib::test
