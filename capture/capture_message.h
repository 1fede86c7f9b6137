// Message boxes of the capture program: the application title as caption;
// failures with the error icon, questions with the question icon.  All go
// through one handler so that tests can answer them.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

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

using CaptureMessageHandler = std::function<QMessageBox::StandardButton(const CaptureMessage&)>;

// Replaces the handler (an empty one restores the real boxes); returns the
// previous one.
CaptureMessageHandler setCaptureMessageHandler(CaptureMessageHandler handler);
QMessageBox::StandardButton showCaptureMessage(const CaptureMessage& m);

void showError(QWidget* parent, const QString& text, const QString& details = {});
bool askYesNo(QWidget* parent, const QString& text);

// For tests: answers every box with `answer` while it lives and keeps what
// was asked.
class CaptureMessageCatcher {
public:
    explicit CaptureMessageCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~CaptureMessageCatcher();
    CaptureMessageCatcher(const CaptureMessageCatcher&) = delete;
    CaptureMessageCatcher& operator=(const CaptureMessageCatcher&) = delete;
    const QList<CaptureMessage>& messages() const { return messages_; }
    void setAnswer(QMessageBox::StandardButton a) { answer_ = a; }

private:
    CaptureMessageHandler previous_;
    QList<CaptureMessage> messages_;
    QMessageBox::StandardButton answer_;
};

}  // namespace zib::capture
