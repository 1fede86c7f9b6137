// Tidewell: brings one installed product of the suite up to date and starts
// it.  usage: tidewell PRODUCT [ARGUMENT2 [ARGUMENT3]]
#include "controls/qt_translation.h"
#include "updater/core/util.h"
#include "updater/frm_main.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zib::installQtKorean();
    QApplication::setApplicationName(QStringLiteral("Tidewell"));
    if (zib::updater::RunningAsRoot()) {
        // Installing downloaded programs with root rights would put the whole
        // system at stake; the suite lives in the user's own folders.
        QMessageBox::critical(nullptr, QStringLiteral("Tidewell"),
                              QStringLiteral("관리자(root) 권한으로는 업데이트를 실행하지 않습니다."));
        return 1;
    }
    zib::FrmMain::Options options;
    options.arguments = app.arguments().mid(1);
    zib::FrmMain window(options);
    QObject::connect(&window, &zib::FrmMain::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
