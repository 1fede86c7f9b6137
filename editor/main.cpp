// Kinemark, the editor program.
#include "controls/qt_translation.h"
#include "editor/application.h"
#include "editor/content/web/web_shop_browser.h"
#include "editor/frm_main.h"

int main(int argc, char** argv)
{
    zib::useWebShopBrowser();
    zib::EditorApplication app(argc, argv);
    zib::installQtKorean();
    zib::FrmMain main;
    // A refused or missing log-in ends the program here, before the editor
    // window exists.
    if (!main.FormCreate(app.arguments()))
        return 0;
    main.show();
    return app.exec();
}
