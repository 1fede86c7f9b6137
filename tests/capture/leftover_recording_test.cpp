// Recordings that a killed or crashed run left unfinished: the next start
// finishes them from what is in them and lists them in the strip; one that
// cannot be finished is listed as it is and the user is told.  Files that
// are not such recordings of this program, or that a running program still
// writes, are left alone.
#include "camera_pictures.h"
#include "capture_test_support.h"
#include "media_probe.h"
#include "recording_check.h"

#include "capture/capture_settings.h"
#include "capture/session/avi_recorder.h"
#include "capture/session/session_av.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <fcntl.h>
#include <sys/file.h>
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

// A thirtieth of a second of a stereo tone.
AVFrame* toneFrame(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = 44100;
    av_channel_layout_default(&f->ch_layout, 2);
    f->nb_samples = 1470;
    av_frame_get_buffer(f, 0);
    auto* s = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < f->nb_samples; ++i)
        s[2 * i] = s[2 * i + 1] = int16_t(((n * f->nb_samples + i) % 100 - 50) * 200);
    return f;
}

// Records `frames` pictures (and sound with an audio encoder) in a child
// process, into a file made by the program's own opening function, and kills
// the child before it finishes the file: what a crash or a kill leaves.
// Answers the file's path.
std::string killedRecording(const std::string& folder, const char* videoEncoder, const char* audioEncoder,
                            int frames)
{
    std::string path;
    const int fd = createNextFreeFile(folder, "video", "avi", &path);
    EXPECT_GE(fd, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        AviRecorder rec;
        const RecorderVideoInput in = cameraInput();
        RecorderAudioInput sound;
        std::string error;
        if (!rec.open(fd, videoEncoder, in, audioEncoder ? audioEncoder : "", audioEncoder ? &sound : nullptr,
                      &error))
            ::_exit(2);
        for (int n = 0; n < frames; ++n) {
            AVFrame* f = cameraPicture(n);
            rec.pushVideo(f, n, AVRational{1, 30});
            av_frame_free(&f);
            if (audioEncoder) {
                f = toneFrame(n);
                rec.pushAudio(f);
                av_frame_free(&f);
            }
            // One picture at a time, so that none is dropped.
            while (rec.videoFramesWritten() < n + 1 && !rec.failed())
                std::this_thread::yield();
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    ::close(fd);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recording child ended with " << status;
    return path;
}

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
        const std::string path = killedRecording(folder.toStdString(), c.video, c.audio, c.frames);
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

TEST(LeftoverRecordings, EveryCompressorsKilledRecordingGetsItsKeyFramesAndLengthsAtTheNextStart)
{
    // Every compressor the settings offer, with and without sound, records
    // at once through the real session from test devices of its own, each
    // in a process of its own that is killed once it has written 40
    // pictures; the next start finishes them all.
    constexpr int kPictures = 40;
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    QDir().mkpath(folder);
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
        child.pid = ::fork();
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

TEST(LeftoverRecordings, OnlyUnfinishedRecordingsOfThisProgramThatNobodyWritesAreTouched)
{
    CaptureFixture fx;
    const QString folder = fx.dir.filePath("clips");
    const QString elsewhere = fx.dir.filePath("elsewhere");
    QDir().mkpath(folder);
    QDir().mkpath(elsewhere);
    const std::string killed = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30);  // video000001
    const std::string written = killedRecording(folder.toStdString(), "mjpeg", nullptr, 30);  // video000002
    const QByteArray unfinished = contents(QString::fromStdString(killed));
    // A recording that another run of the program writes right now: it holds
    // the file's lock.
    const int busy = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    // Files beside them; only video000003.avi is an unfinished recording
    // (that cannot be mended).
    const struct {
        QString name;
        QByteArray bytes;
    } files[] = {
        {"video000003.avi", QByteArray("RIFF\xFF\xFF\xFF\xFF" "AVI JUNK", 16) + QByteArray(100, 'x')},
        {"clip.avi", unfinished},         // not named as a recording
        {"video00004.avi", unfinished},   // too few digits
        {"video000005.AVI", unfinished},
        {"video000006.jpg", unfinished},
        {"video000010.avi", {}},          // nothing written yet
    };
    for (const auto& f : files)
        writeFile(folder + "/" + f.name, f.bytes);
    // video000007.avi: a link to an unfinished recording elsewhere;
    // video000008.avi: a pipe; video000009.avi: a finished recording.
    writeFile(elsewhere + "/target.avi", unfinished);
    ASSERT_TRUE(QFile::link(elsewhere + "/target.avi", folder + "/video000007.avi"));
    ASSERT_EQ(::mkfifo((folder + "/video000008.avi").toLocal8Bit().constData(), 0600), 0);
    {
        const int fd = ::open((folder + "/video000009.avi").toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
        AviRecorder rec;
        const RecorderVideoInput in = cameraInput();
        std::string error;
        ASSERT_TRUE(rec.open(fd, "mjpeg", in, "", nullptr, &error)) << error;
        AVFrame* f = cameraPicture(0);
        rec.pushVideo(f, 0, AVRational{1, 30});
        av_frame_free(&f);
        ASSERT_TRUE(rec.finish(&error)) << error;
    }
    std::map<QString, QByteArray> before;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (name != "video000008.avi")
            before[name] = contents(folder + "/" + name);
    const QByteArray target = contents(elsewhere + "/target.avi");

    CaptureMessageCatcher catcher;
    ControlForm& form = startIn(fx, folder);
    // The killed recording is finished, the broken one listed as it is; both
    // in the order of their names.
    ASSERT_EQ(form.strip().count(), 2);
    EXPECT_EQ(form.strip().item(0).path, killed);
    EXPECT_EQ(form.strip().item(1).path, folder.toStdString() + "/video000003.avi");
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(catcher.messages()[0].text, kNotFinished);
    EXPECT_TRUE(catcher.messages()[0].details.startsWith("video000003.avi: ")) << catcher.messages()[0].details.toStdString();
    EXPECT_TRUE(catcher.messages()[0].details.endsWith("\nvideo000001.avi"));
    QString errors;
    const auto streams = probe(killed, &errors);
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(v->headerFrames, v->frames);

    // Everything else is as it was, the broken one too.
    for (const auto& [name, bytes] : before) {
        if (name != "video000001.avi") {
            EXPECT_EQ(contents(folder + "/" + name), bytes) << name.toStdString();
        }
    }
    EXPECT_EQ(contents(elsewhere + "/target.avi"), target);
    EXPECT_TRUE(QFileInfo(folder + "/video000007.avi").isSymLink());
    ::close(busy);
}
