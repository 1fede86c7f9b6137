// DlgTip: the usage tip, opened from the "?" of the main window's caption
// strip: a scrolling picture of tips, a link to the service's home page and
// an OK button.
#pragma once

#include "controls/frm_base.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace zib {

class DlgTip : public FrmBase {
    Q_OBJECT
public:
    explicit DlgTip(QWidget* parent = nullptr);

    // The picture of tips (painted once per process).
    static QImage TipPicture();

public slots:
    void btnOkClick();
    void imgURLClick();

protected:

private:
    void FormCreate();

    QScrollArea* ScrollBox_;
    QLabel* imgTip_;
    QLabel* imgURL_;
    QPushButton* btnOk_;
};

}  // namespace zib
