/*
 * Sends every modal dialog and file dialog of the editor through a handler kept in a
 * function-local static, so a test can install its own handler and the real path runs only while
 * none is set. execModal and runFileDialog check that handler first. The real file dialog,
 * runReal, builds Qt's non-native dialog, which opens in the folder last chosen during this run.
 * It converts the pipe-separated filter to Qt's form and, in the open modes, adds a line naming
 * the entries its list cannot show. The scoped answer classes install a handler when constructed
 * and put back the one they replaced when destroyed, so nested ones have to end innermost first.
 */
#include "editor/ui/modal.h"

#include "controls/window_placement.h"
#include "editor/ui/name_notice.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace zib {

namespace {

ModalHandler& modalRef()
{
    // A function-local static, built on first use and shared by every caller; while it is empty,
    // execModal takes the real exec() path.
    static ModalHandler handler;
    return handler;
}

FileDialogHandler& fileRef()
{
    // Stays empty until a test installs a handler; while empty, runFileDialog runs the real
    // dialog.
    static FileDialogHandler handler;
    return handler;
}

// The folder of the last file chosen in a real file dialog, for this run.
QString& lastFolderRef()
{
    // Empty until a dialog is accepted with a file; fileDialogFolder skips it while it is empty.
    static QString folder;
    return folder;
}

// Columns after the name (size, type, date) as wide as what they show, once
// the folder's entries are known.
void fitDetailColumns(QFileDialog& dlg)
{
    // Both children are found by type inside the non-native dialog; if either is missing, Qt's own
    // widths are kept.
    auto* model = dlg.findChild<QFileSystemModel*>();
    auto* tree = dlg.findChild<QTreeView*>();
    if (!model || !tree)
        return;
    auto fit = [tree] {
        const QAbstractItemView* view = tree;  // the tree hides its column hint
        QHeaderView* header = tree->header();
        // Column 0, the name, is skipped. Each other column is set to the largest of its current
        // width, the width its items need and the header's hint, so it only ever grows.
        for (int c = 1; c < header->count(); ++c)
            header->resizeSection(
                c, std::max({header->sectionSize(c), view->sizeHintForColumn(c), header->sectionSizeHint(c)}));
    };
    // The model fills in folder listings later, so the widths are fitted again each time a listing
    // arrives; the tree, as context object, ends the connection along with itself.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, fit);
    // Fits once right away for whatever is already loaded.
    fit();
}

// The wildcard patterns of a filter as the dialog shows it ("Music files
// (*.mp3 *.wav)").
QStringList filterPatterns(const QString& filter)
{
    QString patterns = filter;
    // The last "(" is used, so parentheses inside the description are ignored. For "Music files
    // (*.mp3 *.wav)" open is 12, and mid(13, 25 - 12 - 2 = 11) gives "*.mp3 *.wav".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    // Without a closing ")" at the end, the whole filter text is split into patterns.
    if (open >= 0 && filter.endsWith(QLatin1Char(')')))
        patterns = filter.mid(open + 1, filter.size() - open - 2);
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The dialog's list leaves out the files and folders whose names' characters
// cannot be read.  A line under it names those of the folder it shows (its
// folders and its files of the chosen type) with the advice to rename them,
// as the editor's notice does; all of them, when it cannot show every one,
// in its tool tip.
void tellUnreadableNames(QFileDialog& dlg)
{
    // The line is only added when the dialog's layout is a grid; with any other layout nothing is
    // shown.
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    auto* model = dlg.findChild<QFileSystemModel*>();
    if (!grid || !model)
        return;
    auto* label = new QLabel(&dlg);
    label->setObjectName(QStringLiteral("lblUnreadableNames"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    // Goes in a new last row spanning every column, below the dialog's existing rows.
    grid->addWidget(label, grid->rowCount(), 0, 1, -1);
    // The folder shown is watched, so that a file renamed meanwhile leaves
    // the line (and comes into the list).
    auto* watcher = new QFileSystemWatcher(label);
    // Rebuilds the line from scratch each time: it points the watcher at the shown folder, lists
    // that folder's unreadable entries for the current filter, and shows the label only when there
    // are some.
    auto update = [&dlg, model, label, watcher] {
        // An empty root is the list of drives ("My Computer").
        const QString folder = model->rootPath();
        // Exactly one folder is watched. When the shown folder is not already the only watched
        // path, all old paths are removed before it is added, so the drive list leaves nothing
        // watched.
        if (watcher->directories() != QStringList{folder}) {
            if (!watcher->directories().isEmpty())
                watcher->removePaths(watcher->directories());
            if (!folder.isEmpty())
                watcher->addPath(folder);
        }
        // The folder is encoded to the file system's bytes because the listing works on raw names.
        // The patterns come from the filter now selected, so switching filters changes which files
        // are named.
        const QStringList names = folder.isEmpty() ? QStringList()
                                                   : unreadableEntries(QFile::encodeName(folder),
                                                                       filterPatterns(dlg.selectedNameFilter()));
        // false: the count line does not add that every name is in the details, because the tool
        // tip already holds them.
        NameNotice notice(false);
        if (!names.isEmpty())
            notice.addList(unreadableNamesHeading(), names);
        label->setText(notice.text());
        // details() is empty unless a name was left out or shortened, and then the tool tip is
        // cleared.
        label->setToolTip(notice.details());
        label->setVisible(!names.isEmpty());
    };
    // The line is refreshed when the folder changes, when the filter changes, or when the watched
    // folder's contents change; it is also filled once right away for the starting folder.
    QObject::connect(model, &QFileSystemModel::rootPathChanged, label, update);
    QObject::connect(&dlg, &QFileDialog::filterSelected, label, update);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, label, update);
    update();
}

QStringList runReal(const FileDialogRequest& r)
{
    QFileDialog dlg(r.parent, r.title);
    // Non-native, so the dialog's own model, tree and grid layout exist for the helpers below to
    // find.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setViewMode(QFileDialog::Detail);
    // Opens in the folder last used this run, else the videos folder, else the home folder.
    dlg.setDirectory(fileDialogFolder(lastFolderRef(),
                                      QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
                                      QDir::homePath()));
    dlg.resize(kFileDialogWidth, kFileDialogHeight);
    fitDetailColumns(dlg);
    // SkipEmptyParts drops the single empty piece that an empty filter would produce.
    const QStringList filters = qtFileFilter(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dlg.setNameFilters(filters);
    // filterIndex counts from 1; 0, a negative value or one past the last filter keeps the
    // dialog's default choice. For example, index 2 of three filters selects filters.at(1).
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        dlg.selectNameFilter(filters.at(r.filterIndex - 1));
    switch (r.mode) {
    case FileDialogRequest::Mode::OpenFile:
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogRequest::Mode::OpenFiles:
        dlg.setFileMode(QFileDialog::ExistingFiles);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogRequest::Mode::SaveFile:
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // With this option the dialog accepts an existing name without asking.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.setDefaultSuffix(r.defaultSuffix);
        break;
    }
    // Save dialogs get no line about unreadable names.
    if (r.mode != FileDialogRequest::Mode::SaveFile)
        tellUnreadableNames(dlg);
    placeOverParent(dlg);
    // Any result other than Accepted, such as cancelling or closing, returns an empty list and
    // leaves the remembered folder as it was.
    if (dlg.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dlg.selectedFiles();
    if (!files.isEmpty())
        lastFolderRef() = QFileInfo(files.first()).absolutePath();
    return files;
}

}  // namespace

// std::exchange stores the new handler and returns the old one, so the caller can restore it
// later.
ModalHandler setModalHandler(ModalHandler handler)
{
    return std::exchange(modalRef(), std::move(handler));
}

int execModal(QDialog& dialog)
{
    // A set handler replaces both the placement and exec(), so a test's answer never opens a
    // window.
    if (const ModalHandler& h = modalRef())
        return h(dialog);
    placeOverParent(dialog);
    return dialog.exec();
}

ScopedModalAnswer::ScopedModalAnswer(ModalHandler answer)
{
    // The wrapper counts each dialog it receives, even when answer is empty; in that case every
    // dialog is rejected. It captures this, so it depends on the object staying alive while it is
    // installed, which the destructor ends.
    previous_ = setModalHandler([this, answer = std::move(answer)](QDialog& d) {
        ++shown_;
        return answer ? answer(d) : int(QDialog::Rejected);
    });
}

// Restores whatever handler was installed before, including an empty one.
ScopedModalAnswer::~ScopedModalAnswer() { setModalHandler(std::move(previous_)); }

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(fileRef(), std::move(handler));
}

QStringList runFileDialog(const FileDialogRequest& request)
{
    if (const FileDialogHandler& h = fileRef())
        return h(request);
    return runReal(request);
}

QString askOpenFileName(QWidget* parent, const QString& title, const QString& filter)
{
    FileDialogRequest r;
    r.parent = parent;
    r.mode = FileDialogRequest::Mode::OpenFile;
    r.title = title;
    r.filter = filter;
    const QStringList files = runFileDialog(r);
    // An empty list, from a cancel or from a handler that answers nothing, gives an empty string;
    // of several paths, only the first is returned.
    return files.isEmpty() ? QString() : files.first();
}

QString askSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix)
{
    FileDialogRequest r;
    r.parent = parent;
    r.mode = FileDialogRequest::Mode::SaveFile;
    r.title = title;
    r.filter = filter;
    r.defaultSuffix = defaultSuffix;
    const QStringList files = runFileDialog(r);
    return files.isEmpty() ? QString() : files.first();
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Reads description and patterns two at a time, and drops a trailing description that has no
    // patterns. "Music files|*.mp3; *.wav" gives two parts, patterns trimmed to "*.mp3" and
    // "*.wav", and "Music files (*.mp3 *.wav)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString fileDialogFolder(const QString& lastUsed, const QString& videos, const QString& home)
{
    // Each candidate has to be non-empty, absolute and an existing folder; rejecting relative
    // paths keeps the working folder out. home is returned without any check.
    for (const QString& folder : {lastUsed, videos})
        if (!folder.isEmpty() && QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir())
            return folder;
    return home;
}

// The vector is copied into a deque so answers can be taken from the front in order.
ScopedFileDialogAnswer::ScopedFileDialogAnswer(std::vector<QStringList> answers)
    : answers_(answers.begin(), answers.end())
{
    // Every request is recorded, including those answered while the queue is empty.
    previous_ = setFileDialogHandler([this](const FileDialogRequest& r) {
        requests_.push_back(r);
        if (answers_.empty())
            return QStringList();
        // The front answer is moved out before it is popped; an empty answer reads as a cancel to
        // the caller.
        QStringList a = std::move(answers_.front());
        answers_.pop_front();
        return a;
    });
}

ScopedFileDialogAnswer::~ScopedFileDialogAnswer() { setFileDialogHandler(std::move(previous_)); }

}  // namespace zib
