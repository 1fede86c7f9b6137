/*
 * Routes every message box through showMessage: an installed handler gets the request, and its
 * return stands for the pressed button; otherwise a modal QMessageBox is built and run.
 * ScopedMessageCatcher installs a handler that records requests and returns a fixed answer, then
 * restores the earlier handler on destruction, so catchers nest in last-in, first-out order.
 */
#include "editor/message_box.h"

#include "editor/frm_main.h"

#include <utility>

namespace zib {

namespace {

MessageHandler& handlerRef()
{
    // Function-local static, created on first use and shared by all callers.
    static MessageHandler handler;
    return handler;
}

QMessageBox::StandardButton showReal(const MessageRequest& r)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (r.kind == MessageKind::Question)
        icon = QMessageBox::Question;
    else if (r.kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    else if (r.kind == MessageKind::Error)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, QString::fromUtf8(kAppTitle), r.text, r.buttons, r.parent);
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    if (!r.details.isEmpty())
        box.setDetailedText(r.details);
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

MessageHandler setMessageHandler(MessageHandler handler)
{
    // Returns the replaced handler so that the caller can put it back later.
    return std::exchange(handlerRef(), std::move(handler));
}

QMessageBox::StandardButton showMessage(const MessageRequest& request)
{
    if (const MessageHandler& h = handlerRef())
        return h(request);
    return showReal(request);
}

void showInfo(QWidget* parent, const QString& text, const QString& details)
{
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Information;
    r.text = text;
    r.details = details;
    showMessage(r);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Question;
    r.text = text;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    return showMessage(r) == QMessageBox::Yes;
}

ScopedMessageCatcher::ScopedMessageCatcher(QMessageBox::StandardButton answer)
{
    // Captures this, so the catcher must outlive any message shown while it is installed.
    previous_ = setMessageHandler([this, answer](const MessageRequest& r) {
        requests_.append(r);
        return answer;
    });
}

ScopedMessageCatcher::~ScopedMessageCatcher() { setMessageHandler(std::move(previous_)); }

}  // namespace zib
