// The capture session on libavdevice, end to end through the main window,
// with FFmpeg's lavfi test devices: recordings checked with ffprobe,
// snapshots decoded and compared with the pattern, a device that goes away,
// a full disk, and (when there is one) a real camera.
#include "capture_test_support.h"
#include "full_disk_file.h"
#include "media_probe.h"
#include "recording_check.h"

#include "capture/end_signals.h"
#include "capture/session/codec_tables.h"
#include "capture/session/session_av.h"
#include "capture/view_form.h"
#include "controls/image_button.h"
#include "tests/common/event_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

using namespace zib::capture;
using namespace zib::capture::test;
using zib::test::kEventTimeoutMs;

namespace {

int indexOf(const std::vector<CodecChoice>& table, const char* encoder)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (std::string(table[i].encoder) == encoder)
            return int(i);
    return -1;
}


// The test devices' picture as FFmpeg makes it, in 24-bit RGB.
QImage referencePattern(int w, int h)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", QString("smptebars=size=%1x%2:rate=30").arg(w).arg(h),
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(30000);
    const QByteArray raw = p.readAllStandardOutput();
    if (raw.size() != w * h * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(raw.constData()), w, h, w * 3, QImage::Format_RGB888).copy();
}

class AvFixture : public CaptureFixture {
public:
    // A main window on the real session whose test devices are chosen.
    ControlForm& makeAv(int videoCompressor, int audioCompressor, bool useAudio, double lifetime = 0)
    {
        auto session = std::make_unique<AvCaptureSession>(true);
        session->setTestDeviceLifetime(lifetime);
        av = session.get();
        const int video = int(session->videoDeviceNames().size()) - 1;
        const int audio = int(session->audioDeviceNames().size()) - 1;
        writeSettings("[CAPTURE]\nVIDEO DEVICE=" + std::to_string(video) + "\nAUDIO DEVICE=" +
                      std::to_string(audio) + "\nVIDEO COMPRESS=" + std::to_string(videoCompressor) +
                      "\nAUDIO COMPRESS=" + std::to_string(audioCompressor) + "\nUSE AUDIO=" +
                      (useAudio ? "1" : "0") + "\n");
        return started(std::move(session));
    }
    AvCaptureSession* av = nullptr;
};

// The frame slots of a recording, up to its last picture: what its header
// must count.  A picture that the recorder had to drop (its writing fell
// behind, as on a busy machine whose disk is slow to take more) leaves its
// slot without a picture, and the picture before shows that much longer.
int frameSlotsOf(const std::string& path)
{
    const RecordingCheck check = checkRecording(path);
    EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
    return check.frameSlots;
}

}  // namespace

TEST(AvCaptureSession, TestDevicesAreListedOnlyWhenAskedFor)
{
    AvCaptureSession plain(false);
    EXPECT_FALSE(plain.videoDeviceNames().contains("Test pattern (lavfi)"));
    EXPECT_FALSE(plain.audioDeviceNames().contains("Test tone (lavfi)"));
    AvCaptureSession test(true);
    EXPECT_EQ(test.videoDeviceNames().last(), "Test pattern (lavfi)");
    EXPECT_EQ(test.audioDeviceNames().last(), "Test tone (lavfi)");
    // Compressor tables keep their order; -1 is uncompressed.
    EXPECT_GE(indexOf(videoCompressors(), "mpeg4"), 0);
    EXPECT_LT(indexOf(videoCompressors(), "mjpeg"), indexOf(videoCompressors(), "mpeg4"));
    EXPECT_EQ(videoEncoderFor(-1), "rawvideo");
    EXPECT_EQ(audioEncoderFor(-1), "pcm_s16le");
    EXPECT_EQ(audioEncoderFor(99), "pcm_s16le");
}

TEST(AvCaptureSession, RecordsSnapsAndNumbersThroughTheMainWindow)
{
    AvFixture fx;
    ControlForm& form = fx.makeAv(indexOf(videoCompressors(), "mpeg4"), -1, false);
    ASSERT_TRUE(fx.av->previewing());
    EXPECT_EQ(form.settings().videoFormat, "YUYV 320 x 240, 30 fps");
    EXPECT_EQ(form.view()->size(), QSize(350, 283));
    // The preview shows the newest picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.view()->videoWindow()->frame().isNull(); }, kEventTimeoutMs));

    // Pictures only.
    form.btnCaptureClick();
    ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
    // Recording goes on until a second and 30 pictures are in the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.av->recordPosition() > 1000 && fx.av->recordedFrames() >= 30; },
                                kEventTimeoutMs));
    form.btnCaptureClick();
    ASSERT_EQ(form.strip().count(), 1);
    const std::string first = form.strip().item(0).path;
    EXPECT_EQ(first, form.settings().videoFolder + "/video000001.avi");
    auto streams = probe(first);
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, "mpeg4");
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    EXPECT_GE(v->frames, 30);
    EXPECT_EQ(streamOf(streams, "audio"), nullptr);

    // Now with sound, Motion JPEG pictures and plain PCM sound.
    form.settings().useAudio = true;
    form.settings().videoCompressor = indexOf(videoCompressors(), "mjpeg");
    form.btnCaptureClick();
    ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.av->recordPosition() > 1000 && fx.av->recordedFrames() >= 30; },
                                kEventTimeoutMs));
    form.btnCaptureClick();
    ASSERT_EQ(form.strip().count(), 2);
    EXPECT_EQ(form.strip().item(1).path, form.settings().videoFolder + "/video000002.avi");
    streams = probe(form.strip().item(1).path);
    v = streamOf(streams, "video");
    const Stream* a = streamOf(streams, "audio");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(v->codec, "mjpeg");
    EXPECT_GE(v->frames, 30);
    EXPECT_EQ(a->codec, "pcm_s16le");
    EXPECT_GT(a->frames, 0);

    // A snapshot: a baseline JPEG whose pixels are the pattern's.
    form.actSnapShotExecute();
    form.waitForSnapshots();
    ASSERT_EQ(form.strip().count(), 3);
    const std::string jpg = form.strip().item(2).path;
    EXPECT_EQ(jpg, form.settings().snapFolder + "/img000001.jpg");
    QFile f(QString::fromStdString(jpg));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(QByteArray("\xFF\xC0", 2)));   // baseline frame
    EXPECT_FALSE(bytes.contains(QByteArray("\xFF\xC2", 2)));  // not progressive
    const QImage shot = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB888);
    const QImage ref = referencePattern(320, 240);
    ASSERT_EQ(shot.size(), QSize(320, 240));
    ASSERT_EQ(ref.size(), QSize(320, 240));
    for (int bar = 0; bar < 7; ++bar) {
        const int x = 320 * bar / 7 + 320 / 14, y = 60;
        const QColor s = shot.pixelColor(x, y), r = ref.pixelColor(x, y);
        EXPECT_NEAR(s.red(), r.red(), 16) << "bar " << bar;
        EXPECT_NEAR(s.green(), r.green(), 16) << "bar " << bar;
        EXPECT_NEAR(s.blue(), r.blue(), 16) << "bar " << bar;
    }
}

TEST(AvCaptureSession, ADeviceThatGoesAwayStopsTheRecordingWithAPlayableFile)
{
    // Camera and microphone both go away three seconds after they open (the
    // camera with the preview, the microphone with the recording): time
    // enough for the recording to hold pictures even where a busy machine
    // is slow to start it.  Whichever end comes first ends the recording;
    // the preview ends with the camera's, which may come after the recording
    // has ended by the microphone's.
    AvFixture fx;
    ControlForm& form = fx.makeAv(indexOf(videoCompressors(), "mjpeg"), -1, true, 3.0);
    QSignalSpy previewEnded(fx.av, &CaptureSession::previewFailed);
    CaptureMessageCatcher catcher;
    form.btnCaptureClick();
    ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isRecording(); }, kEventTimeoutMs));
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("녹화가 중단되었습니다."));
    ASSERT_EQ(form.strip().count(), 1);
    const auto streams = probe(form.strip().item(0).path);
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_GT(v->frames, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewEnded.count() > 0; }, kEventTimeoutMs));
    EXPECT_EQ(previewEnded.count(), 1);
    EXPECT_FALSE(fx.av->previewing());
    EXPECT_TRUE(form.view()->videoWindow()->frame().isNull());
    EXPECT_EQ(catcher.messages().size(), 1);
}

TEST(AvCaptureSession, AMicrophoneThatGoesAwayEndsTheRecordingAndThePreviewGoesOn)
{
    // The camera stays; the microphone goes away a second into the
    // recording.
    AvFixture fx;
    ControlForm& form = fx.makeAv(indexOf(videoCompressors(), "mjpeg"), -1, true);
    fx.av->setTestDeviceLifetime(1.0);
    QSignalSpy previewEnded(fx.av, &CaptureSession::previewFailed);
    CaptureMessageCatcher catcher;
    form.btnCaptureClick();
    ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isRecording(); }, kEventTimeoutMs));
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("녹화가 중단되었습니다."));
    EXPECT_TRUE(catcher.messages()[0].details.startsWith(QStringLiteral("오디오 장치에서 소리가 더 이상 들어오지 않습니다.")))
        << catcher.messages()[0].details.toStdString();
    ASSERT_EQ(form.strip().count(), 1);
    QString errors;
    const auto streams = probe(form.strip().item(0).path, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_GT(v->frames, 0);
    EXPECT_EQ(v->headerFrames, frameSlotsOf(form.strip().item(0).path));
    ASSERT_NE(streamOf(streams, "audio"), nullptr);
    // The camera's pictures still reach the window.
    EXPECT_TRUE(fx.av->previewing());
    QSignalSpy frames(fx.av, &CaptureSession::frameReady);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 2; }, kEventTimeoutMs));
    EXPECT_FALSE(form.view()->videoWindow()->frame().isNull());
    EXPECT_EQ(previewEnded.count(), 0);
    EXPECT_TRUE(fx.av->previewing());
}

namespace {

// Acts just before the object takes the n-th call that another thread
// queued for it (counted from now), as a user who acts just then.
class BeforeQueuedCall : public QObject {
public:
    BeforeQueuedCall(QObject* target, int n, std::function<void()> act) : n_(n), act_(std::move(act))
    {
        target->installEventFilter(this);
    }
    bool done() const { return seen_ >= n_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall && ++seen_ == n_)
            act_();
        return false;
    }

private:
    int n_, seen_ = 0;
    std::function<void()> act_;
};

}  // namespace

TEST(AvCaptureSession, TheEndOfACameraThatWasReplacedLeavesTheNewPreviewRunning)
{
    // The camera goes away just as the user chooses another format: its end
    // is still on its way when the preview in the new format has started.
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    session.setTestDeviceLifetime(0.5);
    QSignalSpy previewEnded(&session, &CaptureSession::previewFailed);
    // Nothing takes the pictures here, so only the first is announced (a
    // picture waits until it is taken); the second call the reading thread
    // queues is the camera's end.
    BeforeQueuedCall chooseFormat(&session, 2, [&] {
        session.setTestDeviceLifetime(0);
        EXPECT_TRUE(session.setFormatByText("YUYV 640 x 480, 30 fps"));
    });
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooseFormat.done(); }, kEventTimeoutMs));
    EXPECT_EQ(previewEnded.count(), 0);
    ASSERT_TRUE(session.previewing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.latestFrame().size() == QSize(640, 480); }, kEventTimeoutMs));
    EXPECT_EQ(previewEnded.count(), 0);
}

TEST(AvCaptureSession, TheEndOfAMicrophoneWhoseRecordingWasStoppedLeavesTheNextRecordingRunning)
{
    // The microphone goes away just as the user stops the recording and
    // starts the next: its end is still on its way when the next has started.
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    session.selectAudioDevice(int(session.audioDeviceNames().size()) - 1);
    QSignalSpy ready(&session, &CaptureSession::frameReady);
    QSignalSpy aborted(&session, &CaptureSession::recordingAborted);
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    // The one picture announced while nothing takes them has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > 0; }, kEventTimeoutMs));
    QTemporaryDir dir;
    auto request = [&](const char* name) {
        RecordRequest r;
        r.path = dir.filePath(name).toStdString();
        r.fd = ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        r.videoCompressor = indexOf(videoCompressors(), "mjpeg");
        r.useAudio = true;
        return r;
    };
    const RecordRequest first = request("first.avi"), second = request("second.avi");
    // The next call the session's threads queue is the microphone's end.
    BeforeQueuedCall stopAndStart(&session, 1, [&] {
        EXPECT_TRUE(session.stopRecording()) << session.lastError().toStdString();
        session.setTestDeviceLifetime(0);
        EXPECT_TRUE(session.startRecording(second)) << session.lastError().toStdString();
    });
    session.setTestDeviceLifetime(0.5);
    ASSERT_TRUE(session.startRecording(first)) << session.lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopAndStart.done(); }, kEventTimeoutMs));
    EXPECT_EQ(aborted.count(), 0);
    ASSERT_TRUE(session.recording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.recordedFrames() >= 10; }, kEventTimeoutMs));
    ASSERT_TRUE(session.stopRecording()) << session.lastError().toStdString();
    EXPECT_EQ(aborted.count(), 0);
    // Both files play; how many pictures the first caught before the
    // microphone's end depends on how the threads were scheduled.
    for (const RecordRequest& r : {first, second}) {
        SCOPED_TRACE(r.path);
        const auto streams = probe(r.path);
        const Stream* v = streamOf(streams, "video");
        ASSERT_NE(v, nullptr);
        if (r.path == second.path) {
            EXPECT_GE(v->frames, 10);
        }
        EXPECT_NE(streamOf(streams, "audio"), nullptr);
    }
}

namespace {

// What a recording cut short must be: a file that plays without a complaint,
// whose header counts the frame slots of the pictures that are in it (and
// the empty one after them that the writing may have left when the picture
// for it could no longer be written).
void expectPlaysWithItsTrueLength(const std::string& path, int64_t room)
{
    QString errors;
    const auto streams = probe(path, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, "rawvideo");
    EXPECT_GT(v->frames, 3);
    const int length = frameSlotsOf(path);
    EXPECT_GE(length, v->frames);
    EXPECT_GE(v->headerFrames, length);
    EXPECT_LE(v->headerFrames, length + 1);
    EXPECT_NEAR(v->duration, v->headerFrames / 30.0, 1.0 / 60);
    const Stream* a = streamOf(streams, "audio");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->codec, "pcm_s16le");
    EXPECT_LE(QFileInfo(QString::fromStdString(path)).size(), room);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4), "RIFF");
    EXPECT_NE(f.read(4), QByteArray("\xFF\xFF\xFF\xFF", 4));
}

// Records uncompressed pictures and sound from the test devices through the
// main window, as a user does, until writing fails and the recording ends by
// itself; answers the one message shown.
CaptureMessage recordUntilWritingFails(ControlForm& form)
{
    form.show();
    CaptureMessageCatcher catcher;
    clickOn(form.btnCapture);
    EXPECT_TRUE(form.isRecording()) << form.session()->lastError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isRecording(); }, kEventTimeoutMs));
    EXPECT_EQ(catcher.messages().size(), 1);
    return catcher.messages().value(0);
}

}  // namespace

TEST(AvCaptureSession, AFullDiskEndsTheRecordingWithAFileThatPlaysAndSaysSo)
{
    AvFixture fx;
    ControlForm& form = fx.makeAv(-1, -1, true);
    // The disk has room for 3 MB; the file is the one the program opened.
    static constexpr int64_t kRoom = 3 << 20;
    fx.av->recordingFile = [](int fd) -> std::unique_ptr<RecordingFile> {
        return std::make_unique<FullDiskFile>(fd, kRoom);
    };
    const CaptureMessage m = recordUntilWritingFails(form);
    EXPECT_EQ(m.icon, QMessageBox::Critical);
    EXPECT_EQ(m.text, QStringLiteral("디스크 공간이 부족하여 녹화가 중단되었습니다."));
    EXPECT_EQ(m.details, QString::fromUtf8(kDiskFullText));
    ASSERT_EQ(form.strip().count(), 1);
    expectPlaysWithItsTrueLength(form.strip().item(0).path, kRoom);
}

TEST(AvCaptureSession, ADiskAlreadyFullAtTheStartRecordsNothing)
{
    // Room for nothing, for part of the file's header, and for the header
    // of pictures without sound but not for a picture: either way the
    // recording cannot start, and nothing is left behind.
    const struct {
        int64_t room;
        bool useAudio;
    } cases[] = {{0, true}, {1000, true}, {8192, false}};
    for (const auto& c : cases) {
        const int64_t room = c.room;
        SCOPED_TRACE(room);
        AvFixture fx;
        ControlForm& form = fx.makeAv(-1, -1, c.useAudio);
        fx.av->recordingFile = [room](int fd) -> std::unique_ptr<RecordingFile> {
            return std::make_unique<FullDiskFile>(fd, room);
        };
        form.show();
        CaptureMessageCatcher catcher;
        clickOn(form.btnCapture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isRecording(); }, kEventTimeoutMs));
        EXPECT_FALSE(fx.av->recording());
        EXPECT_EQ(form.btnCapture->toolTip(), QStringLiteral("녹화"));
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("디스크 공간이 부족하여 녹화를 시작할 수 없습니다."));
        EXPECT_EQ(catcher.messages()[0].details, QStringLiteral("디스크 공간이 부족합니다."));
        EXPECT_TRUE(form.strip().empty());
        EXPECT_TRUE(QDir(QString::fromStdString(form.settings().videoFolder))
                        .entryList(QDir::Files | QDir::Hidden | QDir::System)
                        .isEmpty());
        // The preview goes on, and a disk with room records again.
        EXPECT_TRUE(fx.av->previewing());
        fx.av->recordingFile = nullptr;
        clickOn(form.btnCapture);
        ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fx.av->recordedFrames() >= 3; }, kEventTimeoutMs));
        clickOn(form.btnCapture);
        ASSERT_EQ(form.strip().count(), 1);
        EXPECT_EQ(form.strip().item(0).path, form.settings().videoFolder + "/video000001.avi");
        EXPECT_EQ(catcher.messages().size(), 1);
    }
}

TEST(AvCaptureSession, AFileThatCannotGrowEndsTheRecordingWithAFileThatPlays)
{
    AvFixture fx;
    ControlForm& form = fx.makeAv(-1, -1, true);
    constexpr int64_t kRoom = 3 << 20;
    CaptureMessage m;
    {
        // Writes beyond 3 MB fail (EFBIG) in the system itself.
        FileSizeLimit limit(kRoom);
        m = recordUntilWritingFails(form);
    }
    EXPECT_EQ(m.text, QStringLiteral("녹화가 중단되었습니다."));
    EXPECT_EQ(m.details, QStringLiteral("파일이 너무 커서 더 기록할 수 없습니다."));
    ASSERT_EQ(form.strip().count(), 1);
    expectPlaysWithItsTrueLength(form.strip().item(0).path, kRoom);
}

TEST(AvCaptureSession, AFullDiskLeavesEveryCompressorsRecordingWithItsKeyFramesAndLengths)
{
    // Every compressor the settings offer, with and without sound, records
    // at once from test devices of its own into a file the program opened,
    // until another program fills the disk.
    constexpr int kPictures = 40;
    struct Run {
        RecordingCase c;
        std::unique_ptr<AvCaptureSession> session;
        FullDiskFile* disk = nullptr;
        std::unique_ptr<QSignalSpy> aborted;
        std::string path;
        int64_t recorded = -1;
    };
    const std::vector<RecordingCase> cases = everyRecordingCase();
    std::vector<Run> runs(cases.size());
    QTemporaryDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        Run& run = runs[i];
        run.c = cases[i];
        run.session = std::make_unique<AvCaptureSession>(true);
        ASSERT_TRUE(useSmallTestDevices(*run.session)) << run.session->lastError().toStdString();
        run.session->recordingFile = [&run](int fd) -> std::unique_ptr<RecordingFile> {
            auto file = std::make_unique<FullDiskFile>(fd, INT64_MAX);
            run.disk = file.get();
            return file;
        };
        run.aborted = std::make_unique<QSignalSpy>(run.session.get(), &CaptureSession::recordingAborted);
        const int fd = createNextFreeFile(dir.path().toStdString(), "video", "avi", &run.path);
        ASSERT_TRUE(run.session->startRecording(requestFor(run.c, fd, run.path)))
            << run.c.name << ": " << run.session->lastError().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool all = true;
            for (Run& run : runs) {
                if (run.recorded < 0 && run.session->recordedFrames() >= kPictures) {
                    run.recorded = run.session->recordedFrames();
                    run.disk->fillUp();
                }
                all = all && run.aborted->count() > 0;
            }
            return all;
        },
        kEventTimeoutMs));
    for (Run& run : runs) {
        EXPECT_TRUE(run.aborted->at(0).at(0).toString().startsWith(QString::fromUtf8(kDiskFullText))) << run.c.name;
        EXPECT_FALSE(run.session->recording()) << run.c.name;
        expectWholeRecording(run.path, run.c, run.recorded);
    }
}

TEST(AvCaptureSession, AFullDiskStopsTheRecordingCleanly)
{
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    QSignalSpy aborted(&session, &CaptureSession::recordingAborted);
    RecordRequest r;
    r.path = "/dev/full";
    r.fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(r.fd, 0);
    r.useAudio = false;
    if (session.startRecording(r)) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return aborted.count() > 0; }, kEventTimeoutMs));
        EXPECT_EQ(aborted.count(), 1);
        EXPECT_TRUE(aborted[0][0].toString().startsWith(QStringLiteral("디스크 공간이 부족합니다.")));
    } else {
        EXPECT_TRUE(session.lastError().contains(QStringLiteral("디스크 공간이 부족합니다.")));
    }
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(session.previewing());
    EXPECT_FALSE(session.stopRecording());
}

TEST(AvCaptureSession, FormatsOfTheTestCamera)
{
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    EXPECT_EQ(session.formatTexts(),
              QStringList({"YUYV 320 x 240, 30 fps", "YUYV 640 x 480, 30 fps", "YUYV 176 x 144, 15 fps"}));
    EXPECT_FALSE(session.setFormatByText("YUYV 640 x 480, 29 fps"));
    EXPECT_EQ(session.videoSize(), QSize(320, 240));
    EXPECT_TRUE(session.setFormatByText("YUYV 640 x 480, 30 fps"));
    EXPECT_EQ(session.videoSize(), QSize(640, 480));
    ASSERT_TRUE(session.setPreview(true));
    QSignalSpy ready(&session, &CaptureSession::frameReady);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > 0; }, kEventTimeoutMs));
    EXPECT_EQ(session.latestFrame().size(), QSize(640, 480));
    EXPECT_TRUE(session.videoControls().empty());
}

TEST(AvCaptureSession, RealCamera)
{
    if (access("/dev/video0", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no camera at /dev/video0";
    AvCaptureSession session(false);
    ASSERT_FALSE(session.videoDeviceNames().isEmpty());
    ASSERT_EQ(session.selectVideoDevice(0), 0);
    EXPECT_FALSE(session.formatText().isEmpty());
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    QSignalSpy ready(&session, &CaptureSession::frameReady);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > 0; }, kEventTimeoutMs));
    QTemporaryDir dir;
    RecordRequest r;
    r.path = dir.filePath("camera.avi").toStdString();
    r.fd = ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    r.videoCompressor = indexOf(videoCompressors(), "mjpeg");
    r.useAudio = false;
    ASSERT_TRUE(session.startRecording(r)) << session.lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.recordedFrames() > 0; }, kEventTimeoutMs));
    ASSERT_TRUE(session.stopRecording()) << session.lastError().toStdString();
    const auto streams = probe(r.path);
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, "mjpeg");
    EXPECT_GT(v->frames, 0);
}

namespace {

// Records from the test camera straight through the session until `frames`
// pictures are written; answers the file.
std::string recordFromTestCamera(AvCaptureSession& session, const QTemporaryDir& dir, int videoCompressor,
                                 bool useAudio, int frames)
{
    RecordRequest r;
    r.path = dir.filePath("recording.avi").toStdString();
    r.fd = ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    r.videoCompressor = videoCompressor;
    r.useAudio = useAudio;
    EXPECT_TRUE(session.startRecording(r)) << session.lastError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.recordedFrames() >= frames; }, kEventTimeoutMs));
    EXPECT_TRUE(session.stopRecording()) << session.lastError().toStdString();
    return r.path;
}

}  // namespace

TEST(AvCaptureSession, EveryCompressorRecordsAPictureFormatPlayersOpen)
{
    // The test camera gives packed 4:2:2 (YUYV) pictures, as most cameras.
    struct Case {
        const char* encoder;
        const char* pixelFormat;
    } cases[] = {{"libx264", "yuv420p"}, {"mpeg4", "yuv420p"}, {"mjpeg", "yuvj422p"}};
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    for (const auto& c : cases) {
        const int index = indexOf(videoCompressors(), c.encoder);
        if (index < 0)
            continue;  // not in this build
        QTemporaryDir dir;
        const auto streams = probe(recordFromTestCamera(session, dir, index, false, 5));
        const Stream* v = streamOf(streams, "video");
        ASSERT_NE(v, nullptr) << c.encoder;
        EXPECT_EQ(v->pixelFormat, c.pixelFormat) << c.encoder;
        EXPECT_FALSE(v->profile.contains("4:2:2")) << c.encoder << " " << v->profile.toStdString();
        EXPECT_GE(v->frames, 5) << c.encoder;
    }
}

TEST(AvCaptureSession, TheSoundFormatInUseAndAChosenOneReachesTheRecording)
{
    AvCaptureSession session(true);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    session.selectAudioDevice(int(session.audioDeviceNames().size()) - 1);
    const QStringList formats = session.audioFormatTexts();
    // Nothing chosen: the test tone's own format is the one in use.
    ASSERT_GE(session.audioFormat(), 0);
    EXPECT_EQ(formats[session.audioFormat()], "PCM 44,100 Hz, 16 bit, stereo");
    const int mono = int(formats.indexOf("PCM 22,050 Hz, 16 bit, mono"));
    ASSERT_GE(mono, 0);
    ASSERT_TRUE(session.setAudioFormat(mono));
    EXPECT_EQ(session.audioFormat(), mono);
    ASSERT_TRUE(session.setPreview(true)) << session.lastError().toStdString();
    QTemporaryDir dir;
    const auto streams = probe(recordFromTestCamera(session, dir, indexOf(videoCompressors(), "mjpeg"), true, 10));
    const Stream* a = streamOf(streams, "audio");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sampleRate, 22050);
    EXPECT_EQ(a->channels, 1);
    // Another microphone starts with its own format again.
    session.selectAudioDevice(int(session.audioDeviceNames().size()) - 1);
    EXPECT_EQ(formats[session.audioFormat()], "PCM 44,100 Hz, 16 bit, stereo");
}

TEST(AvCaptureSession, WithoutACameraRecordingSaysSoInKorean)
{
    AvCaptureSession session(true);
    session.selectVideoDevice(-1);
    EXPECT_FALSE(session.setPreview(true));
    EXPECT_EQ(session.lastError(), QStringLiteral("비디오 장치가 없습니다."));
    QTemporaryDir dir;
    RecordRequest r;
    r.path = dir.filePath("none.avi").toStdString();
    r.fd = ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_FALSE(session.startRecording(r));
    EXPECT_EQ(session.lastError(), QStringLiteral("비디오 장치가 없습니다."));
    EXPECT_FALSE(session.recording());
}

TEST(AvCaptureSession, ALogOutFinishesTheRecordingAndTheNextStartListsEveryFile)
{
    AvFixture fx;
    ControlForm& form = fx.makeAv(indexOf(videoCompressors(), "mjpeg"), -1, true);
    // As the program's start wires it.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &form, &ControlForm::endSession);
    form.show();
    CaptureMessageCatcher catcher(QMessageBox::No);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.view()->videoWindow()->frame().isNull(); }, kEventTimeoutMs));
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    clickOn(form.btnCapture);
    ASSERT_TRUE(form.isRecording()) << fx.av->lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.av->recordedFrames() >= 15; }, kEventTimeoutMs));
    ASSERT_EQ(form.strip().count(), 1);
    const std::string snapshot = form.strip().item(0).path;
    const std::string recording = form.recordingFile();

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, kEventTimeoutMs));
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_FALSE(fx.av->recording());
    // The recording is finished: it plays with its true length, sound and all.
    QString errors;
    const auto streams = probe(recording, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const Stream* v = streamOf(streams, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_GE(v->frames, 15);
    // Every slot without a picture is one the recorder dropped.
    EXPECT_EQ(v->headerFrames, frameSlotsOf(recording));
    EXPECT_LE(v->headerFrames - v->frames, fx.av->lastDroppedFrames());
    ASSERT_NE(streamOf(streams, "audio"), nullptr);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(snapshot)));
    EXPECT_NE(fx.settingsText().find("VIDEO FORMAT="), std::string::npos);

    // The next start lists both, as the strip held them, and says nothing.
    ControlForm& next = fx.makeAv(indexOf(videoCompressors(), "mjpeg"), -1, true);
    EXPECT_TRUE(catcher.messages().isEmpty());
    ASSERT_EQ(next.strip().count(), 2);
    EXPECT_EQ(next.strip().item(0).path, snapshot);
    EXPECT_EQ(next.strip().item(1).path, recording);
    EXPECT_TRUE(next.isExpanded());
}
