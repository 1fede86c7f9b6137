// The video device's picture settings ("비디오 색상"): brightness, contrast
// and whatever else the device offers, applied as they are moved.  Cancel
// puts back the values the dialog started with.
#pragma once

#include "capture/session/capture_session.h"

#include <QDialog>

#include <functional>

#include <vector>

class QPushButton;

namespace zib::capture {

class DlgVideoControls : public QDialog {
    Q_OBJECT
public:
    DlgVideoControls(CaptureSession* session, QWidget* parent = nullptr);

    QPushButton* btnOK;
    QPushButton* btnCancel;

    void reject() override;

private:
    CaptureSession* session_;
    std::vector<VideoControl> start_;
    std::vector<std::function<void(int)>> setters_;
};

}  // namespace zib::capture
