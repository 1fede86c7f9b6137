/*
 * A modal list of format names: the caller passes the entry in use, runs the dialog and reads
 * chosen(); OK or a double click on an entry accepts.
 */
#include "capture/dlg_choose_format.h"

#include "capture/dialog_common.h"

#include <QListWidget>
#include <QPushButton>

namespace zib::capture {

DlgChooseFormat::DlgChooseFormat(const QString& title, const QStringList& formats, int current, QWidget* parent)
    : QDialog(parent)
{
    setUpDialog(this);
    setWindowTitle(title);
    lstFormats = placed(new QListWidget(this), "lstFormats", 12, 12, 296, 180);
    lstFormats->addItems(formats);
    // A current index outside the list leaves the row unset, so no entry is preselected.
    if (current >= 0 && current < formats.size())
        lstFormats->setCurrentRow(current);
    btnOK = makeOkButton(this);
    btnOK->setGeometry(148, 204, 76, 24);
    btnCancel = makeCancelButton(this);
    btnCancel->setGeometry(232, 204, 76, 24);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstFormats, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    finishDialog(this, 320, 238);
}

int DlgChooseFormat::chosen() const { return lstFormats->currentRow(); }

}  // namespace zib::capture
