// Message boxes of the capture program: the application title as caption;
// failures with the error icon, notes with the information icon, questions
// with the question icon.  All go
// through one handler so that tests can answer them
// (controls/message_route.h).
#pragma once

#include "controls/message_route.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace zib::capture {

constexpr const char* kAppTitle = "LB Video Capture";

struct CaptureMessage {
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString text;
    QString details;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using CaptureMessageHandler = MessageRoute<CaptureMessage>::Handler;

// Replaces the handler (an empty one restores the real boxes); returns the
// previous one.
CaptureMessageHandler setCaptureMessageHandler(CaptureMessageHandler handler);
QMessageBox::StandardButton showCaptureMessage(const CaptureMessage& m);

void showError(QWidget* parent, const QString& text, const QString& details = {});
void showNote(QWidget* parent, const QString& text, const QString& details = {});
bool askYesNo(QWidget* parent, const QString& text);

// For tests: answers every box with `answer` while it lives and keeps what
// was asked.
class CaptureMessageCatcher : public MessageCatcher<CaptureMessage> {
public:
    explicit CaptureMessageCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : MessageCatcher(answer) {}
    const QList<CaptureMessage>& messages() const { return caught(); }
};

}  // namespace zib::capture
