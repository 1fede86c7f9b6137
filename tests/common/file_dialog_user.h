// Working the editor's real file dialog as the user does: typing a folder
// into its name box, reading the names its list shows and the line under the
// list about names it cannot show, clicking a row.
#pragma once

#include "tests/common/event_wait.h"
#include "tests/common/typing.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeView>

namespace zib::test {

// Qt's file dialog keeps its state (the folders visited, its view) in Qt's
// own settings file when it closes, in the folder Qt chose at its first use
// of settings: the user's, or one of an earlier test, gone by now.  While
// this lives, that file goes into `folder`; then into the folder that the
// environment names.
class ScopedQtSettingsFolder {
public:
    explicit ScopedQtSettingsFolder(const QString& folder) { set(folder); }
    ~ScopedQtSettingsFolder() { set(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }
    ScopedQtSettingsFolder(const ScopedQtSettingsFolder&) = delete;
    ScopedQtSettingsFolder& operator=(const ScopedQtSettingsFolder&) = delete;

private:
    static void set(const QString& folder)
    {
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, folder);
    }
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
