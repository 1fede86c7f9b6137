/*
 * Every box goes through MessageRoute<MessageRequest>::send, with showReal as the fallback that
 * builds the real QMessageBox. setMessageHandler swaps the handler in and returns the previous
 * one. The helper functions only fill in a MessageRequest.
 */
#include "editor/ui/message_box.h"

#include <utility>

namespace zib {

namespace {

QMessageBox::StandardButton showReal(const MessageRequest& r)
{
    // The kind picks the icon: Information by default, Error maps to Critical.
    QMessageBox::Icon icon = QMessageBox::Information;
    if (r.kind == MessageKind::Question)
        icon = QMessageBox::Question;
    else if (r.kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    else if (r.kind == MessageKind::Error)
        icon = QMessageBox::Critical;
    // The caption is always kAppTitle, converted from UTF-8.
    return execMessageBox(r.parent, icon, QString::fromUtf8(kAppTitle), r.text, r.details, r.buttons, r.defaultButton);
}

void showNotice(QWidget* parent, MessageKind kind, const QString& text, const QString& details)
{
    // buttons and defaultButton keep the struct defaults: Ok and NoButton.
    MessageRequest r;
    r.parent = parent;
    r.kind = kind;
    r.text = text;
    r.details = details;
    showMessage(r);
}

}  // namespace

MessageHandler setMessageHandler(MessageHandler handler)
{
    return MessageRoute<MessageRequest>::setHandler(std::move(handler));
}

QMessageBox::StandardButton showMessage(const MessageRequest& request)
{
    return MessageRoute<MessageRequest>::send(request, showReal);
}

void showInfo(QWidget* parent, const QString& text, const QString& details)
{
    showNotice(parent, MessageKind::Information, text, details);
}

void showWarning(QWidget* parent, const QString& text, const QString& details)
{
    showNotice(parent, MessageKind::Warning, text, details);
}

void showError(QWidget* parent, const QString& text, const QString& details)
{
    showNotice(parent, MessageKind::Error, text, details);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Question;
    r.text = text;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    // Only Yes returns true; any other result, including another answer from a test handler, gives
    // false.
    return showMessage(r) == QMessageBox::Yes;
}

}  // namespace zib
