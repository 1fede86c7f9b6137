// FrmService: the service panel, opened from the service button of the main
// window's caption strip: a picture of the service's programs with buttons
// that open pages and set-up downloads of the service's web site in the
// browser.  The window stays open while the pages open.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;

namespace zib {

class ImageButton;

class FrmService : public QDialog {
    Q_OBJECT
public:
    explicit FrmService(QWidget* parent = nullptr);

    // The path on the service's web site that button n (1 to 16) opens.
    static QString ButtonPath(int n);
    ImageButton* button(int n) const { return buttons_.at(size_t(n - 1)); }

public slots:
    // ImageButton1Click ... ImageButton16Click: open the button's page.
    void ImageButtonClick(int n);
    // ImageButton17, on mouse down: the service is still to come.
    void ImageButton17MouseDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    QLabel* imgBack_;
    QLabel* Image1_;
    std::array<ImageButton*, 17> buttons_{};
};

}  // namespace zib
