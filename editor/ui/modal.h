// Modal dialogs and file dialogs of the editor go through replaceable
// handlers, so that tests can answer them (and see what was asked) without a
// modal loop.  The real handlers run the dialog's own exec() and Qt's file
// dialog, opened over their parents.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace zib {

// ---- modal dialogs ----------------------------------------------------------

using ModalHandler = std::function<int(QDialog&)>;

// Replaces the handler (an empty one restores exec()); returns the previous one.
ModalHandler setModalHandler(ModalHandler handler);
// Shows a dialog modally through the current handler and returns its result.
// The real one opens over the dialog's parent, within the screen's available
// area (controls/window_placement.h).
int execModal(QDialog& dialog);

// For tests: while it lives, every dialog shown is handed to `answer`, which
// may work its controls and returns the result the dialog closes with.
class ScopedModalAnswer {
public:
    explicit ScopedModalAnswer(ModalHandler answer);
    ~ScopedModalAnswer();
    ScopedModalAnswer(const ScopedModalAnswer&) = delete;
    ScopedModalAnswer& operator=(const ScopedModalAnswer&) = delete;
    int shown() const { return shown_; }

private:
    ModalHandler previous_;
    int shown_ = 0;
};

// ---- file dialogs -----------------------------------------------------------

struct FileDialogRequest {
    enum class Mode { OpenFile, OpenFiles, SaveFile };
    QWidget* parent = nullptr;
    Mode mode = Mode::OpenFile;
    QString title;
    // In the form "description|patterns|description|patterns", patterns
    // separated by ";" (as in "Music files|*.mp3;*.wav").
    QString filter;
    int filterIndex = 1;    // counted from 1
    QString defaultSuffix;  // without the dot; added to a saved name without one
};

// The chosen paths; empty when the dialog was cancelled.  Qt's file dialog
// leaves out of its list the files and folders whose names are not UTF-8;
// the real dialogs that open files name those of the folder shown under
// their list (editor/ui/name_notice.h).
using FileDialogHandler = std::function<QStringList(const FileDialogRequest&)>;

FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
QStringList runFileDialog(const FileDialogRequest& request);

// One existing file, or an empty text when cancelled.
QString askOpenFileName(QWidget* parent, const QString& title, const QString& filter);
// One file name to write, or an empty text when cancelled.  The dialog does
// not ask about replacing a file: the commands ask themselves.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix = {});

// "Music files|*.mp3;*.wav" as Qt's "Music files (*.mp3 *.wav)", pairs joined by ";;".
QString qtFileFilter(const QString& filter);

// The folder a file dialog opens in: the folder last used (lastUsed, empty
// before the first choice) while it exists, else the user's videos folder
// when it exists, else the home folder; never the working folder.
QString fileDialogFolder(const QString& lastUsed, const QString& videos, const QString& home);
// The size the real file dialogs open at: wide enough for the name, size,
// type and date columns side by side.
constexpr int kFileDialogWidth = 860;
constexpr int kFileDialogHeight = 520;

// For tests: answers file dialogs from a queue (an empty entry cancels; an
// empty queue cancels) and keeps what was asked.
class ScopedFileDialogAnswer {
public:
    explicit ScopedFileDialogAnswer(std::vector<QStringList> answers = {});
    ~ScopedFileDialogAnswer();
    ScopedFileDialogAnswer(const ScopedFileDialogAnswer&) = delete;
    ScopedFileDialogAnswer& operator=(const ScopedFileDialogAnswer&) = delete;

    void push(QStringList answer) { answers_.push_back(std::move(answer)); }
    const std::vector<FileDialogRequest>& requests() const { return requests_; }

private:
    FileDialogHandler previous_;
    std::deque<QStringList> answers_;
    std::vector<FileDialogRequest> requests_;
};

}  // namespace zib
