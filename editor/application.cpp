/*
 * Runs the editor's application object: notify catches any exception thrown out of event delivery
 * and shows it as a warning instead of letting it end the program.
 */
#include "editor/application.h"

#include "editor/frm_main.h"
#include "editor/ui/message_box.h"

#include <exception>

namespace zib {

EditorApplication::EditorApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(kAppTitle));
    setApplicationDisplayName(QString::fromUtf8(kAppTitle));
}

bool EditorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    // A caught exception reports the event as not handled.
    return false;
}

void EditorApplication::ShowException(const QString& text)
{
    MessageRequest r;
    r.kind = MessageKind::Warning;
    r.text = text;
    showMessage(r);
}

}  // namespace zib
