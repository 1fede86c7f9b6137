/*
 * Moves a window by a press on part of it, in three phases. begin records the press, follow waits
 * out the drag distance and then hands the move to the window system or moves the window itself,
 * and end resets to idle.
 */
#include "controls/window_mover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zib {

WindowMover::WindowMover(QWidget* window)
    : window_(window), systemMove_([](QWindow* w) { return w->startSystemMove(); })
{
}

void WindowMover::begin(const QMouseEvent* press)
{
    phase_ = Phase::Pressed;
    pressedAt_ = press->globalPosition().toPoint();
    offset_ = pressedAt_ - window_->frameGeometry().topLeft();
}

bool WindowMover::follow(const QMouseEvent* move)
{
    if (phase_ == Phase::Idle)
        return false;
    if (!(move->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (to the window system after its move).
        phase_ = Phase::Idle;
        return false;
    }
    const QPoint at = move->globalPosition().toPoint();
    if (phase_ == Phase::Pressed) {
        // For example, with a drag distance of 10, a move 3 right and 4 down (length 7) still
        // counts as the press.
        if ((at - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return true;
        QWindow* handle = window_->windowHandle();
        if (handle && systemMove_(handle)) {
            // The window system has the pointer until the button comes up.
            phase_ = Phase::Idle;
            return true;
        }
        phase_ = Phase::Following;
    }
    window_->move(at - offset_);
    return true;
}

bool WindowMover::end()
{
    const bool was = phase_ != Phase::Idle;
    phase_ = Phase::Idle;
    return was;
}

}  // namespace zib
