// Saving the strip's files: where the save dialog opens, and the copy that
// runs beside the window with its progress while the window keeps answering.
#include "capture_test_support.h"

#include "controls/image_button.h"
#include "tests/common/fork_alone.h"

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
                          const CopyProgress& progress, const PartNotice& notice)
    {
        {
            std::unique_lock<std::mutex> lock(m_);
            entered_ = true;
        }
        progress(halfOf_);
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return released_; });
        lock.unlock();
        return copyFileNoReplace(src, dst, error, progress, notice);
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
    form.copyFile = [&held](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p,
                            const PartNotice& n) { return held(s, d, e, p, n); };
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
    form.copyFile = [&held](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p,
                            const PartNotice& n) { return held(s, d, e, p, n); };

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
    form.copyFile = [&](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p,
                        const PartNotice& n) {
        return copyFileNoReplace(
            s, d, e,
            [&](int64_t done) {
                ++seen.steps;
                seen.targetThere = seen.targetThere || QFile::exists(target);
                seen.beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
                return p(done);
            },
            n);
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
    const pid_t child = zib::test::forkAlone();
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
// child names the part in a strip record of its own while it stands, as the
// program does; answers the part's path.
std::string killedCopy(const QString& src, const QString& dst, const std::string& recordFolder = {})
{
    int told[2];
    EXPECT_EQ(::pipe(told), 0);
    const pid_t child = zib::test::forkAlone();
    if (child == 0) {
        ::close(told[0]);
        StripRecord record;
        std::vector<RecordedFile> ended;
        if (!recordFolder.empty() && !record.open(recordFolder, &ended))
            ::_exit(4);
        std::string error;
        copyFileNoReplace(
            src.toStdString(), dst.toStdString(), &error,
            [](int64_t done) {
                if (done >= (1 << 20))
                    ::kill(::getpid(), SIGKILL);
                return true;
            },
            [&](const std::string& part, bool made) {
                if (!recordFolder.empty())
                    record.notePart(part, made);
                if (made)
                    (void)!::write(told[1], part.data(), part.size());
            });
        ::_exit(0);
    }
    ::close(told[1]);
    std::string part;
    char buf[4096];
    for (ssize_t n; (n = ::read(told[0], buf, sizeof buf)) > 0;)
        part.append(buf, size_t(n));
    ::close(told[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    return part;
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

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

}  // namespace

TEST(SaveCopy, OnlyThePartsOfKilledCopiesThatTheirRecordsNameGo)
{
    // Parts of copies that kills cut off, and the user's files named like
    // them, in the folders the program records and snaps into and one it
    // saved into; a record of an ended run planted among the program's own
    // that names a folder with a "copying" line (as an earlier version
    // wrote them) and, on "part" lines, files that are no part left by a
    // copy.  The next start removes the parts the killed runs' own records
    // name, and nothing else; nor does a save into a folder.
    CaptureFixture fx;
    const QString videos = QString::fromStdString(fx.paths.programFolder + "Video");
    const QString photos = QString::fromStdString(fx.paths.programFolder + "Image");
    const QString mail = QString::fromStdString(fx.paths.programFolder + "Mail/k3Jx9a");
    const QString saved = fx.dir.filePath("saved"), planted = fx.dir.filePath("planted");
    const QString elsewhere = fx.dir.filePath("elsewhere");
    for (const QString& f : {videos, photos, mail, saved, planted, elsewhere})
        QDir().mkpath(f);
    const QString source = fx.dir.filePath("big.avi");
    writeBytes(source, QByteArray(3 << 20, 'v'));
    writeBytes(elsewhere + "/linked", "a file elsewhere");

    struct Row {
        const char* what;
        QString path;
        bool goes;
    };
    std::vector<Row> rows;
    std::vector<std::string> namedParts;  // on the planted record's "part" lines
    std::vector<int> running;
    for (const QString& folder : {videos, photos, saved}) {
        // The program's own copies that a kill cut off: the record of the
        // run names the one; the other's run was killed before its record
        // did (as in a run of the earlier version), so it is no different
        // from a file of the user's.
        const std::string part = killedCopy(source, folder + "/video000001.avi", fx.recordFolder());
        rows.push_back({"a killed copy that its record names", QString::fromStdString(part), true});
        rows.push_back({"a killed copy that no record names",
                        QString::fromStdString(killedCopy(source, folder + "/video000002.avi")), false});
        // The user's own files, named like parts (one exactly as the program
        // names its own).
        for (const char* name : {".notes.abc123.part", ".holiday.avi.0a1b2c.part", "clip.avi.1234ab.part",
                                 ".clip.avi.grabbet-ABCDEF0123456789.part", ".clip.avi.grabbet-a1b2.part",
                                 ".x.grabbet-0123456789abcdef.part"}) {
            writeBytes(folder + "/" + name, QByteArray("the user's ") + name);
            rows.push_back({"a file of the user's named like a part", folder + "/" + name, false});
        }
        // Named on "part" lines, but no part a copy cut off: a document, a
        // second name of a file, a link, and a part a copy that runs holds.
        writeBytes(folder + "/notes.doc", "the user's notes");
        const QString second = folder + "/.clip.avi.grabbet-00000000000a1b2c.part";
        const QString link = folder + "/.clip.avi.grabbet-00000000000000ff.part";
        const QString held = folder + "/.clip.avi.grabbet-000000000000beef.part";
        ASSERT_EQ(::link((elsewhere + "/linked").toLocal8Bit().constData(), second.toLocal8Bit().constData()), 0);
        ASSERT_TRUE(QFile::link(elsewhere + "/linked", link));
        writeBytes(held, "a copy that runs");
        running.push_back(::open(held.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(running.back(), LOCK_EX | LOCK_NB), 0);
        rows.push_back({"a document on a part line", folder + "/notes.doc", false});
        rows.push_back({"a second name of a file on a part line", second, false});
        rows.push_back({"a link on a part line", link, false});
        rows.push_back({"a part a copy that runs holds", held, false});
        for (const QString& f : {folder + "/notes.doc", second, link, held})
            namedParts.push_back(f.toStdString());
    }
    // A folder outside the program's own that a planted "copying" line
    // names, with a part of the user's there.
    writeBytes(planted + "/.x.grabbet-0123456789abcdef.part", "the user's part-like file");
    rows.push_back({"a part-like file where a copying line points", planted + "/.x.grabbet-0123456789abcdef.part",
                    false});
    {
        QByteArray record = "grabbet strip 1\nrun 1\ncopying " + planted.toUtf8() + "\ncopying " + saved.toUtf8() +
                            "\ncopying " + videos.toUtf8() + "\n";
        for (const std::string& p : namedParts)
            record += "part " + QByteArray::fromStdString(p) + "\n";
        record += "end\n";
        writeBytes(QString::fromStdString(fx.recordFolder()) + "/strip-planted", record);
    }
    // The program's own folder for a mail copy: whatever a copy left there
    // goes with the folder.
    killedCopy(source, mail + "/video000001.avi");
    ASSERT_EQ(partsIn(mail).size(), 1u);

    std::map<QString, QByteArray> before;
    for (const Row& r : rows) {
        ASSERT_TRUE(QFileInfo(r.path).isSymLink() || QFile::exists(r.path)) << r.what << ": " << r.path.toStdString();
        before[r.path] = bytesOf(r.path);
    }
    const auto check = [&](const char* when) {
        for (const Row& r : rows) {
            const bool there = QFileInfo(r.path).isSymLink() || QFile::exists(r.path);
            EXPECT_EQ(there, !r.goes) << when << ": " << r.what << ": " << r.path.toStdString();
            if (there) {
                EXPECT_EQ(bytesOf(r.path), before[r.path]) << when << ": " << r.what << ": " << r.path.toStdString();
            }
        }
        EXPECT_EQ(bytesOf(elsewhere + "/linked"), "a file elsewhere");
    };

    ControlForm& form = fx.make();
    form.show();
    check("after the start");
    EXPECT_FALSE(QDir(mail).exists());
    // The records of the ended runs went; this run's own names no part.
    const QStringList records = QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(readStripRecord(fx.recordFolder() + "/" + records[0].toStdString()).parts.empty());

    // A save into a folder leaves what stands there.
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    form.askFolder = [&](const QString&) { return saved; };
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveAll));
    form.waitForCopies();
    EXPECT_TRUE(QFile::exists(saved + "/img000001.jpg"));
    check("after a save");
    for (int fd : running)
        ::close(fd);
}

TEST(SaveCopy, TheStripsRecordNamesACopysPartWhileItStands)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    const QString folder = fx.dir.filePath("all");
    QDir().mkpath(folder);
    form.askFolder = [folder](const QString&) { return folder; };
    const auto partsNamed = [&] {
        const QStringList records = QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files);
        EXPECT_EQ(records.size(), 1);
        return records.isEmpty() ? std::vector<std::string>{}
                                 : readStripRecord(fx.recordFolder() + "/" + records[0].toStdString()).parts;
    };
    // What the record and the folder hold while the program's own copy
    // writes its part (read after the copy has ended).
    struct Seen {
        std::vector<std::string> named;
        std::vector<std::string> beside;
    } seen;
    form.copyFile = [&](const std::string& s, const std::string& d, std::string* e, const CopyProgress& p,
                        const PartNotice& n) {
        return copyFileNoReplace(
            s, d, e,
            [&](int64_t done) {
                if (seen.named.empty()) {
                    seen.named = partsNamed();
                    seen.beside = partsIn(folder);
                }
                return p(done);
            },
            n);
    };
    EXPECT_TRUE(partsNamed().empty());
    ASSERT_TRUE(chooseCommand(form.btnSaveMenu, form.menu("mnuSaveAs"), form.actSaveAll));
    form.waitForCopies();
    ASSERT_EQ(seen.named.size(), 1u);
    ASSERT_EQ(seen.beside.size(), 1u);
    EXPECT_EQ(seen.named[0], (folder + "/" + QString::fromStdString(seen.beside[0])).toStdString());
    EXPECT_TRUE(QFile::exists(folder + "/img000001.jpg"));
    EXPECT_TRUE(partsIn(folder).empty());
    EXPECT_TRUE(partsNamed().empty());
}
