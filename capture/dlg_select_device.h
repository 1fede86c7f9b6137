// The device choice ("장치선택"): a video and an audio input device.
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace zib::capture {

class DlgSelectDevice : public QDialog {
    Q_OBJECT
public:
    explicit DlgSelectDevice(QWidget* parent = nullptr);

    // Fills both lists and selects the current entries (-1: none).
    void setDevices(const QStringList& video, int videoIndex, const QStringList& audio, int audioIndex);
    int videoIndex() const;
    int audioIndex() const;

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QFrame* pnlDevices;
    QLabel* lblVideoDevice;
    QLabel* lblAudioDevice;
    QComboBox* cbVideoDevice;
    QComboBox* cbAudioDevice;
};

}  // namespace zib::capture
