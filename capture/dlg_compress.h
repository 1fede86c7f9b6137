// The compressor choice ("압축설정"): a video and an audio compressor, or
// none of either.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zib::capture {

class DlgCompress : public QDialog {
    Q_OBJECT
public:
    explicit DlgCompress(QWidget* parent = nullptr);

    // Fills the lists with the first entry selected, then selects the index,
    // or checks "사용안함" for -1 and any index outside the list (what is
    // recorded then: no compressor).
    void setCompressors(const QStringList& video, int videoIndex, const QStringList& audio, int audioIndex);
    // The results, set by OK: -1 = none.
    int videoResult() const { return videoResult_; }
    int audioResult() const { return audioResult_; }

    QListWidget* lstVideoComp;
    QLabel* lblVCFormat;
    QLabel* lblACFormat;
    QListWidget* lstAudioComp;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QCheckBox* chkNotVComp;
    QCheckBox* chkNotAComp;

public slots:
    void btnOKClick();
    void chkNotVCompClick();
    void chkNotACompClick();

protected:
    void showEvent(QShowEvent*) override;

private:
    int videoResult_ = -1;
    int audioResult_ = -1;
};

}  // namespace zib::capture
