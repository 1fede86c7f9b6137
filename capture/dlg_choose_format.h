// Picks one format from a list: the picture format of the video device
// ("비디오 해상도") or the sound format of the audio device ("오디오 형식").
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace zib::capture {

class DlgChooseFormat : public QDialog {
    Q_OBJECT
public:
    DlgChooseFormat(const QString& title, const QStringList& formats, int current, QWidget* parent = nullptr);
    // The chosen entry (-1 when none).
    int chosen() const;

    QListWidget* lstFormats;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

}  // namespace zib::capture
