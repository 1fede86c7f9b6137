// Saving the strip's files: where the save dialog opens, and the copy that
// runs beside the window with its progress while the window keeps answering.
#include "capture_test_support.h"

#include "controls/image_button.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zib;
using namespace zib::capture;
using namespace zib::capture::test;
using zib::test::kEventTimeoutMs;

namespace {

// A home folder of its own with the user's pictures and videos folders.
class HomeFolder {
public:
    HomeFolder() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir(home.path()).mkpath("Pictures");
        QDir(home.path()).mkpath("Videos");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    }
    ~HomeFolder()
    {
        qputenv("HOME", oldHome_);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QString pictures() const { return home.filePath("Pictures"); }
    QString videos() const { return home.filePath("Videos"); }
    QTemporaryDir home;

private:
    QByteArray oldHome_, oldConfig_;
};

// Answers the save dialog with a name in the folder it opened in (or in
// `folder`), and tells where it opened.
struct SaveAnswer {
    QString openedIn;
    QString folder;
    QString name;
};

void answerSaveDialogs(ControlForm& form, SaveAnswer& a)
{
    form.execDialog = [&a](QDialog& d) {
        auto& dlg = dynamic_cast<QFileDialog&>(d);
        a.openedIn = dlg.directory().absolutePath();
        dlg.selectFile(QDir(a.folder.isEmpty() ? a.openedIn : a.folder).filePath(a.name));
        return int(QDialog::Accepted);
    };
}

// A copy that stops half way until the test lets it go on.
class HeldCopy {
public:
    CopyResult operator()(const std::string& src, const std::string& dst, std::string* error,
                          const CopyProgress& progress)
    {
        {
            std::unique_lock<std::mutex> lock(m_);
            entered_ = true;
        }
        progress(halfOf_);
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return released_; });
        lock.unlock();
        return copyFileNoReplace(src, dst, error, progress);
    }
    void setHalf(int64_t half) { halfOf_ = half; }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(m_);
        return entered_;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, released_ = false;
    int64_t halfOf_ = 0;
};

// A window with one snapshot, whose saves go to `folder` (made) through the
// held copy.
ControlForm& snapshotSavedThrough(CaptureFixture& fx, const QString& folder, HeldCopy& held)
{
    ControlForm& form = fx.make();
    form.show();
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    QDir().mkpath(folder);
    form.askFolder = [folder](const QString&) { return folder; };
    form.copyFile = [&held](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p) {
        return held(s, d, e, p);
    };
    return form;
}

}  // namespace

TEST(SaveDialog, OpensInTheUsersFolderAndThenInTheFolderLastSavedTo)
{
    HomeFolder home;
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    clickOn(form.btnCapture);
    clickOn(form.btnCapture);
    ASSERT_EQ(form.strip().count(), 2);
    QMenu* saveMenu = form.menu("mnuSaveAs");

    struct Case {
        int select;
        QString openedIn;
        QString saveTo;
        QString name;
    } cases[] = {
        // A recording opens in the videos folder, a snapshot in the pictures
        // folder; once something was saved, both open where it went.
        {1, home.videos(), fx.dir.filePath("kept"), "clip.avi"},
        {0, fx.dir.filePath("kept"), {}, "photo.jpg"},
    };
    QDir().mkpath(fx.dir.filePath("kept"));
    for (const auto& c : cases) {
        form.strip().setSelected(c.select);
        SaveAnswer answer{{}, c.saveTo, c.name};
        answerSaveDialogs(form, answer);
        ASSERT_TRUE(chooseCommand(form.btnSaveMenu, saveMenu, form.actSaveSelect));
        form.waitForCopies();
        EXPECT_EQ(answer.openedIn, c.openedIn);
        EXPECT_TRUE(QFile::exists(fx.dir.filePath("kept/" + c.name))) << c.name.toStdString();
        EXPECT_TRUE(form.strip().item(c.select).saved);
    }

    // A fresh window: a snapshot starts in the pictures folder.
    fx.form.reset();
    ControlForm& next = fx.make();
    next.show();
    clickOn(next.btnSnapShot);
    next.waitForSnapshots();
    SaveAnswer answer{{}, fx.dir.filePath("kept"), "again.jpg"};
    answerSaveDialogs(next, answer);
    ASSERT_TRUE(chooseCommand(next.btnSaveMenu, next.menu("mnuSaveAs"), next.actSaveSelect));
    next.waitForCopies();
    EXPECT_EQ(answer.openedIn, home.pictures());
}

TEST(SaveCopy, RunsBesideTheWindowWithProgress)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    ASSERT_EQ(form.strip().count(), 1);
    const QString target = fx.dir.filePath("big-copy.jpg");
    form.askSaveName = [&](const QString&, const QString&, const QString&) { return target; };
    HeldCopy held;
    held.setHalf(QFileInfo(QString::fromStdString(form.strip().item(0).path)).size() / 2);
    form.copyFile = [&held](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p) {
        return held(s, d, e, p);
    };

    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveSelect));
    // The command has returned while the copy is still held: the window's
    // thread is free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.entered(); }, kEventTimeoutMs));
    QProgressDialog* progress = form.copyProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->labelText(), QStringLiteral("파일을 저장하고 있습니다."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->value() == progress->maximum() / 2; }, kEventTimeoutMs));
    // The window answers: its timers fire and it repaints.
    bool answered = false;
    QTimer::singleShot(0, &form, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kEventTimeoutMs));
    EXPECT_FALSE(form.grab().isNull());
    EXPECT_FALSE(form.strip().item(0).saved);
    EXPECT_FALSE(QFile::exists(target));

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.copyProgress() == nullptr; }, kEventTimeoutMs));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(form.strip().item(0).saved);
}

TEST(SaveCopy, StoppingTheCopyLeavesNoPartOfIt)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("all");
    HeldCopy held;
    ControlForm& form = snapshotSavedThrough(fx, folder, held);
    CaptureMessageCatcher catcher;
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveAll));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.entered(); }, kEventTimeoutMs));
    ASSERT_NE(form.copyProgress(), nullptr);
    auto* cancel = form.copyProgress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("취소"));
    clickOn(cancel);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.copyProgress() == nullptr; }, kEventTimeoutMs));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(form.strip().item(0).saved);
    EXPECT_TRUE(catcher.messages().isEmpty());
}

TEST(SaveCopy, AStoppedCopyRemovesWhatItWrote)
{
    QTemporaryDir dir;
    const std::string src = dir.filePath("src.bin").toStdString(), dst = dir.filePath("dst.bin").toStdString();
    {
        QFile f(QString::fromStdString(src));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'x'));
    }
    std::vector<int64_t> seen;
    std::string error;
    const CopyResult r = copyFileNoReplace(src, dst, &error, [&](int64_t done) {
        seen.push_back(done);
        return seen.size() < 2;
    });
    EXPECT_EQ(r, CopyResult::Cancelled);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dst)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[0], seen[1]);
    // Told every step to the end.
    seen.clear();
    EXPECT_EQ(copyFileNoReplace(src, dst, &error, [&](int64_t done) {
                  seen.push_back(done);
                  return true;
              }),
              CopyResult::Copied);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 300000);
}

TEST(SaveCopy, ACopyTakesTheTargetsNameOnlyWhenWhole)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    clickOn(form.btnCapture);
    clickOn(form.btnCapture);
    ASSERT_EQ(form.strip().count(), 1);
    const QString source = QString::fromStdString(form.strip().item(0).path);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 20, 'v'));
    }
    const QString folder = fx.dir.filePath("kept");
    QDir().mkpath(folder);
    const QString target = folder + "/closeTest2.avi";
    form.askSaveName = [&](const QString&, const QString&, const QString&) { return target; };
    // What the folder holds at each step of the program's own copy (read
    // after the copy has ended).
    struct Seen {
        int steps = 0;
        bool targetThere = false;
        QStringList beside;
    } seen;
    form.copyFile = [&](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p) {
        return copyFileNoReplace(s, d, e, [&](int64_t done) {
            ++seen.steps;
            seen.targetThere = seen.targetThere || QFile::exists(target);
            seen.beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            return p(done);
        });
    };
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveSelect));
    form.waitForCopies();
    EXPECT_GT(seen.steps, 1);
    EXPECT_FALSE(seen.targetThere);
    ASSERT_EQ(seen.beside.size(), 1);
    EXPECT_TRUE(seen.beside[0].startsWith(".closeTest2.avi.")) << seen.beside[0].toStdString();
    // Whole at the end, and nothing else beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"closeTest2.avi"});
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(1 << 20, 'v'));
    EXPECT_TRUE(form.strip().item(0).saved);
}

TEST(SaveCopy, ACopyKilledHalfWayLeavesNothingUnderTheTargetsName)
{
    QTemporaryDir dir;
    const std::string src = dir.filePath("video000001.avi").toStdString();
    const std::string dst = dir.filePath("closeTest2.avi").toStdString();
    {
        QFile f(QString::fromStdString(src));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 << 20, 'v'));
    }
    // The copy runs in a child that is killed (SIGKILL) half way.
    const pid_t child = ::fork();
    if (child == 0) {
        std::string error;
        copyFileNoReplace(src, dst, &error, [](int64_t done) {
            if (done >= (2 << 20))
                ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dst)));
    // The next save to that name is whole.
    std::string error;
    EXPECT_EQ(copyFileNoReplace(src, dst, &error), CopyResult::Copied) << error;
    EXPECT_EQ(QFileInfo(QString::fromStdString(dst)).size(), 4 << 20);
}

namespace {

// A copy that a kill cut off half way (the program was killed while it
// saved): it leaves its part beside the target.  With a record folder the
// child first names the target's folder in a strip record of its own, as
// the program does while it saves.
void killedCopy(const QString& src, const QString& dst, const std::string& recordFolder = {})
{
    const std::string folder = QFileInfo(dst).absolutePath().toStdString();
    const pid_t child = ::fork();
    if (child == 0) {
        StripRecord record;
        std::vector<RecordedFile> ended;
        if (!recordFolder.empty() && !(record.open(recordFolder, &ended) && record.write({}, {}, {folder})))
            ::_exit(4);
        std::string error;
        copyFileNoReplace(src.toStdString(), dst.toStdString(), &error, [](int64_t done) {
            if (done >= (1 << 20))
                ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// The names of the parts in the folder, in order.
std::vector<std::string> partsIn(const QString& folder)
{
    std::vector<std::string> parts;
    for (const QString& name : QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden | QDir::System))
        parts.push_back(name.toStdString());
    std::sort(parts.begin(), parts.end());
    return parts;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(SaveCopy, PartsOfKilledCopiesGoAtTheNextStartAndTheUsersFilesNamedLikeThemStay)
{
    CaptureFixture fx;
    const QString videos = QString::fromStdString(fx.paths.programFolder + "Video");
    const QString photos = QString::fromStdString(fx.paths.programFolder + "Image");
    const QString mail = QString::fromStdString(fx.paths.programFolder + "Mail/k3Jx9a");
    // A folder a killed run was saving into, and one whose run left no word
    // of it.
    const QString saved = fx.dir.filePath("saved"), unknown = fx.dir.filePath("unknown");
    const QString elsewhere = fx.dir.filePath("elsewhere");
    for (const QString& f : {videos, photos, mail, saved, unknown, elsewhere})
        QDir().mkpath(f);
    const QString source = fx.dir.filePath("big.avi");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'v'));
    }
    for (const QString& folder : {videos, photos, mail, unknown})
        killedCopy(source, folder + "/video000001.avi");
    killedCopy(source, saved + "/video000001.avi", fx.recordFolder());
    for (const QString& folder : {videos, photos, mail, saved, unknown})
        ASSERT_EQ(partsIn(folder).size(), 1) << folder.toStdString();
    // Beside them the user's own files, named like parts (of this program's
    // earlier version as well), and what is named as one but is no part of
    // a copy cut off: a second name of a file, a link, and a part a copy
    // that runs now holds.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    const QStringList users = {".notes.abc123.part",         ".old.def456.part",
                               ".holiday.avi.0a1b2c.part",   ".notes.txt.part",
                               "clip.avi.1234ab.part",       ".clip.avi.grabbet-ABCDEF0123456789.part",
                               ".clip.avi.grabbet-a1b2.part", ".clip.avi.grabbet-00000000000a1b2c.part",
                               ".clip.avi.grabbet-00000000000000ff.part", ".clip.avi.grabbet-000000000000beef.part"};
    write(elsewhere + "/linked", "a file elsewhere");
    std::map<QString, QByteArray> before;
    std::vector<int> running;
    for (const QString& folder : {videos, saved, unknown}) {
        for (const QString& name : users.mid(0, 7))
            write(folder + "/" + name, "the user's " + name.toUtf8());
        ::link((elsewhere + "/linked").toLocal8Bit().constData(), (folder + "/" + users[7]).toLocal8Bit().constData());
        QFile::link(elsewhere + "/linked", folder + "/" + users[8]);
        write(folder + "/" + users[9], "a copy that runs");
        running.push_back(::open((folder + "/" + users[9]).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(running.back(), LOCK_EX | LOCK_NB), 0);
        for (const QString& name : users)
            before[folder + "/" + name] = bytesOf(folder + "/" + name);
    }
    std::vector<std::string> usersSorted;
    for (const QString& name : users)
        usersSorted.push_back(name.toStdString());
    std::sort(usersSorted.begin(), usersSorted.end());
    const auto usersStay = [&](const char* when) {
        for (const auto& [path, bytes] : before) {
            EXPECT_TRUE(QFileInfo(path).isSymLink() || QFile::exists(path)) << when << ": " << path.toStdString();
            EXPECT_EQ(bytesOf(path), bytes) << when << ": " << path.toStdString();
        }
        EXPECT_EQ(bytesOf(elsewhere + "/linked"), "a file elsewhere");
    };

    // The start clears the folders it writes to and the one the killed run
    // was saving into ...
    ControlForm& form = fx.make();
    form.show();
    EXPECT_EQ(partsIn(videos), usersSorted);
    EXPECT_TRUE(partsIn(photos).empty());
    EXPECT_FALSE(QDir(mail).exists());
    EXPECT_EQ(partsIn(saved), usersSorted);
    EXPECT_EQ(partsIn(unknown).size(), usersSorted.size() + 1);
    usersStay("after the start");
    // ... and a save clears the folder it saves to.
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    form.askFolder = [&](const QString&) { return unknown; };
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveAll));
    form.waitForCopies();
    EXPECT_TRUE(QFile::exists(unknown + "/img000001.jpg"));
    EXPECT_EQ(partsIn(unknown), usersSorted);
    usersStay("after a save");
    for (int fd : running)
        ::close(fd);
}

TEST(SaveCopy, TheStripsRecordNamesTheFoldersASaveCopiesIntoWhileItRuns)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("all");
    HeldCopy held;
    ControlForm& form = snapshotSavedThrough(fx, folder, held);
    const auto copyFolders = [&] {
        const QStringList records = QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files);
        EXPECT_EQ(records.size(), 1);
        return records.isEmpty() ? std::vector<std::string>{}
                                 : readStripRecord(fx.recordFolder() + "/" + records[0].toStdString()).copyFolders;
    };
    EXPECT_TRUE(copyFolders().empty());
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveAll));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.entered(); }, kEventTimeoutMs));
    EXPECT_EQ(copyFolders(), std::vector<std::string>{folder.toStdString()});
    held.release();
    form.waitForCopies();
    EXPECT_TRUE(QFile::exists(folder + "/img000001.jpg"));
    EXPECT_TRUE(copyFolders().empty());
}
