// Tidewell as its program runs, for the tests that start updater processes:
// the same window, with its settings and the product list read from the
// user's folders that the environment names, as the program reads them.
// Two things differ: the message boxes are written to stdout, one line each
// ("box: " and the text, its line breaks as " | "), instead of waiting for a
// click, and the visible pauses are left out.  It runs as root too (the
// program refuses to; the tests may run as root).
//   zib_tidewell_process PRODUCT [ARGUMENT2 [ARGUMENT3]]
#include "updater/frm_main.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tidewell"));
    zib::FrmMain::Options options;
    options.arguments = app.arguments().mid(1);
    options.pace = 0;
    zib::FrmMain window(options);
    window.setMessageHandler([](QMessageBox::Icon, const QString& text) {
        std::printf("box: %s\n", qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
        std::fflush(stdout);
    });
    QObject::connect(&window, &zib::FrmMain::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
