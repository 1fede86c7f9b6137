// The editor's application object: its title, and the display of an
// exception that reaches the event loop.
#pragma once

#include <QApplication>

namespace zib {

class EditorApplication : public QApplication {
    Q_OBJECT
public:
    EditorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception that left an event handler in a message box with
    // the application title (an exception of an unknown type with an empty
    // text).
    static void ShowException(const QString& text);
};

}  // namespace zib
