/*
 * Builds the folder dialog from two read-only line edits, each with a "..." button that opens the
 * system folder chooser and writes the chosen folder back. The caller fills the edits with
 * setFolders, runs the dialog, and after OK reads videoFolder and snapshotFolder.
 */
#include "capture/dlg_save_folder.h"

#include "capture/dialog_common.h"
#include "capture/str_res.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zib::capture {

namespace {
QLineEdit* browseEdit(QWidget* parent, const char* name, int y)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setGeometry(12, y, 300, 22);
    return e;
}
}  // namespace

DlgSaveFolder::DlgSaveFolder(QWidget* parent) : QDialog(parent)
{
    setUpDialog(this);
    setWindowTitle(caption(u"저장폴더 설정"));
    lblVideoFolder = placed(new QLabel(caption(u"동영상 저장폴더"), this), "lblVideoFolder", 12, 10, 200, 16);
    edtVideoFolder = browseEdit(this, "edtVideoFolder", 30);
    lblPhotoFolder = placed(new QLabel(caption(u"정지사진 저장폴더"), this), "lblPhotoFolder", 12, 64, 200, 16);
    edtSnapshotFolder = browseEdit(this, "edtSnapshotFolder", 84);
    // Each browse button takes its edit's object name plus "Browse" and sits on its edit's row;
    // its lambda captures the edit, so one browse() serves both rows.
    for (QLineEdit* e : {edtVideoFolder, edtSnapshotFolder}) {
        auto* b = new QToolButton(this);
        b->setObjectName(e->objectName() + "Browse");
        b->setText("...");
        b->setGeometry(316, e->y(), 28, 22);
        connect(b, &QToolButton::clicked, this, [this, e] { browse(e); });
    }
    btnOK = makeOkButton(this);
    btnOK->setGeometry(184, 122, 76, 24);
    btnCancel = makeCancelButton(this);
    btnCancel->setGeometry(268, 122, 76, 24);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    finishDialog(this, 356, 156);
}

void DlgSaveFolder::setFolders(const QString& video, const QString& snapshot)
{
    edtVideoFolder->setText(video);
    edtSnapshotFolder->setText(snapshot);
}

QString DlgSaveFolder::videoFolder() const { return edtVideoFolder->text(); }
QString DlgSaveFolder::snapshotFolder() const { return edtSnapshotFolder->text(); }

void DlgSaveFolder::browse(QLineEdit* edit)
{
    // The chooser opens at the edit's current text; cancelling returns an empty string, which
    // leaves the edit unchanged.
    const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

}  // namespace zib::capture
