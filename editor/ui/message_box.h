// Message boxes of the editor.  Every box carries the program's title as its
// caption; notices and refusals show the information icon, questions the
// question icon, failures of a long run (a production) the warning icon.  All of them go through one handler, so that tests can
// answer them (and see what would have been shown) without a modal loop
// (controls/message_route.h).
#pragma once

#include "controls/message_route.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace zib {

// Title of the editor program, also the caption of its message boxes.
inline constexpr const char* kAppTitle = "LB Video Editor";

enum class MessageKind { Information, Question, Warning, Error };

struct MessageRequest {
    QWidget* parent = nullptr;
    MessageKind kind = MessageKind::Information;
    QString text;
    QString details;  // optional further lines, shown on demand
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageHandler = MessageRoute<MessageRequest>::Handler;

// Replaces the handler (an empty one restores the real boxes); returns the
// previous one.
MessageHandler setMessageHandler(MessageHandler handler);

// Shows a box through the current handler and returns the button pressed.
QMessageBox::StandardButton showMessage(const MessageRequest& request);

// A notice with an OK button.
void showInfo(QWidget* parent, const QString& text, const QString& details = {});
// A failure of a long run with an OK button: the warning icon.
void showWarning(QWidget* parent, const QString& text, const QString& details = {});
// A failure with an OK button.
void showError(QWidget* parent, const QString& text, const QString& details = {});
// A yes/no question; true for yes.
bool askYesNo(QWidget* parent, const QString& text);

// For tests: answers every box with `answer` while it lives and keeps what
// was asked.
class ScopedMessageCatcher : public MessageCatcher<MessageRequest> {
public:
    explicit ScopedMessageCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : MessageCatcher(answer) {}
    const QList<MessageRequest>& requests() const { return caught(); }
};

}  // namespace zib
