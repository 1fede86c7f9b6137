/*
 * Sends every message box of the capture program through MessageRoute<CaptureMessage>, so an
 * installed handler such as CaptureMessageCatcher answers in place of a real box. The three
 * helpers fill a CaptureMessage with the icon and buttons of their kind.
 */
#include "capture/capture_message.h"

#include <utility>

namespace zib::capture {

namespace {

// The fallback that send uses when no handler is set: a real box captioned with the application
// title.
QMessageBox::StandardButton showReal(const CaptureMessage& m)
{
    return execMessageBox(m.parent, m.icon, QString::fromUtf8(kAppTitle), m.text, m.details, m.buttons,
                          m.defaultButton);
}

}  // namespace

CaptureMessageHandler setCaptureMessageHandler(CaptureMessageHandler handler)
{
    return MessageRoute<CaptureMessage>::setHandler(std::move(handler));
}

QMessageBox::StandardButton showCaptureMessage(const CaptureMessage& m)
{
    return MessageRoute<CaptureMessage>::send(m, showReal);
}

void showError(QWidget* parent, const QString& text, const QString& details)
{
    CaptureMessage m;
    m.parent = parent;
    m.text = text;
    m.details = details;
    showCaptureMessage(m);
}

void showNote(QWidget* parent, const QString& text, const QString& details)
{
    CaptureMessage m;
    m.parent = parent;
    m.icon = QMessageBox::Information;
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
    // Only a Yes answer counts: No, the default, and any other answer a handler gives all return
    // false.
    return showCaptureMessage(m) == QMessageBox::Yes;
}

}  // namespace zib::capture
