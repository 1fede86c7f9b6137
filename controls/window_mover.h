// Moving a window with the mouse by a part of it (a caption, a bare
// background): the window system moves it where it can; otherwise the
// window follows the mouse until the button is released.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace zib {

class WindowMover {
public:
    explicit WindowMover(QWidget* window) : window_(window) {}

    // A left press on the part that moves the window.
    void begin(const QMouseEvent* press);
    // The window follows the mouse while a move is under way; false when
    // there is none.
    bool follow(const QMouseEvent* move);
    // Ends the move; false when there was none.
    bool end();

private:
    QWidget* window_;
    bool dragging_ = false;
    QPoint offset_;
};

}  // namespace zib
