// The folder choice ("저장폴더 설정"): where recordings and snapshots go.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zib::capture {

class DlgSaveFolder : public QDialog {
    Q_OBJECT
public:
    explicit DlgSaveFolder(QWidget* parent = nullptr);

    void setFolders(const QString& video, const QString& snapshot);
    QString videoFolder() const;
    QString snapshotFolder() const;

    QLabel* lblVideoFolder;
    QLabel* lblPhotoFolder;
    QLineEdit* edtVideoFolder;    // read only; its button browses
    QLineEdit* edtSnapshotFolder;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void browse(QLineEdit* edit);
};

}  // namespace zib::capture
