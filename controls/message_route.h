// Message boxes that tests can answer.  Each program describes its boxes in
// a request type of its own and sends them along a MessageRoute: to the
// handler that a test put in place, or else to a real modal box.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace zib {

// A real modal message box, opened over its parent (window_placement.h);
// returns the button pressed.
QMessageBox::StandardButton execMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, const QString& details,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

template <class Request>
class MessageRoute {
public:
    using Handler = std::function<QMessageBox::StandardButton(const Request&)>;

    // Replaces the handler (an empty one restores the real boxes); returns
    // the previous one.
    static Handler setHandler(Handler handler) { return std::exchange(handlerRef(), std::move(handler)); }

    // The handler's answer to the request, or real's when there is no handler.
    static QMessageBox::StandardButton send(const Request& request,
                                            QMessageBox::StandardButton (*real)(const Request&))
    {
        if (const Handler& h = handlerRef())
            return h(request);
        return real(request);
    }

private:
    static Handler& handlerRef()
    {
        static Handler handler;
        return handler;
    }
};

// For tests: while it lives, every request on the route is kept and answered
// with `answer`.
template <class Request>
class MessageCatcher {
public:
    explicit MessageCatcher(QMessageBox::StandardButton answer) : answer_(answer)
    {
        previous_ = MessageRoute<Request>::setHandler([this](const Request& r) {
            caught_.append(r);
            return answer_;
        });
    }
    ~MessageCatcher() { MessageRoute<Request>::setHandler(std::move(previous_)); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    void setAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }

protected:
    const QList<Request>& caught() const { return caught_; }

private:
    typename MessageRoute<Request>::Handler previous_;
    QList<Request> caught_;
    QMessageBox::StandardButton answer_;
};

}  // namespace zib
