// Where a dialog or a message box opens: centred on the window it belongs to
// and moved, never resized, into the available area of that window's screen
// (the screen less its task bars and panels).  The places that show modal
// windows call placeOverParent just before a window appears.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace zib {

// The top-left corner of a window of `size` centred on `owner`, moved into
// `available`.  A window larger than the area keeps its top-left corner in
// it, so that its caption (the handle that moves it, and its close button)
// stays within reach.
QPoint placedTopLeft(const QSize& size, const QRect& owner, const QRect& available);

// Moves a window that is about to appear: centred on its parent's window,
// else on the active window, else on the screen, within that screen's
// available area.  A window that has no size of its own yet gets the size
// it is about to be shown with.
void placeOverParent(QWidget& window);

// The available area that placement uses for a screen: the screen's own,
// unless a test put another one in place.
QRect availableArea(const QScreen* screen);

// For tests: while it lives, every screen's available area is `area` (a
// task bar the test platform cannot show).
class ScopedAvailableArea {
public:
    explicit ScopedAvailableArea(const QRect& area);
    ~ScopedAvailableArea();
    ScopedAvailableArea(const ScopedAvailableArea&) = delete;
    ScopedAvailableArea& operator=(const ScopedAvailableArea&) = delete;

private:
    QRect previous_;
};

}  // namespace zib
