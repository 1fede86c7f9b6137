// Working the editor's real file dialog as the user does: typing a folder
// into its name box, reading the names its list shows and the line under the
// list about names it cannot show, clicking a row.  Also makes files whose
// names are the given bytes (names that are no UTF-8 text).
#pragma once

#include "tests/common/event_wait.h"
#include "tests/common/typing.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::test {

// Empty files and folders at paths of the given bytes, removed again when
// it goes (QTemporaryDir cannot remove what Qt does not list).
class EntriesWithBytes {
public:
    EntriesWithBytes() = default;
    EntriesWithBytes(const EntriesWithBytes&) = delete;
    EntriesWithBytes& operator=(const EntriesWithBytes&) = delete;
    ~EntriesWithBytes()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            (void)(it->second ? ::rmdir(it->first.constData()) : ::unlink(it->first.constData()));
    }
    bool file(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        made_.emplace_back(path, false);
        return true;
    }
    bool folder(const QByteArray& path)
    {
        if (::mkdir(path.constData(), 0700) != 0)
            return false;
        made_.emplace_back(path, true);
        return true;
    }

private:
    std::vector<std::pair<QByteArray, bool>> made_;
};

// The line under the list that names what it cannot show (null when the
// dialog has none).
inline QLabel* unreadableNamesLine(QFileDialog& dlg) { return dlg.findChild<QLabel*>("lblUnreadableNames"); }

// The names the list shows, in its order.
inline QStringList shownNames(QFileDialog& dlg)
{
    QStringList names;
    auto* tree = dlg.findChild<QTreeView*>("treeView");
    if (!tree)
        return names;
    const QAbstractItemModel* m = tree->model();
    for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r)
        names << m->index(r, 0, tree->rootIndex()).data().toString();
    return names;
}

// Types the folder into the name box (the dialog active, the box clicked)
// and presses Enter; returns once the dialog shows it.
inline bool enterFolder(QFileDialog& dlg, const QString& folder)
{
    auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit");
    if (!edit)
        return false;
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg, kEventTimeoutMs))
        return false;
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    if (!edit->hasFocus())
        return false;
    typeText(edit, folder);
    QTest::keyClick(edit, Qt::Key_Return);
    return QTest::qWaitFor([&] { return dlg.directory().absolutePath() == folder; }, kEventTimeoutMs);
}

// Clicks the row of that name once the list shows it.
inline bool clickName(QFileDialog& dlg, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    auto* tree = dlg.findChild<QTreeView*>("treeView");
    if (!tree || !QTest::qWaitFor([&] { return shownNames(dlg).contains(name); }, kEventTimeoutMs))
        return false;
    const QModelIndex index = tree->model()->index(int(shownNames(dlg).indexOf(name)), 0, tree->rootIndex());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(index).center());
    return true;
}

// Runs `steps` on the dialog and closes it when they left it open (a
// failed step), so that the test goes on.
template <class Steps>
void closeAfter(QFileDialog& dlg, Steps steps)
{
    steps();
    if (dlg.isVisible())
        dlg.reject();
}

}  // namespace zib::test
