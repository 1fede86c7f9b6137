// Recordings that a killed or crashed run left unfinished: the next start
// finishes them from what is in them and lists them in the strip; one that
// cannot be finished is listed as it is and the user is told.  Only files
// that the strip record of an ended run names are touched; anything else,
// files with another name, and files a running program still writes are
// left alone.
#include "camera_pictures.h"
#include "capture_test_support.h"
#include "recorder_feed.h"
#include "media_probe.h"
#include "recording_check.h"

#include "capture/capture_settings.h"
#include "capture/session/avi_recorder.h"
#include "capture/session/session_av.h"
#include "capture/strip_record.h"
#include "tests/common/fork_alone.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

using namespace zib::capture;
using namespace zib::capture::test;

namespace {

const QString kNotFinished =
    QStringLiteral("마무리되지 않은 녹화 파일을 복구하지 못했습니다. 파일은 그대로 목록에 넣었습니다.");
const QString kFinished =
    QStringLiteral("마무리되지 않은 녹화 파일을 복구하여 목록에 넣었습니다. 저장하지 않으면 종료할 때 삭제됩니다.");

// The pictures of a file: for each, whether the file's index marks it a key
// frame and whether the decoder finds it one; and the frame slot of the
// last one (a slot may stay empty where the file repeats a picture).
struct Pictures {
    QString index, decoded;
    int lastSlot = -1;
};

Pictures picturesOf(const std::string& path)
{
    const auto run = [&](const QString& entries) {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of", "csv=p=0",
                            QString::fromStdString(path)});
        p.waitForFinished(60000);
        QStringList firsts;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            firsts << line.section(',', 0, 0).trimmed();
        return firsts;
    };
    Pictures out;
    for (const QString& flags : run("packet=flags"))
        out.index += flags.startsWith('K') ? 'K' : '.';
    for (const QString& key : run("frame=key_frame"))
        out.decoded += key == "1" ? 'K' : '.';
    const QStringList times = run("packet=dts");
    out.lastSlot = times.isEmpty() ? -1 : times.last().toInt();
    return out;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Whether the recording has its index (was finished).
bool finished(const std::string& path) { return contents(QString::fromStdString(path)).contains("idx1"); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A main window whose recordings go to `folder`.
ControlForm& startIn(CaptureFixture& fx, const QString& folder)
{
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + folder.toStdString() + "\n");
    return fx.make();
}

// Every file in the folder with its bytes (a pipe is named without them).
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden |
                                                         QDir::NoDotAndDotDot))
        out[fi.fileName()] = fi.isFile() && !fi.isSymLink() ? contents(fi.filePath()) : QByteArray("(no file)");
    return out;
}

}  // namespace

TEST(LeftoverRecordings, AKilledRecordingIsFinishedAtTheNextStartAndListed)
{
    struct Case {
        const char* video;
        const char* audio;
        int frames;     // pictures recorded before the kill
        int atLeast;    // of which at least these reached the file
        int keys;       // and at least these are key frames
    } cases[] = {
        {"rawvideo", "pcm_s16le", 20, 10, 10},  // uncompressed, as recorded by default
        {"mjpeg", nullptr, 60, 30, 30},
        {"mpeg4", "libmp3lame", 75, 30, 2},     // key pictures every 30
        {"msmpeg4v2", nullptr, 75, 30, 2},
        {"libx264", nullptr, 150, 30, 1},
    };
    for (const Case& c : cases) {
        if (!avcodec_find_encoder_by_name(c.video) || (c.audio && !avcodec_find_encoder_by_name(c.audio)))
            continue;  // not in this build
        SCOPED_TRACE(c.video);
        CaptureFixture fx;
        const QString folder = fx.dir.filePath("clips");
        QDir().mkpath(folder);
        const std::string path = killedRecording(folder.toStdString(), c.video, c.audio, c.frames, fx.recordFolder());
        // What the kill left: no sizes, no index.
        const QByteArray left = contents(QString::fromStdString(path));
        ASSERT_GT(left.size(), 12);
        EXPECT_EQ(left.mid(4, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
        EXPECT_FALSE(left.contains("idx1"));

        CaptureMessageCatcher catcher;
        ControlForm& form = startIn(fx, folder);
        ASSERT_EQ(form.strip().count(), 1);
        EXPECT_EQ(form.strip().item(0).path, path);
        EXPECT_TRUE(form.isExpanded());
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Information);
        EXPECT_EQ(catcher.messages()[0].text, kFinished);
        EXPECT_EQ(catcher.messages()[0].details, "video000001.avi");

        QString errors;
        const auto streams = probe(path, &errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        const Stream* v = streamOf(streams, "video");
        ASSERT_NE(v, nullptr);
        EXPECT_GE(v->frames, c.atLeast);
        EXPECT_LE(v->frames, c.frames);
        // The header tells the length up to the last picture.
        const Pictures pictures = picturesOf(path);
        EXPECT_EQ(v->headerFrames, pictures.lastSlot + 1);
        EXPECT_NEAR(v->duration, (pictures.lastSlot + 1) / 30.0, 1.0 / 60);
        if (c.audio) {
            const Stream* a = streamOf(streams, "audio");
            ASSERT_NE(a, nullptr);
            EXPECT_GT(a->frames, 0);
        }
        // The index marks exactly the pictures that stand alone.
        EXPECT_EQ(pictures.index.size(), v->frames);
        EXPECT_EQ(pictures.index, pictures.decoded);
        EXPECT_TRUE(pictures.index.startsWith('K'));
        EXPECT_GE(pictures.index.count('K'), c.keys);
    }
}

// A recording killed before its first picture holds nothing to keep: the
// next start removes it without a word, as a recording that ends without a
// picture is removed at once, and lists the others.
TEST(LeftoverRecordings, ARecordingKilledBeforeItsFirstPictureIsRemovedAtTheNextStart)
{
    for (const char* audio : {static_cast<const char*>(nullptr), "libmp3lame"}) {
        SCOPED_TRACE(audio ? audio : "no sound");
        CaptureFixture fx;
        const QString folder = fx.dir.filePath("clips");
        QDir().mkpath(folder);
        const std::string empty = killedRecording(folder.toStdString(), "mpeg4", audio, 0, fx.recordFolder());
        const std::string kept = killedRecording(folder.toStdString(), "mpeg4", audio, 10, fx.recordFolder());
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(empty)));

        CaptureMessageCatcher catcher;
        ControlForm& form = startIn(fx, folder);
        ASSERT_EQ(form.strip().count(), 1);
        EXPECT_EQ(form.strip().item(0).path, kept);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(empty)));
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].text, kFinished);
        EXPECT_EQ(catcher.messages()[0].details, QString::fromStdString(kept).section('/', -1));
    }
}

TEST(LeftoverRecordings, EveryCompressorsKilledRecordingGetsItsKeyFramesAndLengthsAtTheNextStart)
{
    // Every compressor the settings offer, with and without sound, records
    // at once through the real session from test devices of its own, each
    // in a process of its own that is killed once it has written 40
    // pictures; the next start finishes them all.  The run that recorded
    // them names them in its strip record, as the program does.
    constexpr int kPictures = 40;
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    QDir().mkpath(folder);
    StripRecord record;
    std::vector<RecordedFile> ended;
    ASSERT_TRUE(record.open(fx.recordFolder(), &ended));
    struct Child {
        RecordingCase c;
        pid_t pid = -1;
        std::string path;
        int told = -1;  // where the child tells how many pictures it had written
        int64_t recorded = -1;
    };
    std::vector<Child> children;
    for (const RecordingCase& c : everyRecordingCase()) {
        Child child{c};
        const int fd = createNextFreeFile(folder.toStdString(), "video", "avi", &child.path);
        ASSERT_GE(fd, 0);
        int tell[2];
        ASSERT_EQ(::pipe(tell), 0);
        child.pid = zib::test::forkAlone();
        if (child.pid == 0) {
            ::close(tell[0]);
            AvCaptureSession session(true);
            if (!useSmallTestDevices(session) || !session.startRecording(requestFor(c, fd, child.path)))
                ::_exit(2);
            for (int waited = 0; session.recordedFrames() < kPictures; ++waited) {
                if (waited > zib::test::kEventTimeoutMs)
                    ::_exit(4);
                ::usleep(1000);
            }
            const int64_t recorded = session.recordedFrames();
            (void)!::write(tell[1], &recorded, sizeof recorded);
            ::kill(::getpid(), SIGKILL);
            ::_exit(3);
        }
        ::close(fd);
        ::close(tell[1]);
        child.told = tell[0];
        children.push_back(child);
    }
    for (Child& child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << child.c.name << ": the recording ended with " << status;
        EXPECT_EQ(::read(child.told, &child.recorded, sizeof child.recorded), ssize_t(sizeof child.recorded));
        ::close(child.told);
    }
    std::vector<RecordedFile> named;
    for (const Child& child : children)
        named.push_back({child.path, false});
    ASSERT_TRUE(record.write(named, ""));
    record.close();  // left behind, as by a run that was killed

    CaptureMessageCatcher catcher;
    ControlForm& form = startIn(fx, folder);
    ASSERT_EQ(form.strip().count(), int(children.size()));
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, kFinished) << catcher.messages()[0].details.toStdString();
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(form.strip().item(int(i)).path, children[i].path);
        expectWholeRecording(children[i].path, children[i].c, children[i].recorded);
    }
}


namespace {

// A finished recording of a few pictures, as the program writes one.
QByteArray finishedRecording(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    AviRecorder rec;
    std::string error;
    EXPECT_TRUE(rec.open(fd, "mjpeg", cameraInput(), "", nullptr, &error)) << error;
    for (int n = 0; n < 10; ++n) {
        AVFrame* f = cameraPicture(n);
        rec.pushVideo(f, n, AVRational{1, 30});
        av_frame_free(&f);
    }
    EXPECT_TRUE(rec.finish(&error)) << error;
    return contents(path);
}

}  // namespace

TEST(LeftoverRecordings, FilesNoRecordNamesAreLeftAloneByteForByte)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    const QString elsewhere = fx.dir.filePath("elsewhere");
    QDir().mkpath(folder);
    QDir().mkpath(elsewhere);
    // A user's recording cut short, named as the program names its own.
    const QByteArray whole = finishedRecording(elsewhere + "/whole.avi");
    writeFile(folder + "/video000077.avi", whole.left(whole.size() / 2));
    // A second name (a hard link) of an unfinished recording elsewhere, and
    // a killed recording of a run that kept no record.
    const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30);
    ASSERT_TRUE(QFile::rename(QString::fromStdString(killed), elsewhere + "/target.avi"));
    ASSERT_EQ(::link((elsewhere + "/target.avi").toLocal8Bit().constData(),
                     (folder + "/video000007.avi").toLocal8Bit().constData()),
              0);
    killedRecording(folder.toStdString(), "mjpeg", nullptr, 30);  // video000001.avi
    ASSERT_EQ(::mkfifo((folder + "/video000008.avi").toLocal8Bit().constData(), 0600), 0);
    const auto before = folderContents(folder);
    const auto beforeElsewhere = folderContents(elsewhere);

    CaptureMessageCatcher catcher;
    ControlForm& form = startIn(fx, folder);
    EXPECT_TRUE(form.strip().empty());
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_EQ(folderContents(folder), before);
    EXPECT_EQ(folderContents(elsewhere), beforeElsewhere);
    fx.form.reset();
    // Nor does the end of the run touch them.
    EXPECT_EQ(folderContents(folder), before);
    EXPECT_EQ(folderContents(elsewhere), beforeElsewhere);
}

TEST(LeftoverRecordings, OnlyRecordedFilesThatAreStillThisProgramsOwnAreTakenBack)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    const QString photos = fx.dir.filePath("photos");
    const QString elsewhere = fx.dir.filePath("elsewhere");
    for (const QString& f : {folder, photos, elsewhere})
        QDir().mkpath(f);
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + folder.toStdString() + "\nSNAP FOLDER=" + photos.toStdString() + "\n");
    const std::string dir = folder.toStdString() + "/";
    const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30);  // video000001
    const QByteArray unfinished = contents(QString::fromStdString(killed));
    // What the ended run's strip held, and what became of each file since.
    writeFile(folder + "/video000002.avi", finishedRecording(elsewhere + "/finished.avi"));
    writeFile(folder + "/video000003.avi", QByteArray("RIFF\xFF\xFF\xFF\xFF" "AVI JUNK", 16) + QByteArray(100, 'x'));
    writeFile(photos + "/img000001.jpg", "a saved snapshot");
    writeFile(elsewhere + "/target.avi", unfinished);
    ASSERT_EQ(::link((elsewhere + "/target.avi").toLocal8Bit().constData(), (dir + "video000004.avi").c_str()), 0);
    ASSERT_TRUE(QFile::link(elsewhere + "/target.avi", folder + "/video000005.avi"));
    ASSERT_EQ(::mkfifo((dir + "video000006.avi").c_str(), 0600), 0);
    writeFile(folder + "/video000008.avi", unfinished);  // being written by a program that runs
    const int busy = ::open((dir + "video000008.avi").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);
    const bool otherUser = ::geteuid() == 0;
    writeFile(folder + "/video000009.avi", unfinished);
    if (otherUser) {
        ASSERT_EQ(::chown((dir + "video000009.avi").c_str(), 65534, 65534), 0);
    }
    {
        StripRecord ended;
        std::vector<RecordedFile> none;
        ASSERT_TRUE(ended.open(fx.recordFolder(), &none));
        ASSERT_TRUE(ended.write({{dir + "video000002.avi", false},
                                 {photos.toStdString() + "/img000001.jpg", true},
                                 {dir + "video000003.avi", false},
                                 {dir + "video000004.avi", false},
                                 {dir + "video000005.avi", false},
                                 {dir + "video000006.avi", false},
                                 {dir + "video000007.avi", false},  // removed by the user
                                 {dir + "video000008.avi", false},
                                 {dir + "video000009.avi", false}},
                                killed));
        // The run ends without a word: its record stays.
        ended.close();
    }
    auto before = folderContents(folder);
    before.erase("video000001.avi");
    const auto beforeElsewhere = folderContents(elsewhere);

    CaptureMessageCatcher catcher;
    ControlForm& form = fx.make();
    // Listed in the order they were made: the recording under way last.  A
    // file with a second name (a hard link) is not the program's alone.
    std::vector<std::string> listed;
    for (int i = 0; i < form.strip().count(); ++i)
        listed.push_back(form.strip().item(i).path);
    std::vector<std::string> want = {dir + "video000002.avi", photos.toStdString() + "/img000001.jpg",
                                     dir + "video000003.avi"};
    if (!otherUser)
        want.push_back(dir + "video000009.avi");
    want.push_back(killed);
    EXPECT_EQ(listed, want);
    EXPECT_TRUE(form.strip().item(1).saved);
    EXPECT_FALSE(form.strip().item(0).saved);
    // The killed recording is finished; the broken one is listed as it is,
    // and the user reads why in Korean.
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(catcher.messages()[0].text, kNotFinished);
    EXPECT_EQ(catcher.messages()[0].details,
              QStringLiteral("video000003.avi: 녹화 내용을 알아볼 수 없어 마무리하지 못했습니다.\n"
                             "video000001.avi"));
    QString errors;
    const Stream* v = nullptr;
    const auto streams = probe(killed, &errors);
    v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(v->headerFrames, v->frames);
    // Everything else is byte for byte as it was.
    EXPECT_EQ(folderContents(folder).erase("video000001.avi"), 1u);
    auto after = folderContents(folder);
    after.erase("video000001.avi");
    EXPECT_EQ(after, before);
    EXPECT_EQ(folderContents(elsewhere), beforeElsewhere);
    EXPECT_TRUE(QFileInfo(folder + "/video000005.avi").isSymLink());

    // The ended run's record went; this run's own names what it lists.
    const QStringList records = QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files);
    ASSERT_EQ(records.size(), 1);
    const auto recorded = readStripRecord(fx.recordFolder() + "/" + records[0].toStdString()).files;
    ASSERT_EQ(recorded.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(recorded[i].path, want[i]);
    ::close(busy);
}

namespace {

// Another program that holds a file open while the capture program starts,
// in a process of its own: one that appends to it (without a lock) a chunk
// every moment until it is told to stop (a few thousand at most), one that
// only reads it, or one that maps it for writing and closed its descriptor.
class OtherProgram {
public:
    enum class Holds { Appends, Reads, MapsForWriting };

    OtherProgram(const std::string& path, Holds holds)
    {
        int ready[2], stop[2], told[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(stop), 0);
        EXPECT_EQ(::pipe(told), 0);
        pid_ = zib::test::forkAlone();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            ::close(told[0]);
            const int flags = holds == Holds::Appends ? O_WRONLY | O_APPEND : holds == Holds::Reads ? O_RDONLY : O_RDWR;
            const int fd = ::open(path.c_str(), flags);
            if (fd < 0)
                ::_exit(2);
            struct stat st;
            if (holds == Holds::MapsForWriting) {
                if (::fstat(fd, &st) != 0 ||
                    ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) == MAP_FAILED)
                    ::_exit(3);
                ::close(fd);
            }
            (void)!::write(ready[1], "r", 1);
            int64_t chunks = 0;
            for (;;) {
                struct pollfd p = {stop[0], POLLIN, 0};
                if (::poll(&p, 1, 1) != 0)
                    break;
                if (holds == Holds::Appends && chunks < kMostChunks) {
                    const QByteArray c = chunk(chunks++);
                    if (::write(fd, c.constData(), size_t(c.size())) != c.size())
                        ::_exit(4);
                }
            }
            (void)!::write(told[1], &chunks, sizeof chunks);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        ::close(told[1]);
        stop_ = stop[1];
        told_ = told[0];
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the other program could not open " << path;
        ::close(ready[0]);
    }
    ~OtherProgram() { end(); }

    // Stops it; answers the chunks it appended.
    int64_t end()
    {
        if (pid_ <= 0)
            return chunks_;
        // Told, not by closing the pipe: other programs forked meanwhile
        // hold its end as well.
        EXPECT_EQ(::write(stop_, "s", 1), 1);
        ::close(stop_);
        EXPECT_EQ(::read(told_, &chunks_, sizeof chunks_), ssize_t(sizeof chunks_));
        ::close(told_);
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        pid_ = -1;
        return chunks_;
    }

    // What it appends n-th.
    static QByteArray chunk(int64_t n) { return QByteArray::number(qlonglong(n)).rightJustified(4000, '.') + '\n'; }

private:
    static constexpr int64_t kMostChunks = 5000;
    pid_t pid_ = -1;
    int stop_ = -1, told_ = -1;
    int64_t chunks_ = 0;
};

}  // namespace

TEST(LeftoverRecordings, AFileAnotherProgramWritesIsLeftAloneAndUnlisted)
{
    // Files of the program's own names in its folders, named by the record
    // of an ended run, that other programs hold open while the program
    // starts: those open for writing elsewhere are neither changed nor
    // listed (the program would delete them when it ends); one that is only
    // read is the program's again.
    CaptureFixture fx;
    const QString videos = fx.dir.filePath("clips"), snaps = fx.dir.filePath("photos");
    for (const QString& f : {videos, snaps})
        QDir().mkpath(f);
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + videos.toStdString() + "\nSNAP FOLDER=" + snaps.toStdString() +
                     "\n");
    const QString killed = QString::fromStdString(killedRecording(videos.toStdString(), "mjpeg", nullptr, 20));
    const QByteArray unfinished = contents(killed);
    ASSERT_TRUE(QFile::remove(killed));
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 a snapshot", 14);

    const struct Row {
        const char* what;
        QString path;
        QByteArray bytes;
        OtherProgram::Holds holds;
        bool taken;
    } rows[] = {
        {"a recording another program appends to", videos + "/video000008.avi", unfinished,
         OtherProgram::Holds::Appends, false},
        {"a snapshot another program appends to", snaps + "/img000003.jpg", jpeg, OtherProgram::Holds::Appends,
         false},
        {"a recording another program maps for writing", videos + "/video000009.avi", unfinished,
         OtherProgram::Holds::MapsForWriting, false},
        {"a recording another program reads", videos + "/video000010.avi", unfinished, OtherProgram::Holds::Reads,
         true},
    };
    StripRecord ended;
    std::vector<RecordedFile> none, named;
    ASSERT_TRUE(ended.open(fx.recordFolder(), &none));
    for (const Row& r : rows) {
        writeFile(r.path, r.bytes);
        named.push_back({r.path.toStdString(), false});
    }
    ASSERT_TRUE(ended.write(named, {}));
    ended.close();
    std::vector<std::unique_ptr<OtherProgram>> others;
    for (const Row& r : rows)
        others.push_back(std::make_unique<OtherProgram>(r.path.toStdString(), r.holds));

    CaptureMessageCatcher catcher;
    ControlForm& form = fx.make();
    std::vector<std::string> listed, want;
    for (int i = 0; i < form.strip().count(); ++i)
        listed.push_back(form.strip().item(i).path);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        const int64_t chunks = others[i]->end();
        if (r.taken) {
            want.push_back(r.path.toStdString());
            EXPECT_TRUE(finished(r.path.toStdString()));
            continue;
        }
        // Byte for byte what it was and what the other program wrote.
        QByteArray expected = r.bytes;
        for (int64_t n = 0; n < chunks; ++n)
            expected += OtherProgram::chunk(n);
        if (r.holds == OtherProgram::Holds::Appends) {
            EXPECT_GT(chunks, 0);
        }
        EXPECT_EQ(contents(r.path), expected);
    }
    EXPECT_EQ(listed, want);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, kFinished);
    EXPECT_EQ(catcher.messages()[0].details, "video000010.avi");
    // Nor does the end of the run touch them.
    fx.form.reset();
    for (const Row& r : rows)
        EXPECT_EQ(QFile::exists(r.path), !r.taken) << r.what;
}

namespace {

// A file system that grants no leases (as some network file systems).
struct NoLeases {
    NoLeases()
    {
        previous = setLeaseCall([](int, int) {
            errno = EINVAL;
            return -1;
        });
    }
    ~NoLeases() { setLeaseCall(previous); }
    LeaseCall previous;
};

}  // namespace

TEST(LeftoverRecordings, WhereTheSystemCannotTellWhetherAFileIsWrittenItIsLeftAndTheUserIsTold)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    QDir().mkpath(folder);
    const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 20, fx.recordFolder());
    const QByteArray left = contents(QString::fromStdString(killed));
    NoLeases noLeases;
    CaptureMessageCatcher catcher;
    ControlForm& form = startIn(fx, folder);
    EXPECT_TRUE(form.strip().empty());
    EXPECT_EQ(contents(QString::fromStdString(killed)), left);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Information);
    EXPECT_EQ(catcher.messages()[0].text,
              QStringLiteral("지난번에 남은 파일 가운데 다른 프로그램이 쓰고 있는지 확인할 수 없는 파일은 "
                             "손대지 않고 목록에도 넣지 않았습니다."));
    EXPECT_EQ(catcher.messages()[0].details, QString::fromStdString(killed));
    fx.form.reset();
    EXPECT_EQ(contents(QString::fromStdString(killed)), left);
}

TEST(LeftoverRecordings, ARecordOfManyFilesIsReadWholeEachFileOnce)
{
    // A record of an ended run with 160,000 lines, each naming a snapshot
    // of its own (of which every 40th is still there, the others deleted),
    // and a later run's record that names many of them again before one of
    // its own: every snapshot still there is listed once, in the order they
    // were made, as the first record said whether it was saved.
    constexpr int kLines = 160000, kKept = 40;
    CaptureFixture fx;
    const QString snaps = fx.dir.filePath("photos");
    QDir().mkpath(snaps);
    fx.writeSettings("[CAPTURE]\nSNAP FOLDER=" + snaps.toStdString() + "\n");
    const auto pathOf = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/img%06d.jpg", n);
        return snaps.toStdString() + name;
    };
    std::vector<RecordedFile> first, second;
    std::vector<std::string> want;
    for (int n = 1; n <= kLines + 1; ++n) {
        const bool kept = n % kKept == 0 || n > kLines;
        if (kept) {
            const int fd = ::open(pathOf(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << pathOf(n);
            ::close(fd);
            want.push_back(pathOf(n));
        }
        if (n <= kLines)
            first.push_back({pathOf(n), n % 7 == 0});
        if (n % 3 == 0 || n > kLines)
            second.push_back({pathOf(n), false});
    }
    for (const auto* files : {&first, &second}) {
        StripRecord record;
        std::vector<RecordedFile> ended;
        ASSERT_TRUE(record.open(fx.recordFolder(), &ended));
        ASSERT_TRUE(record.write(*files, {}));
        record.close();
    }

    ControlForm& form = fx.make();
    std::vector<std::string> listed;
    for (int i = 0; i < form.strip().count(); ++i) {
        listed.push_back(form.strip().item(i).path);
        const int n = std::stoi(listed.back().substr(listed.back().size() - 10, 6));
        EXPECT_EQ(form.strip().item(i).saved, n % 7 == 0 && n <= kLines) << listed.back();
    }
    EXPECT_EQ(listed, want);
    EXPECT_EQ(form.strip().firstShown(), int(want.size()) - kStripBoxes);
}

namespace {

// What a file is, by its path under the folder: its bytes' SHA-256, or
// where a symbolic link points, with its owner and its count of names.
std::map<QString, QString> fingerprints(const QString& folder)
{
    std::map<QString, QString> out;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
            continue;
        const QString owner = QString(" uid %1 links %2").arg(st.st_uid).arg(st.st_nlink);
        out[path] = S_ISLNK(st.st_mode)
                        ? "-> " + QFileInfo(path).symLinkTarget() + owner
                        : QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256).toHex() + owner;
    }
    return out;
}

}  // namespace

TEST(LeftoverRecordings, ARecordTakesBackOnlyTheProgramsOwnFilesAndTouchesNothingElse)
{
    // A record of an ended run that names files anywhere: of them only the
    // program's own files (in the folders it records and snaps into, under
    // the names it gives there, this user's with one name) are listed and
    // finished; every other file stays byte for byte, through the start and
    // through a quit that removes the strip's files.
    CaptureFixture fx;
    const QString videos = fx.dir.filePath("clips"), snaps = fx.dir.filePath("photos");
    const QString victim = fx.dir.filePath("victim");
    for (const QString& f : {videos, snaps, victim, videos + "/sub"})
        QDir().mkpath(f);
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + videos.toStdString() + "\nSNAP FOLDER=" + snaps.toStdString() +
                     "\n");
    const QString killed = QString::fromStdString(killedRecording(victim.toStdString(), "mjpeg", nullptr, 20));
    const QByteArray unfinished = contents(killed);
    ASSERT_TRUE(QFile::remove(killed));
    const bool root = ::geteuid() == 0;

    struct Row {
        const char* what;
        const char* kind;  // the record's line
        QString path;      // as the record names it
        QString file;      // the file made for it ("" for none)
        QByteArray bytes;
        bool taken;
    };
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 a snapshot", 14);
    std::vector<Row> rows = {
        {"a recording in another folder", "recording", victim + "/holiday.avi", victim + "/holiday.avi", unfinished,
         false},
        {"the program's name in another folder", "file", victim + "/video000002.avi", victim + "/video000002.avi",
         unfinished, false},
        {"through .. out of the video folder", "recording", videos + "/../victim/video000003.avi",
         victim + "/video000003.avi", unfinished, false},
        {"a file another program still writes", "recording", victim + "/growing.avi", victim + "/growing.avi",
         unfinished, false},
        {"a saved line for a document", "saved", victim + "/important.doc", victim + "/important.doc", "notes",
         false},
        {"a file line for a document", "file", victim + "/letter.doc", victim + "/letter.doc", "a letter", false},
        {"a name the program does not give", "file", videos + "/holiday.avi", videos + "/holiday.avi", unfinished,
         false},
        {"too few digits", "file", videos + "/video5.avi", videos + "/video5.avi", unfinished, false},
        {"a leading zero too many", "file", videos + "/video0000006.avi", videos + "/video0000006.avi", unfinished,
         false},
        {"a snapshot's name among the recordings", "saved", videos + "/img000001.jpg", videos + "/img000001.jpg",
         jpeg, false},
        {"a recording's name among the snapshots", "file", snaps + "/video000007.avi", snaps + "/video000007.avi",
         unfinished, false},
        {"in a folder inside the video folder", "file", videos + "/sub/video000008.avi",
         videos + "/sub/video000008.avi", unfinished, false},
        {"a symbolic link to another file", "file", videos + "/video000009.avi", {}, {}, false},
        {"a hard link to another file", "file", videos + "/video000010.avi", {}, {}, false},
        {"the process's environment", "file", "/proc/self/environ", {}, {}, false},
        {"the process's environment, saved", "saved", "/proc/self/environ", {}, {}, false},
        {"a relative path", "file", "clips/video000013.avi", videos + "/video000013.avi", unfinished, false},
        // The program's own: a recording a kill cut short, a saved snapshot
        // and a finished recording.
        {"the program's killed recording", "recording", videos + "/video000001.avi", videos + "/video000001.avi",
         unfinished, true},
        {"the program's saved snapshot", "saved", snaps + "/img000001.jpg", snaps + "/img000001.jpg", jpeg, true},
        {"the program's finished recording", "file", videos + "/video000012.avi", {}, {}, true},
    };
    if (root)
        rows.push_back({"another user's file", "file", videos + "/video000011.avi", videos + "/video000011.avi",
                        unfinished, false});
    for (const Row& r : rows)
        if (!r.file.isEmpty())
            writeFile(r.file, r.bytes);
    writeFile(victim + "/target.avi", unfinished);
    ASSERT_TRUE(QFile::link(victim + "/target.avi", videos + "/video000009.avi"));
    writeFile(victim + "/linked.avi", unfinished);
    ASSERT_EQ(::link((victim + "/linked.avi").toLocal8Bit().constData(),
                     (videos + "/video000010.avi").toLocal8Bit().constData()),
              0);
    if (root) {
        ASSERT_EQ(::chown((videos + "/video000011.avi").toLocal8Bit().constData(), 65534, 65534), 0);
    }
    finishedRecording(videos + "/video000012.avi");
    // Still being written by a program that holds no lock on it.
    const int writer = ::open((victim + "/growing.avi").toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    QByteArray record = "grabbet strip 1\nrun 1\n";
    for (const Row& r : rows)
        record += QByteArray(r.kind) + " " + r.path.toUtf8() + "\n";
    record += "end\n";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fx.recordFolder())));
    ::chmod(fx.recordFolder().c_str(), 0700);
    writeFile(QString::fromStdString(fx.recordFolder()) + "/strip-ended", record);

    std::map<QString, QString> before;
    for (const QString& f : {videos, snaps, victim})
        before.merge(fingerprints(f));
    const QByteArray environment = contents("/proc/self/environ");
    const auto unchanged = [&](const char* when) {
        std::map<QString, QString> now;
        for (const QString& f : {videos, snaps, victim})
            now.merge(fingerprints(f));
        for (const auto& [path, print] : before) {
            const QString& file = path;
            const bool own =
                std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.taken && r.path == file; });
            if (!own) {
                EXPECT_EQ(now[path], print) << when << ": " << path.toStdString();
            }
        }
        EXPECT_EQ(contents("/proc/self/environ"), environment);
    };

    CaptureMessageCatcher catcher;
    ControlForm& form = fx.make();
    std::vector<std::string> listed, want;
    for (int i = 0; i < form.strip().count(); ++i)
        listed.push_back(form.strip().item(i).path);
    for (const Row& r : rows)
        if (r.taken)
            want.push_back(r.path.toStdString());
    EXPECT_EQ(listed, want);
    for (const Row& r : rows)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), r.path.toStdString()), r.taken ? 1 : 0) << r.what;
    // Only the program's own killed recording was finished.
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, kFinished);
    EXPECT_EQ(catcher.messages()[0].details, "video000001.avi");
    EXPECT_TRUE(finished((videos + "/video000001.avi").toStdString()));
    unchanged("after the start");

    // A quit removes the strip's files, and only those.
    form.show();
    CaptureMessageCatcher yes(QMessageBox::Yes);
    form.close();
    for (const Row& r : rows) {
        if (r.taken) {
            EXPECT_FALSE(QFile::exists(r.path)) << r.what;
        }
    }
    unchanged("after the quit");
    ::close(writer);
}

TEST(LeftoverRecordings, RecordsOfEndedRunsAreTakenOverOnceAndThoseOfRunningOnesLeftAlone)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    QDir().mkpath(folder);
    const std::string dir = folder.toStdString() + "/";
    for (const char* name : {"video000001.avi", "video000002.avi", "video000003.avi"})
        finishedRecording(folder + "/" + name);
    const std::string a = dir + "video000001.avi", b = dir + "video000002.avi", c = dir + "video000003.avi";
    // A run that still runs, and two that ended: the second took the first
    // one's files over but ended before it named them in its own record.
    StripRecord running, first, second;
    std::vector<RecordedFile> ended;
    ASSERT_TRUE(running.open(fx.recordFolder(), &ended));
    ASSERT_TRUE(running.write({{c, false}}, {}));
    ASSERT_TRUE(first.open(fx.recordFolder(), &ended));
    EXPECT_TRUE(ended.empty());
    ASSERT_TRUE(first.write({{a, false}, {b, true}}, {}));
    first.close();
    ASSERT_TRUE(second.open(fx.recordFolder(), &ended));
    ASSERT_EQ(ended.size(), 2u);
    ASSERT_TRUE(second.write({{b, true}}, {}));
    second.close();

    {
        ControlForm& form = startIn(fx, folder);
        ASSERT_EQ(form.strip().count(), 2);
        EXPECT_EQ(form.strip().item(0).path, a);
        EXPECT_EQ(form.strip().item(1).path, b);
        EXPECT_TRUE(form.strip().item(1).saved);
        // The ended records are gone; the running one's and this run's stay.
        EXPECT_EQ(QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files).size(), 2);
        // Closed with the question answered: its files and its record go.
        CaptureMessageCatcher yes(QMessageBox::Yes);
        form.show();
        form.close();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(a)));
    }
    EXPECT_EQ(QDir(QString::fromStdString(fx.recordFolder())).entryList(QDir::Files).size(), 1);
    running.close();
    ControlForm& form = startIn(fx, folder);
    ASSERT_EQ(form.strip().count(), 1);
    EXPECT_EQ(form.strip().item(0).path, c);
}

namespace {

// The real program as the desktop starts it (its own main, the offscreen
// platform, the test devices), with folders of its own in the fixture's
// folder; the fixture's paths are the program's, for the next start.
class Program {
public:
    explicit Program(CaptureFixture& fx, const QString& videoFolder) : fx_(fx)
    {
        const QString home = fx.dir.path();
        fx.paths.programFolder = (home + "/data/lbvideo/qmCapture/").toStdString();
        fx.paths.settingsPath = (home + "/config/lbvideo/QMINI.INI").toStdString();
        QDir().mkpath(home + "/config/lbvideo");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        fx.writeSettings("[CAPTURE]\nTEST DEVICES=1\nUSE AUDIO=0\nVIDEO FOLDER=" + videoFolder.toStdString() + "\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Starts the program, ignoring the signals given (as nohup does).
    bool start(std::vector<int> ignored = {})
    {
        process_.setChildProcessModifier([ignored] {
            for (int sig : ignored)
                ::signal(sig, SIG_IGN);
        });
        process_.start(QStringLiteral(ZIB_GRABBET), {});
        return process_.waitForStarted(zib::test::kEventTimeoutMs);
    }
    // Sends the signal and waits for the program to end.
    bool endWith(int sig)
    {
        const qint64 pid = process_.processId();
        if (pid <= 0 || ::kill(pid_t(pid), sig) != 0)
            return false;
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, zib::test::kEventTimeoutMs);
    }
    QProcess& process() { return process_; }

    // The records in the program's record folder, by name.
    std::map<QString, std::vector<RecordedFile>> records() const
    {
        std::map<QString, std::vector<RecordedFile>> out;
        const QString folder = QString::fromStdString(fx_.recordFolder());
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            out[name] = readStripRecord((folder + "/" + name).toStdString()).files;
        return out;
    }

private:
    CaptureFixture& fx_;
    QProcess process_;
};

}  // namespace

TEST(LeftoverRecordings, ALogOutWhileTheStartSpeaksEndsTheProgramProperly)
{
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        CaptureFixture fx;
        const QString folder = fx.dir.filePath("clips");
        QDir().mkpath(folder);
        Program program(fx, folder);
        const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30, fx.recordFolder());
        ASSERT_FALSE(finished(killed));

        // The program finishes the recording and then tells the user so; the
        // desktop ends it meanwhile.
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished(killed); }, zib::test::kEventTimeoutMs));
        ASSERT_TRUE(program.endWith(sig));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        const std::string text = fx.settingsText();
        for (const char* key : {"USE AUDIO=", "VIDEO DEVICE=", "AUDIO DEVICE=", "VIDEO COMPRESS=", "AUDIO COMPRESS=",
                                "VIDEO FOLDER=", "SNAP FOLDER=", "VIDEO FORMAT="})
            EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;

        // The recording stays, and the next start lists it.
        CaptureMessageCatcher catcher;
        ControlForm& form = fx.make();
        ASSERT_EQ(form.strip().count(), 1);
        EXPECT_EQ(form.strip().item(0).path, killed);
        EXPECT_TRUE(catcher.messages().isEmpty());
    }
}

TEST(LeftoverRecordings, ARepairedRecordingThatALaterKillLeftUnlistedComesBack)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    QDir().mkpath(folder);
    Program program(fx, folder);
    const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30, fx.recordFolder());
    const auto left = program.records();
    ASSERT_EQ(left.size(), 1u);

    // The program finishes and lists the recording (its own record names it
    // in place of the killed run's), and is killed as well.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto records = program.records();
            return records.size() == 1 && records.begin()->first != left.begin()->first &&
                   records.begin()->second.size() == 1 && records.begin()->second[0].path == killed;
        },
        zib::test::kEventTimeoutMs));
    ASSERT_TRUE(finished(killed));
    ASSERT_TRUE(program.endWith(SIGKILL));
    const QByteArray repaired = contents(QString::fromStdString(killed));

    // The start after that lists it again, as it is.
    CaptureMessageCatcher catcher;
    ControlForm& form = fx.make();
    ASSERT_EQ(form.strip().count(), 1);
    EXPECT_EQ(form.strip().item(0).path, killed);
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_EQ(contents(QString::fromStdString(killed)), repaired);
}

namespace {

// Whether the signal is in a mask line ("SigIgn:", "SigCgt:") of the
// process's status.
bool inStatusMask(qint64 pid, const QByteArray& line, int sig)
{
    for (const QByteArray& l : contents(QString("/proc/%1/status").arg(pid)).split('\n'))
        if (l.startsWith(line))
            return (l.mid(line.size()).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    ADD_FAILURE() << "no " << line.toStdString() << " in the status of " << pid;
    return false;
}

}  // namespace

TEST(EndSignals, ASignalTheProgramWasStartedIgnoringStaysIgnored)
{
    // The real program, started as a terminal, nohup or a shell's background
    // job start it: what it was started ignoring stays ignored, the rest
    // end it properly.
    const struct {
        const char* how;
        std::vector<int> ignored;
    } starts[] = {
        {"from a terminal", {}},
        {"under nohup", {SIGHUP}},
        {"as a background job", {SIGINT}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.how);
        CaptureFixture fx;
        const QString folder = fx.dir.filePath("clips");
        QDir().mkpath(folder);
        Program program(fx, folder);
        ASSERT_TRUE(program.start(start.ignored));
        // Its record is there once its window stands, after its signals were
        // set up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.records().empty(); }, zib::test::kEventTimeoutMs));
        const qint64 pid = program.process().processId();
        for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
            const bool ignored = std::count(start.ignored.begin(), start.ignored.end(), sig) > 0;
            EXPECT_EQ(inStatusMask(pid, "SigIgn:", sig), ignored) << strsignal(sig);
            EXPECT_EQ(inStatusMask(pid, "SigCgt:", sig), !ignored) << strsignal(sig);
        }
        // An ignored signal is dropped (at once, or once a thread that is
        // being started lets it through); the program runs on.
        for (const int sig : start.ignored) {
            ASSERT_EQ(::kill(pid_t(pid), sig), 0);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !inStatusMask(pid, "ShdPnd:", sig) && !inStatusMask(pid, "SigPnd:", sig); },
                zib::test::kEventTimeoutMs));
            EXPECT_EQ(program.process().state(), QProcess::Running);
        }
        ASSERT_TRUE(program.endWith(SIGTERM));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
    }
}
