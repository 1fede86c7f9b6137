#include "controls/window_mover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zib {

void WindowMover::begin(const QMouseEvent* press)
{
    if (window_->windowHandle() && window_->windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    offset_ = press->globalPosition().toPoint() - window_->frameGeometry().topLeft();
}

bool WindowMover::follow(const QMouseEvent* move)
{
    if (!dragging_)
        return false;
    window_->move(move->globalPosition().toPoint() - offset_);
    return true;
}

bool WindowMover::end()
{
    const bool was = dragging_;
    dragging_ = false;
    return was;
}

}  // namespace zib
