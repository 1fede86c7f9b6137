/*
 * Builds the compressor dialog as two lists, each paired with a "사용안함" check box that disables its
 * list while checked. The caller fills both lists with setCompressors before running the dialog.
 * OK turns the state into videoResult and audioResult, with -1 for none, and then accepts; Cancel
 * leaves both results as they were, -1 from the start.
 */
#include "capture/dlg_compress.h"

#include "capture/dialog_common.h"
#include "capture/str_res.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zib::capture {

DlgCompress::DlgCompress(QWidget* parent) : QDialog(parent)
{
    setUpDialog(this);
    setWindowTitle(caption(u"압축설정"));

    lblVCFormat = placed(new QLabel(caption(u"비디오 압축형식"), this), "lblVCFormat", 12, 10, 150, 16);
    chkNotVComp = placed(new QCheckBox(caption(u"사용안함"), this), "chkNotVComp", 200, 8, 110, 20);
    lstVideoComp = placed(new QListWidget(this), "lstVideoComp", 12, 30, 296, 96);

    lblACFormat = placed(new QLabel(caption(u"오디오 압축형식"), this), "lblACFormat", 12, 138, 150, 16);
    chkNotAComp = placed(new QCheckBox(caption(u"사용안함"), this), "chkNotAComp", 200, 136, 110, 20);
    lstAudioComp = placed(new QListWidget(this), "lstAudioComp", 12, 158, 296, 96);

    btnOK = makeOkButton(this);
    btnOK->setGeometry(148, 266, 76, 24);
    btnCancel = makeCancelButton(this);
    btnCancel->setGeometry(232, 266, 76, 24);
    connect(btnOK, &QPushButton::clicked, this, &DlgCompress::btnOKClick);
    connect(chkNotVComp, &QCheckBox::clicked, this, &DlgCompress::chkNotVCompClick);
    connect(chkNotAComp, &QCheckBox::clicked, this, &DlgCompress::chkNotACompClick);
    finishDialog(this, 320, 300);
}

void DlgCompress::setCompressors(const QStringList& video, int videoIndex, const QStringList& audio,
                                 int audioIndex)
{
    auto fill = [](QListWidget* list, QCheckBox* none, const QStringList& names, int index) {
        list->clear();
        list->addItems(names);
        // Row 0 is selected first, so a list keeps a highlighted entry even when the index is out
        // of range and the check box is set instead.
        if (list->count() > 0)
            list->setCurrentRow(0);
        // An index outside the list records uncompressed, as -1 does: it
        // shows as "사용안함".
        if (index >= 0 && index < list->count())
            list->setCurrentRow(index);
        else
            none->setChecked(true);
    };
    fill(lstVideoComp, chkNotVComp, video, videoIndex);
    fill(lstAudioComp, chkNotAComp, audio, audioIndex);
    // setChecked does not emit clicked, so the lists' enabled state has to be brought in line here
    // by hand.
    chkNotVCompClick();
    chkNotACompClick();
}

void DlgCompress::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Synced again on show, in case the check boxes changed between setCompressors and the dialog
    // appearing.
    chkNotVCompClick();
    chkNotACompClick();
}

void DlgCompress::chkNotVCompClick() { lstVideoComp->setEnabled(!chkNotVComp->isChecked()); }

void DlgCompress::chkNotACompClick() { lstAudioComp->setEnabled(!chkNotAComp->isChecked()); }

void DlgCompress::btnOKClick()
{
    // With "사용안함" unchecked but an empty list, currentRow is -1, so the result still reads as no
    // compressor.
    videoResult_ = chkNotVComp->isChecked() ? -1 : lstVideoComp->currentRow();
    audioResult_ = chkNotAComp->isChecked() ? -1 : lstAudioComp->currentRow();
    accept();
}

}  // namespace zib::capture
