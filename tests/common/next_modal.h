// For tests that drive a real modal window (a message box, a file dialog):
// runs an answer on the next window of type T that shows, from inside the
// window's own modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zib::test {

template <class T>
void onNextModal(std::function<void(T&)> answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(*w);
    });
    poll->start(10);
}

}  // namespace zib::test
