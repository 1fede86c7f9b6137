/*
 * Builds the device dialog as a framed panel with one combo box for video input and one for audio
 * input. setDevices fills both combos before the dialog runs, and videoIndex and audioIndex read
 * the choice after OK; Cancel comes from the shared cancel button.
 */
#include "capture/dlg_select_device.h"

#include "capture/dialog_common.h"
#include "capture/str_res.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace zib::capture {

DlgSelectDevice::DlgSelectDevice(QWidget* parent) : QDialog(parent)
{
    setUpDialog(this);
    setWindowTitle(caption(u"장치선택"));
    pnlDevices = placed(new QFrame(this), "pnlDevices", 8, 8, 344, 92);
    pnlDevices->setFrameShape(QFrame::StyledPanel);
    lblVideoDevice = placed(new QLabel(caption(u"비디오 장치"), pnlDevices), "lblVideoDevice", 10, 14, 80, 22);
    cbVideoDevice = placed(new QComboBox(pnlDevices), "cbVideoDevice", 94, 14, 240, 22);
    lblAudioDevice = placed(new QLabel(caption(u"오디오 장치"), pnlDevices), "lblAudioDevice", 10, 54, 80, 22);
    cbAudioDevice = placed(new QComboBox(pnlDevices), "cbAudioDevice", 94, 54, 240, 22);

    btnOK = makeOkButton(this);
    btnOK->setGeometry(192, 110, 76, 24);
    btnCancel = makeCancelButton(this);
    btnCancel->setGeometry(276, 110, 76, 24);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    finishDialog(this, 360, 144);
}

void DlgSelectDevice::setDevices(const QStringList& video, int videoIdx, const QStringList& audio,
                                 int audioIdx)
{
    cbVideoDevice->clear();
    cbVideoDevice->addItems(video);
    // An index outside the list selects nothing, so the combo shows empty and videoIndex returns
    // -1 unless the user picks an entry. For example, index 3 with two devices gives -1.
    cbVideoDevice->setCurrentIndex(videoIdx >= 0 && videoIdx < video.size() ? videoIdx : -1);
    cbAudioDevice->clear();
    cbAudioDevice->addItems(audio);
    cbAudioDevice->setCurrentIndex(audioIdx >= 0 && audioIdx < audio.size() ? audioIdx : -1);
}

int DlgSelectDevice::videoIndex() const { return cbVideoDevice->currentIndex(); }
int DlgSelectDevice::audioIndex() const { return cbAudioDevice->currentIndex(); }

}  // namespace zib::capture
