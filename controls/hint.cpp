#include "controls/hint.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace zib {

namespace {
constexpr const char* kHintProperty = "hint";
}

void setHint(QWidget* widget, const QString& hint)
{
    if (!widget)
        return;
    widget->setProperty(kHintProperty, hint);
    widget->setToolTip(GetShortHint(hint));
    widget->setStatusTip(GetLongHint(hint));
}

QString hintOf(const QWidget* widget)
{
    return widget ? widget->property(kHintProperty).toString() : QString();
}

QString effectiveHint(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString h = hintOf(w);
        if (!h.isEmpty())
            return h;
    }
    return {};
}

QString GetShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

HintWatcher::HintWatcher(QObject* parent) : QObject(parent) {}

HintWatcher* HintWatcher::instance()
{
    static QPointer<HintWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new HintWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
    return watcher;
}

void HintWatcher::pointAt(QWidget* widget)
{
    current_ = widget;
    hint_ = effectiveHint(widget);
    emit hintChanged(hint_);
}

bool HintWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a child widget sends Enter to it after the parent's, so the
    // last Enter names the innermost widget under the pointer.  Going back
    // from a child to its parent sends only Leave to the child; going to a
    // sibling sends Leave, then Enter to the sibling.
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Enter && w != current_)
        pointAt(w);
    else if (event->type() == QEvent::Leave && w == current_)
        pointAt(w->isWindow() ? nullptr : w->parentWidget());
    return QObject::eventFilter(watched, event);
}

}  // namespace zib
