#include "editor/ui/click.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace zib {

namespace {

class ClickWatcher : public QObject {
public:
    ClickWatcher(QWidget* control, std::function<void()> action)
        : QObject(control), control_(control), action_(std::move(action))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != control_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                pressed_ = true;
            break;
        case QEvent::MouseButtonDblClick:
            // The second press of a double click: the release after it
            // clicks nothing.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                pressed_ = false;
            break;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton)
                break;
            const bool click = std::exchange(pressed_, false) && control_->rect().contains(me->position().toPoint());
            if (!click)
                break;
            // The action may close the window and with it the control; the
            // watcher is not touched after it.
            const std::function<void()> action = action_;
            action();
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget* control_;
    std::function<void()> action_;
    bool pressed_ = false;
};

class DoubleClickPressEater : public QObject {
public:
    explicit DoubleClickPressEater(QAbstractButton* button) : QObject(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Without its press the button is not down, so the release that
        // follows clicks nothing.
        return event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
};

}  // namespace

void onClick(QWidget* control, std::function<void()> action) { new ClickWatcher(control, std::move(action)); }

void ignoreDoubleClickPress(QAbstractButton* button) { new DoubleClickPressEater(button); }

}  // namespace zib
