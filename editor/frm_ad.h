// FrmAd: the small notice that the upload button of the editor window shows:
// sending to the server does not work, and the service is offered to
// partners.  Closed with OK or with its close button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zib {

class ImageButton;

class FrmAd : public QDialog {
    Q_OBJECT
public:
    explicit FrmAd(QWidget* parent = nullptr);

public slots:
    void btnOkClick();
    void imgbtnSendCloseClick();
};

}  // namespace zib
