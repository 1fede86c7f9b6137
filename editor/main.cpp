// Kinemark, the editor program.
#include "editor/content/web/web_shop_browser.h"
#include "editor/frm_main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    zib::useWebShopBrowser();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(zib::kAppTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(zib::kAppTitle));
    zib::FrmMain main;
    main.show();
    return app.exec();
}
