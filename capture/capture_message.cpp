#include "capture/capture_message.h"

#include <utility>

namespace zib::capture {

namespace {

CaptureMessageHandler& handlerRef()
{
    static CaptureMessageHandler handler;
    return handler;
}

}  // namespace

CaptureMessageHandler setCaptureMessageHandler(CaptureMessageHandler handler)
{
    return std::exchange(handlerRef(), std::move(handler));
}

QMessageBox::StandardButton showCaptureMessage(const CaptureMessage& m)
{
    if (const auto& h = handlerRef())
        return h(m);
    QMessageBox box(m.icon, QString::fromUtf8(kAppTitle), m.text, m.buttons, m.parent);
    if (m.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(m.defaultButton);
    if (!m.details.isEmpty())
        box.setDetailedText(m.details);
    return QMessageBox::StandardButton(box.exec());
}

void showError(QWidget* parent, const QString& text, const QString& details)
{
    CaptureMessage m;
    m.parent = parent;
    m.text = text;
    m.details = details;
    showCaptureMessage(m);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    CaptureMessage m;
    m.parent = parent;
    m.icon = QMessageBox::Question;
    m.text = text;
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    m.defaultButton = QMessageBox::No;
    return showCaptureMessage(m) == QMessageBox::Yes;
}

CaptureMessageCatcher::CaptureMessageCatcher(QMessageBox::StandardButton answer) : answer_(answer)
{
    previous_ = setCaptureMessageHandler([this](const CaptureMessage& m) {
        messages_.append(m);
        return answer_;
    });
}

CaptureMessageCatcher::~CaptureMessageCatcher() { setCaptureMessageHandler(std::move(previous_)); }

}  // namespace zib::capture
