#include "editor/frm_main.h"

namespace zib {

FrmMain::FrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("FrmMain");
    setWindowTitle(QString::fromUtf8(kAppTitle));
    resize(1024, 720);
}

}  // namespace zib
