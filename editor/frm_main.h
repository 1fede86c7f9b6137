// The editor's main window.
#pragma once

#include <QMainWindow>

namespace zib {

// Title of the editor program, also the caption of its message boxes.
inline constexpr const char* kAppTitle = "LB Video Editor";

class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(QWidget* parent = nullptr);
};

}  // namespace zib
