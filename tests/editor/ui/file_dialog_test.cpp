// The editor's real file dialogs: where they open (the folder last used,
// else the videos folder, else home; never the working folder), that their
// size and date columns show whole, and the line under the list that names
// the files it cannot show.
#include "editor/ui/modal.h"
#include "editor/ui/picture_open.h"
#include "tests/common/entries_with_bytes.h"
#include "tests/common/event_wait.h"
#include "tests/common/file_dialog_user.h"
#include "tests/common/next_modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

using namespace zib;

namespace {

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    // had_ is taken before the value is replaced, so the destructor can tell an unset variable
    // from one set to empty and restore exactly the earlier state.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(FileDialogFolder, LastUsedElseVideosElseHome)
{
    QTemporaryDir root;
    const QString last = root.filePath("last"), videos = root.filePath("Videos"), home = root.filePath("home");
    const QString gone = root.filePath("gone");
    for (const QString& d : {last, videos, home})
        QDir().mkpath(d);
    // Each case gives the folder last used, the videos folder and the folder expected; the home
    // folder always exists.
    const struct {
        const char* name;
        QString lastUsed, videos, want;
    } cases[] = {
        {"last used", last, videos, last},
        {"last used is gone", gone, videos, videos},
        {"nothing used yet", QString(), videos, videos},
        {"no videos folder", QString(), gone, home},
        {"nothing used, no videos folder name", QString(), QString(), home},
        {"a relative folder is the working folder's", QStringLiteral("."), videos, videos},
    };
    // A last-used folder that no longer exists, or a relative one like ".", is passed over for the
    // videos folder; home is used only when the videos folder is missing or unnamed.
    for (const auto& c : cases)
        EXPECT_EQ(fileDialogFolder(c.lastUsed, c.videos, home), c.want) << c.name;
}

TEST(FileDialog, OpensInVideosThenInTheFolderLastUsedAndShowsWholeColumns)
{
    QTemporaryDir root;
    const QString home = root.filePath("home"), videos = home + "/Videos", work = root.filePath("work"),
                  picked = root.filePath("picked");
    for (const QString& d : {videos, work, picked})
        ASSERT_TRUE(QDir().mkpath(d));
    const QString clip = picked + "/여름 바다.avi";
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
    }
    // HOME points at a temporary home, so the videos folder expected is the one made under it, and
    // the config folder starts empty so no folder is remembered yet.
    ScopedEnv homeEnv("HOME", home.toLocal8Bit());
    ScopedEnv configEnv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
    const QString before = QDir::currentPath();
    // The working folder is moved to a folder the dialog must never open in.
    QDir::setCurrent(work);

    // First: the videos folder; the clip is chosen in another folder and
    // the open button clicked.
    QString firstFolder;
    // The callback runs when the next file dialog is shown: it records the starting folder, picks
    // the clip in another folder and presses Open with a real mouse click.
    test::onNextModal<QFileDialog>([&](QFileDialog& dlg) {
        firstFolder = dlg.directory().absolutePath();
        dlg.selectFile(clip);
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    });
    EXPECT_EQ(askOpenFileName(nullptr, QStringLiteral("비디오 파일열기"), QStringLiteral("All Video files|*.avi")),
              clip);
    EXPECT_EQ(firstFolder, videos);

    // Then: the clip's folder, wide, every column after the name whole.
    QString secondFolder;
    QSize size;
    bool columnsWhole = false;
    // The second dialog is expected to start in the clip's folder, remembered from the first; the
    // file system model fills rows without blocking, so the check first waits for the one clip to
    // be listed.
    test::onNextModal<QFileDialog>([&](QFileDialog& dlg) {
        secondFolder = dlg.directory().absolutePath();
        size = dlg.size();
        auto* model = dlg.findChild<QFileSystemModel*>();
        auto* tree = dlg.findChild<QTreeView*>();
        if (model && tree) {
            const bool listed = QTest::qWaitFor(
                [&] { return model->rowCount(model->index(picked)) == 1; }, test::kEventTimeoutMs);
            columnsWhole = listed && QTest::qWaitFor(
                                         [&] {
                                             QHeaderView* h = tree->header();
                                             const QAbstractItemView* view = tree;
                                             // Columns 1 to 3 follow the name: each must be at
                                             // least as wide as its contents ask and end within
                                             // the visible width of the list.
                                             for (int c = 1; c < 4; ++c)
                                                 if (h->sectionSize(c) < view->sizeHintForColumn(c) ||
                                                     h->sectionViewportPosition(c) + h->sectionSize(c) >
                                                         tree->viewport()->width())
                                                     return false;
                                             return true;
                                         },
                                         test::kEventTimeoutMs);
        }
        // Escape cancels, so askOpenFileName returns an empty string.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(askOpenFileName(nullptr, QStringLiteral("비디오 파일열기"), QStringLiteral("All Video files|*.avi")),
              QString());
    EXPECT_EQ(secondFolder, picked);
    EXPECT_GE(size.width(), kFileDialogWidth);
    EXPECT_TRUE(columnsWhole);
    QDir::setCurrent(before);
}

// Pictures named in code page 949: the picture dialog names those of the
// type chosen under its list, at most eight and how many more, all of them
// in the line's tool tip; choosing another type names those of that type.
// The dialog that asks for a name to save under has no such line.
TEST(FileDialog, NamesThePicturesWhoseNamesCannotBeReadOfTheTypeChosen)
{
    QTemporaryDir dir, settings;
    test::ScopedQtSettingsFolder qtSettings(settings.path());
    const QByteArray base = QFile::encodeName(dir.path());
    test::EntriesWithBytes made;
    QStringList pngs;
    // Ten pictures named a to j, plus the one made below, give eleven names that cannot be read.
    for (char c = 'a'; c <= 'j'; ++c) {
        const QByteArray png = base + "/\xBB\xE7\xC1\xF8 " + QByteArray(1, c) + ".png";  // "사진 a.png" ...
        ASSERT_TRUE(made.file(png));
        // Cutting the folder path and its slash leaves the bare name as decoded, the form the line
        // is expected to show.
        pngs << QFile::decodeName(png).mid(dir.path().size() + 1);
    }
    const QByteArray jpg = base + "/\xC7\xA5\xC1\xF6.JPG";  // 표지.JPG
    ASSERT_TRUE(made.file(jpg));
    const QString jpgName = QFile::decodeName(jpg).mid(dir.path().size() + 1);
    const QString heading = QStringLiteral(
        "다음 파일은 이름의 글자를 읽을 수 없어서 열 수 없습니다. 파일(또는 폴더)의 이름을 바꾸면 목록에 넣을 수 "
        "있습니다:");
    // Each name goes on its own line after the heading, indented four spaces.
    auto listed = [](const QStringList& names) {
        QString text;
        for (const QString& n : names)
            text += QStringLiteral("\n    ") + n;
        return text;
    };

    QString allText, allTip, jpegText, jpegTip;
    test::onNextModal<QFileDialog>([&](QFileDialog& dlg) {
        test::closeAfter(dlg, [&] {
            ASSERT_TRUE(test::enterFolder(dlg, dir.path()));
            QLabel* names = test::unreadableNamesLine(dlg);
            ASSERT_NE(names, nullptr);
            allText = names->text();
            allTip = names->toolTip();
            // The type box, one step down at a time to "JPEG Image File (*.jpg)".
            auto* types = dlg.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            // Three steps down reach the JPEG entry; the selected filter string is checked to make
            // sure the step count was right.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            ASSERT_EQ(dlg.selectedNameFilter(), QStringLiteral("JPEG Image File (*.jpg) (*.jpg)"));
            jpegText = names->text();
            jpegTip = names->toolTip();
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
    });
    EXPECT_EQ(askOpenFileName(nullptr, QStringLiteral("사진찾기"), pictureFileFilter()), QString());
    const QStringList all = QStringList(pngs) << jpgName;
    // Eleven names with room for eight: the first eight are listed and the remaining 3 counted,
    // while the tool tip lists all eleven.
    EXPECT_EQ(allText, heading + listed(all.mid(0, 8)) + QStringLiteral("\n    … 외 3개"));
    EXPECT_EQ(allTip, heading + listed(all));
    // With only the JPEG type the single .JPG file is named, its upper-case extension matched by
    // *.jpg, and the tip stays empty when the line already names every file.
    EXPECT_EQ(jpegText, heading + listed({jpgName}));
    EXPECT_EQ(jpegTip, QString());

    bool hasLine = true;
    test::onNextModal<QFileDialog>([&](QFileDialog& dlg) {
        test::closeAfter(dlg, [&] {
            ASSERT_TRUE(test::enterFolder(dlg, dir.path()));
            hasLine = test::unreadableNamesLine(dlg) != nullptr;
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
    });
    EXPECT_EQ(askSaveFileName(nullptr, QStringLiteral("사진저장"), pictureFileFilter()), QString());
    // The dialog that asks for a name to save under must not have the line at all.
    EXPECT_FALSE(hasLine);
}
