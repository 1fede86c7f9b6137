// Moving a window with the mouse by a part of it (a caption, a bare
// background).  Nothing moves until the pointer has gone the platform's drag
// distance with the button held, so that a press and a double click stay
// clicks; then the window system moves the window where it can, otherwise
// the window follows the mouse until the button is released.
#pragma once

#include <QPoint>

#include <functional>

class QMouseEvent;
class QWidget;
class QWindow;

namespace zib {

class WindowMover {
public:
    // Hands the pointer to the window system for a move; false when the
    // system cannot move the window.
    using SystemMove = std::function<bool(QWindow*)>;

    explicit WindowMover(QWidget* window);

    // A left press on the part that moves the window.
    void begin(const QMouseEvent* press);
    // A mouse move: true when it belongs to a press or a move under way (it
    // may start the move), false otherwise.
    bool follow(const QMouseEvent* move);
    // Ends the press or the move; false when there was none.
    bool end();

    // Replaces the window system's move (QWindow::startSystemMove).
    void setSystemMove(SystemMove systemMove) { systemMove_ = std::move(systemMove); }

private:
    enum class Phase { Idle, Pressed, Following };

    QWidget* window_;
    SystemMove systemMove_;
    Phase phase_ = Phase::Idle;
    QPoint pressedAt_;  // global
    QPoint offset_;     // from the window's corner to the pointer
};

}  // namespace zib
