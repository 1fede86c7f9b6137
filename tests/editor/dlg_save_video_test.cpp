// The production dialog: status texts, gauge, preview, elapsed time, the
// results of a finished, a cancelled and a failed production, and the upload
// mode's thumbnails.
#include "editor/dlg_save_video.h"

#include "av/zibav_fake.h"
#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "engine/cut_info.h"
#include "tests/common/event_wait.h"
#include "tests/common/media_time.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zib;
using zib::test::deliverPostedEvents;
using zib::test::kEventTimeoutMs;

namespace {

using zib::test::kSecond;
// Status while frames are made for format 0; a " ( n / m )" counter is appended as each checked
// cut starts.
const QString kMaking = QStringLiteral("동영상을 WMV로 제작 중 입니다...");
// Status after the last cut, while the movie is being finished.
const QString kEnding = QStringLiteral("동영상 제작을 완료 중 입니다...");
// Last status of a successful production; it also stays in lblInfo.
const QString kDone = QStringLiteral("동영상 제작을 완료하였습니다...");

// Holds every sample and every written frame while closed, so that a test
// can act while the production is at a known step.  An abort lets a held
// decode go on (and stop).
class Gate {
public:
    // The gate closes by itself, on the worker thread, when a reader of this
    // file hands over its first sample or before this frame (counted from 1)
    // is written.
    std::string closeOnRead;
    // writes_ counts from 1, so -1 never matches and the gate then closes only through close() or
    // closeOnRead.
    int closeAtWrite = -1;

    // No notify is needed: closing only makes later arrivals wait, and they check the flag under
    // the same mutex.
    void close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // The flag changes under the mutex and the notify comes after, so a waiter cannot miss the
    // opening between its check and its wait.
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Wakes a held reader so that it looks at its abort flag (set before).
    void wake()
    {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    // A sample of a reader: waits while the gate is closed, unless aborted.
    void passSample(const std::atomic<bool>& abort)
    {
        std::unique_lock lock(mutex_);
        hold(lock, [&] { return open_ || abort.load(); });
    }
    // A frame of the encoder: closes the gate at closeAtWrite, waits while
    // it is closed, then counts as being written until written().
    void enterWrite()
    {
        std::unique_lock lock(mutex_);
        if (++writes_ == closeAtWrite)
            open_ = false;
        hold(lock, [&] { return open_; });
        ++writing_;
    }
    void written()
    {
        std::lock_guard lock(mutex_);
        --writing_;
    }

    // The production stands still at the gate: something is held, and no
    // frame is half written, so no frame goes out until the gate opens.
    bool holding() const
    {
        std::lock_guard lock(mutex_);
        return held_ > 0 && !open_ && writing_ == 0;
    }

private:
    // held_ rises only when the caller really has to wait, so it counts exactly the samples and
    // frames blocked in wait.
    template <typename Open>
    void hold(std::unique_lock<std::mutex>& lock, Open isOpen)
    {
        if (isOpen())
            return;
        ++held_;
        changed_.wait(lock, isOpen);
        --held_;
    }

    // Mutable so that the const holding() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int held_ = 0;     // samples and frames waiting at the gate
    int writes_ = 0;   // frames that came to the encoder
    int writing_ = 0;  // frames past the gate, not yet written
};

// Wraps a reader so every video frame and sound sample goes through the gate before it reaches the
// production's sinks; other calls pass straight on.
class GatedReader : public av::Reader {
public:
    GatedReader(std::unique_ptr<av::Reader> in, Gate& gate, bool closeOnRead)
        : in_(std::move(in)), gate_(gate), closeOnRead_(closeOnRead)
    {
    }
    bool hasVideo() const override { return in_->hasVideo(); }
    bool hasAudio() const override { return in_->hasAudio(); }
    int width() const override { return in_->width(); }
    int height() const override { return in_->height(); }
    int64_t duration() const override { return in_->duration(); }
    // An empty sink stays empty, so the inner reader sees the same sinks present as the caller
    // gave; the lambdas hold references to the caller's sinks, which live for the whole copy call.
    av::Status copy(int64_t start, int64_t end, const av::VideoSink& video, const av::SoundSink& sound) override
    {
        av::VideoSink v;
        av::SoundSink s;
        if (video)
            v = [&](int64_t t, const Bitmap32& f) {
                pass();
                return video(t, f);
            };
        if (sound)
            s = [&](int64_t t, const uint8_t* pcm, int32_t n) {
                pass();
                return sound(t, pcm, n);
            };
        return in_->copy(start, end, v, s);
    }
    // The flag is stored before the wake, so a reader held in passSample sees the abort when it
    // re-checks.
    void setAbort(bool on) override
    {
        abort_.store(on);
        in_->setAbort(on);
        gate_.wake();
    }
    bool aborted() const override { return in_->aborted(); }
    std::string lastError() const override { return in_->lastError(); }

private:
    // std::exchange makes only the first sample of this reader close the gate; later samples just
    // wait at it.
    void pass()
    {
        if (std::exchange(closeOnRead_, false))
            gate_.close();
        gate_.passSample(abort_);
    }

    std::unique_ptr<av::Reader> in_;
    Gate& gate_;
    bool closeOnRead_;
    // Atomic because the abort is set from the thread that cancels, while the worker thread reads
    // it in passSample.
    std::atomic<bool> abort_{false};
};

// Holds only video frames at the gate; audio, beginWrite and endWrite pass straight through.
class GatedEncoder : public av::Encoder {
public:
    GatedEncoder(std::unique_ptr<av::Encoder> in, Gate& gate) : in_(std::move(in)), gate_(gate) {}
    int width() const override { return in_->width(); }
    int height() const override { return in_->height(); }
    int format() const override { return in_->format(); }
    av::Status beginWrite() override { return in_->beginWrite(); }
    // written() comes after the inner write, so the frame counts as in flight until the encoder
    // returns, whatever status it gives.
    av::Status writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp) override
    {
        gate_.enterWrite();
        const av::Status s = in_->writeVideoFrame(time, pixels, bottomUp);
        gate_.written();
        return s;
    }
    av::Status writeAudio(int64_t time, const uint8_t* pcm, int64_t bytes) override
    {
        return in_->writeAudio(time, pcm, bytes);
    }
    av::Status endWrite() override { return in_->endWrite(); }
    av::Status status() const override { return in_->status(); }
    std::string lastError() const override { return in_->lastError(); }

private:
    std::unique_ptr<av::Encoder> in_;
    Gate& gate_;
};

// Owns the gate and wraps each reader and encoder it hands out; frame grabs for thumbnails are not
// gated.
class GatedLibrary : public av::Library {
public:
    explicit GatedLibrary(av::Library& in) : in_(in) {}
    Gate gate;
    // A failed open passes on as nullptr, with the error filled in by the wrapped library; only a
    // reader whose path equals closeOnRead closes the gate on its first sample.
    std::unique_ptr<av::Reader> openReader(const std::string& path, std::string* error) override
    {
        auto r = in_.openReader(path, error);
        return r ? std::make_unique<GatedReader>(std::move(r), gate, path == gate.closeOnRead) : nullptr;
    }
    std::unique_ptr<av::Encoder> createEncoder(int format, const std::string& path, int width, int height,
                                               int kbps, int fps, std::string* error) override
    {
        auto e = in_.createEncoder(format, path, width, height, kbps, fps, error);
        return e ? std::make_unique<GatedEncoder>(std::move(e), gate) : nullptr;
    }
    bool grabFrame(const std::string& path, Bitmap32& out) override { return in_.grabFrame(path, out); }
    bool grabFrameAt(const std::string& path, int64_t time, Bitmap32& out) override
    {
        return in_.grabFrameAt(path, time, out);
    }

private:
    av::Library& in_;
};

// checked defaults to true; an unchecked cut is left out by AddCut, as OnlyCheckedCutsCount shows.
std::unique_ptr<CutInfo> videoCut(const std::string& file, int64_t start, int64_t end, bool checked = true)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = CutKind::Video;
    c->sourceFile = file;
    c->start = start;
    c->end = end;
    c->checked = checked;
    return c;
}

// A still cut with a 64 x 48 opaque picture that lasts from 0 to duration.
std::unique_ptr<CutInfo> stillCut(CutKind kind, int64_t duration)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = kind;
    c->picture = Bitmap32(64, 48, 0xFF336699);
    c->start = 0;
    c->end = duration;
    c->checked = true;
    return c;
}

// Records the status texts and waits for the dialog to close.
struct Outcome {
    QStringList statuses;
    // Stays -1 when the dialog does not finish in time.
    int result = -1;
};

// The status slot and the spy are attached before show, because showing starts the production and
// the first status would otherwise be lost.
Outcome showAndWait(DlgSaveVideo& dlg)
{
    Outcome run;
    QObject::connect(&dlg, &DlgSaveVideo::statusChanged, [&](const QString& t) { run.statuses << t; });
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.show();
    // The dialog may already have finished during show; waiting only when nothing has arrived
    // avoids a full timeout.
    if (finished.isEmpty())
        finished.wait(kEventTimeoutMs);
    // The first argument of finished is the code passed to done(), the ResultOk, ResultCancel or
    // ResultFailed the tests compare.
    if (!finished.isEmpty())
        run.result = finished.first().first().toInt();
    return run;
}

QStringList filesIn(const QString& dir)
{
    // Hidden files count, so a temporary file whose name starts with a dot is seen; folders and
    // the . and .. entries are not.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Points the user's cache (and so the private temporary folder) at a folder
// of the test while it lives.
class ScopedCacheHome {
public:
    // Remembers whether the variable was set at all, so the destructor can unset it instead of
    // leaving it empty.
    ScopedCacheHome() : old_(qgetenv("XDG_CACHE_HOME")), had_(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
    {
        // dir_ is declared first and so already exists here; it is removed only after the
        // destructor body has restored the variable.
        qputenv("XDG_CACHE_HOME", dir_.path().toLocal8Bit());
    }
    ~ScopedCacheHome()
    {
        if (had_)
            qputenv("XDG_CACHE_HOME", old_);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    // userTempDir is asked at call time, while the variable points into dir_.
    QString tempDir() const { return QString::fromStdString(userTempDir()); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_;
};

// A one-second clip and a tone, made with the ffmpeg program.
class RealClips : public ::testing::Test {
protected:
    // Runs once for the suite; without ffmpeg made_ stays false and every test of the fixture
    // skips.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            return;
        // True only when ffmpeg exits with 0; the fixed flags silence the banner and log, keep it
        // from reading input and let it overwrite.
        auto make = [&](const QStringList& args) {
            return QProcess::execute(ffmpeg, QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + args) == 0;
        };
        // A 1 s, 320 x 240, 30 fps clip with mpeg4 video and stereo mp3 audio, then 2 s of stereo
        // 660 Hz tone; && stops after the first failure.
        const bool ok =
            make({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "mpeg4", "-q:v", "4", "-c:a",
                  "libmp3lame", "-ac", "2", dir_->filePath("clip.avi")}) &&
            make({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=2", "-ac", "2",
                  dir_->filePath("music.wav")});
        made_ = ok;
    }
    // Deleting the folder removes both made files.
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "no ffmpeg program";
    }
    static QString path(const char* name) { return dir_->filePath(name); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool made_ = false;
};

}  // namespace

TEST(DlgSaveVideo, ControlsAndInitialState)
{
    DlgSaveVideo dlg;
    EXPECT_EQ(dlg.body()->size(), QSize(458, 545));
    EXPECT_TRUE(dlg.btnMinimize()->isHidden());
    auto* info = dlg.findChild<QLabel*>("lblInfo");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->text().isEmpty());
    EXPECT_EQ(dlg.findChild<QLabel*>("lblTime")->text(), "00:00:00");
    EXPECT_EQ(dlg.findChild<QLabel*>("Label2")->text(), QStringLiteral("상           태 :"));
    auto* preview = dlg.findChild<QCheckBox*>("cbPreview");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isChecked());
    EXPECT_EQ(preview->text(), QStringLiteral("미리보기"));
    EXPECT_EQ(dlg.findChild<QWidget*>("ImgView")->size(), QSize(406, 270));
    EXPECT_EQ(dlg.findChild<QWidget*>("pboxGauge")->size(), QSize(341, 7));
    EXPECT_EQ(dlg.previewBitmap().width(), 406);
    // The preview starts black and fully transparent.
    EXPECT_EQ(dlg.previewBitmap().pixel(10, 10), Color32(0));
    EXPECT_TRUE(dlg.findChild<QWidget*>("pnlThumb")->isHidden());
    auto* cancel = dlg.findChild<ImageButton*>("btnCancel");
    auto* upload = dlg.findChild<ImageButton*>("btnUpload");
    ASSERT_TRUE(cancel && upload);
    EXPECT_EQ(cancel->caption(), QStringLiteral("취소"));
    EXPECT_EQ(upload->caption(), QStringLiteral("업로드"));
    // Cancel and Upload share one place; the upload test shows that only one of them is visible at
    // a time.
    EXPECT_EQ(cancel->geometry(), upload->geometry());
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("imgThumb%1").arg(i)));
        EXPECT_TRUE(dlg.findChild<QWidget*>(QStringLiteral("rbThumb%1").arg(i)));
    }
    for (const char* name : {"Label3", "Label4", "Label6"})
        EXPECT_TRUE(dlg.findChild<QLabel*>(name)) << name;
    // The tests that make a movie to a path of their own turn upload mode off first.
    EXPECT_TRUE(dlg.uploadMode());  // until the editor switches it off
}

// At "0 of 0" the gauge paints nothing: its place shows the dialog's
// background until the first progress arrives.
TEST(DlgSaveVideo, GaugePaintsNothingBeforeTheFirstProgress)
{
    DlgSaveVideo dlg;
    for (int y = 0; y < dlg.gauge().height(); ++y)
        for (int x = 0; x < dlg.gauge().width(); ++x)
            ASSERT_EQ(alphaOf(dlg.gauge().pixel(x, y)), 0) << x << "," << y;
    QWidget* box = dlg.findChild<QWidget*>("pboxGauge");
    // grab renders the body as drawn, so the check sees what the gauge's place really shows: the
    // 243 grey of the dialog.
    const QImage shot = dlg.body()->grab().toImage();
    const QRect r = box->geometry();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ASSERT_EQ(QColor(shot.pixel(x, y)), QColor(243, 243, 243)) << x << "," << y;
}

TEST(DlgSaveVideo, OnlyCheckedCutsCount)
{
    DlgSaveVideo dlg;
    auto a = videoCut("a", 0, 2 * kSecond);
    auto b = videoCut("b", kSecond, 4 * kSecond, false);
    auto c = videoCut("c", 5 * kSecond, 6 * kSecond);
    dlg.AddCut(a.get());
    dlg.AddCut(b.get());
    dlg.AddCut(c.get());
    // A null cut is ignored, and the unchecked b is not kept either.
    dlg.AddCut(nullptr);
    ASSERT_EQ(dlg.cuts().size(), 2u);
    EXPECT_EQ(dlg.cuts()[1], c.get());
    // a gives 2 s and c gives 1 s; b's 3 s are not counted, so the length is 3 s.
    EXPECT_EQ(dlg.movieLength(), 3 * kSecond);
}

TEST(DlgSaveVideo, ThumbnailTimes)
{
    // 10.05 s: T = 10.0 s, step 1.6 s.
    const auto t = DlgSaveVideo::ThumbnailTimes(100'500'000);
    // In units of 10,000,000 per second: 0.01 s, then 1.6 s, 3.2 s, 4.8 s, 6.4 s and 7.99 s.
    const std::array<int64_t, 6> expected{100'000, 16'000'000, 32'000'000, 48'000'000, 64'000'000, 79'900'000};
    EXPECT_EQ(t, expected);
}

TEST_F(RealClips, ProducesTheMovieWithStatusGaugeAndPreview)
{
    QTemporaryDir out;
    const QString target = out.filePath("movie.wmv");
    auto cut = videoCut(path("clip.avi").toStdString(), 0, kSecond);
    DlgSaveVideo dlg;
    dlg.setUploadMode(false);
    dlg.AddCut(cut.get());
    // Format 0 is the one announced as WMV, at 320 x 240, the clip's own size.
    dlg.SetOutput(0, 800, 320, 240);
    dlg.setOutputPath(target);
    // The first music file is missing: the second is announced with its number 2.
    dlg.setMusicList({out.filePath("missing.mp3"), path("music.wav")});

    const Outcome run = showAndWait(dlg);
    EXPECT_EQ(run.result, DlgSaveVideo::ResultOk);
    // Music, making, the counter for the one cut, finishing and done, in that order and each once.
    const QStringList expected{QStringLiteral("배경음악 ( 2 ) 을 준비 중 입니다..."), kMaking,
                               kMaking + QStringLiteral("  ( 1 / 1 )"), kEnding, kDone};
    EXPECT_EQ(run.statuses, expected);
    EXPECT_EQ(dlg.findChild<QLabel*>("lblInfo")->text(), kDone);
    EXPECT_TRUE(QFileInfo(target).size() > 0);
    // Only the movie is left in the output folder, with no temporary file beside it.
    EXPECT_EQ(filesIn(out.path()), QStringList{"movie.wmv"});
    // The gauge went along with the movie time, and frames reached the view.
    EXPECT_EQ(dlg.gaugeMaximum(), kSecond);
    EXPECT_GT(dlg.gaugePosition(), kSecond / 2);
    // A fresh dialog gives the empty gauge's pixel to compare with.
    const DlgSaveVideo fresh;
    EXPECT_NE(dlg.gauge().pixel(2, 1), fresh.gauge().pixel(2, 1));  // the bar covers the empty gauge
    EXPECT_GT(dlg.previewFrames(), 0);
    // A non-zero alpha shows a frame was drawn over the black, transparent start.
    EXPECT_NE(dlg.previewBitmap().pixel(200, 135) & 0xFF000000u, 0u);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")
                    .match(dlg.findChild<QLabel*>("lblTime")->text())
                    .hasMatch());
}

TEST_F(RealClips, FailureIsReportedAndTheOldFileIsKept)
{
    // The output folder lies under a regular file: nothing can be created there.
    QTemporaryDir out;
    QFile blocker(out.filePath("file.txt"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto cut = videoCut(path("clip.avi").toStdString(), 0, kSecond);

    ScopedMessageCatcher boxes;
    DlgSaveVideo dlg;
    dlg.setUploadMode(false);
    dlg.AddCut(cut.get());
    dlg.SetOutput(0, 800, 320, 240);
    // The path has a regular file as its folder, so neither the movie nor a temporary file can be
    // made.
    dlg.setOutputPath(out.filePath("file.txt/out.wmv"));
    const Outcome run = showAndWait(dlg);
    EXPECT_EQ(run.result, DlgSaveVideo::ResultFailed);
    EXPECT_FALSE(run.statuses.contains(kDone));
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(QStringLiteral("동영상 제작에 실패하였습니다.")));
    EXPECT_FALSE(dlg.failure().isEmpty());
    // Only the file that was there before remains.
    EXPECT_EQ(filesIn(out.path()), QStringList{"file.txt"});
}

// Encoder failures: none of them may end as "completed", and the file that
// was at the output path stays as it was.
TEST(DlgSaveVideo, EncoderFailuresAreReported)
{
    struct Case {
        const char* what;
        bool failCreate;
        av::FakeEvent::Kind failOn;
        int failAfter;
    };
    // OpenReader stands for no failing event, as in FailureReasonsAreKorean; there only failCreate
    // matters.
    const Case cases[] = {
        {"encoder cannot be created", true, av::FakeEvent::Kind::OpenReader, 0},
        {"a frame cannot be written", false, av::FakeEvent::Kind::WriteVideo, 5},
        {"the disk fills up at the end", false, av::FakeEvent::Kind::EndWrite, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        av::FakeLibrary fake;
        fake.clips["clip"] = av::FakeClip::regular(2 * kSecond);
        fake.failCreate = c.failCreate;
        fake.failOn = c.failOn;
        fake.failAfter = c.failAfter;
        QTemporaryDir out;
        const QString target = out.filePath("movie.wmv");
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier movie");
        }
        auto cut = videoCut("clip", 0, 2 * kSecond);
        ScopedMessageCatcher boxes;
        DlgSaveVideo dlg(nullptr, fake);
        dlg.setUploadMode(false);
        dlg.AddCut(cut.get());
        dlg.SetOutput(0, 800, 64, 48);
        dlg.setOutputPath(target);
        const Outcome run = showAndWait(dlg);
        EXPECT_EQ(run.result, DlgSaveVideo::ResultFailed);
        EXPECT_FALSE(run.statuses.contains(kDone));
        EXPECT_EQ(boxes.requests().size(), 1);
        // The earlier movie is neither replaced nor joined by a temporary file.
        EXPECT_EQ(filesIn(out.path()), QStringList{"movie.wmv"});
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the earlier movie"));
    }
}

// Cancel while the music is prepared, during a video cut, a picture cut and an
// ending cut: result 2, no movie, no temporary file, the old file kept.
TEST(DlgSaveVideo, CancelAtEveryStep)
{
    // Four cuts are added below, so the counter reads out of 4.
    const QString atFirst = kMaking + QStringLiteral("  ( 1 / 4 )");
    const QString atSecond = kMaking + QStringLiteral("  ( 2 / 4 )");
    struct Case {
        const char* what;
        QString statusAtCancel;
        bool viaClose;  // the window closed instead of Cancel
    };
    const Case cases[] = {
        {"music", QStringLiteral("배경음악 ( 1 ) 을 준비 중 입니다..."), false},
        {"video", atSecond, false},
        {"picture", atFirst, false},  // still cuts have no status of their own
        {"ending", atFirst, false},
        {"video", atSecond, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.viaClose ? " (close)" : ""));
        // Each case gets its own cache folder, so the check that the temporary folder is empty
        // sees only this case's files.
        ScopedCacheHome cache;
        QTemporaryDir out;
        QTemporaryDir music;
        const QString musicFile = music.filePath("music.mp3");
        // Creates an empty file; its contents come from the fake library, which is keyed by this
        // path.
        QFile(musicFile).open(QIODevice::WriteOnly);

        av::FakeLibrary fake;
        fake.clips["clip"] = av::FakeClip::regular(2 * kSecond);
        fake.clips["clip2"] = av::FakeClip::regular(2 * kSecond);
        fake.clips[musicFile.toStdString()] = av::FakeClip::regular(20 * kSecond, 0, 0, false, true);
        // The gated library wraps the fake, so the fake still records every event for the counts
        // below.
        GatedLibrary gated(fake);

        const std::string what = c.what;
        auto first = videoCut("clip", 0, kSecond);
        std::unique_ptr<CutInfo> second = what == "picture"  ? stillCut(CutKind::Picture, 3 * kSecond)
                                          : what == "ending" ? stillCut(CutKind::Ending, 3 * kSecond)
                                                             : videoCut("clip2", 0, 2 * kSecond);
        auto third = stillCut(CutKind::Cover, kSecond);
        auto fourth = videoCut("clip", 0, kSecond);
        // The gate closes where the production has already announced the
        // step: the music's and the second cut's status go out before their
        // first sample is read; still cuts have no status of their own.
        if (what == "music")
            gated.gate.closeOnRead = musicFile.toStdString();
        else if (what == "video")
            gated.gate.closeOnRead = "clip2";
        else
            gated.gate.closeAtWrite = 45;  // the first cut has 30 frames

        const QString target = out.filePath("movie.wmv");
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        DlgSaveVideo dlg(nullptr, gated);
        dlg.setUploadMode(false);
        for (CutInfo* cut : {first.get(), second.get(), third.get(), fourth.get()})
            dlg.AddCut(cut);
        dlg.SetOutput(0, 800, 64, 48);
        dlg.setOutputPath(target);
        if (what == "music")
            dlg.setMusicList({musicFile});

        QStringList statuses;
        QObject::connect(&dlg, &DlgSaveVideo::statusChanged, [&](const QString& t) { statuses << t; });
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();
        // Waits until the production stands still at the gate, or ends; ending first would mean
        // the gate was never reached.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gated.gate.holding() || !finished.isEmpty(); }, kEventTimeoutMs));
        ASSERT_TRUE(finished.isEmpty());
        // The status was sent before the gate closed; its event is on the way.
        ASSERT_TRUE(deliverPostedEvents());
        auto* info = dlg.findChild<QLabel*>("lblInfo");
        EXPECT_EQ(info->text(), c.statusAtCancel);
        // Taken while everything is held, so any frame written after the cancel shows up in the
        // count below.
        const int framesBefore = fake.count(av::FakeEvent::Kind::WriteVideo);
        if (c.viaClose)
            dlg.close();
        else
            QTest::mouseClick(dlg.findChild<QWidget*>("btnCancel"), Qt::LeftButton, {}, QPoint(10, 10));
        // The cancel is recorded at once, before the worker has been let go.
        EXPECT_TRUE(dlg.cancelled());
        // Opening the gate lets the held sample or frame go on, so the worker can see the cancel
        // and finish.
        gated.gate.open();
        if (finished.isEmpty())
            finished.wait(kEventTimeoutMs);
        ASSERT_FALSE(finished.isEmpty());
        EXPECT_EQ(finished.first().first().toInt(), DlgSaveVideo::ResultCancel);
        EXPECT_FALSE(statuses.contains(kDone));
        EXPECT_FALSE(statuses.contains(kEnding));
        // At most the frame that was held went out after the cancel.
        EXPECT_LE(fake.count(av::FakeEvent::Kind::WriteVideo), framesBefore + 1);
        EXPECT_EQ(filesIn(out.path()), QStringList{"movie.wmv"});
        EXPECT_EQ(filesIn(cache.tempDir()), QStringList{});  // the music file is gone too
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
    }
}

TEST(DlgSaveVideo, PreviewOffDrawsNoFrameButTheGaugeMoves)
{
    av::FakeLibrary fake;
    fake.clips["clip"] = av::FakeClip::regular(kSecond);
    QTemporaryDir out;
    auto cut = videoCut("clip", 0, kSecond);
    DlgSaveVideo dlg(nullptr, fake);
    dlg.setUploadMode(false);
    dlg.AddCut(cut.get());
    // Format 1, announced as FLV in the status.
    dlg.SetOutput(1, 800, 64, 48);
    dlg.setOutputPath(out.filePath("movie.flv"));
    dlg.findChild<QCheckBox*>("cbPreview")->setChecked(false);
    const Outcome run = showAndWait(dlg);
    EXPECT_EQ(run.result, DlgSaveVideo::ResultOk);
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("동영상을 FLV로 제작 중 입니다...  ( 1 / 1 )")));
    EXPECT_EQ(dlg.previewFrames(), 0);
    // With the preview off, the view keeps its black, transparent start.
    EXPECT_EQ(dlg.previewBitmap().pixel(200, 135), Color32(0));
    EXPECT_GT(dlg.gaugePosition(), 0);
    EXPECT_GT(fake.count(av::FakeEvent::Kind::WriteVideo), 20);
}

TEST(DlgSaveVideo, UploadModeOffersSixThumbnails)
{
    ScopedCacheHome cache;
    av::FakeLibrary fake;
    fake.clips["clip"] = av::FakeClip::regular(2 * kSecond);
    auto cut = videoCut("clip", 0, 2 * kSecond);
    // Owned through a pointer so the test can destroy the dialog and then check that the movie is
    // gone.
    auto owned = std::make_unique<DlgSaveVideo>(nullptr, fake);
    DlgSaveVideo& dlg = *owned;
    dlg.AddCut(cut.get());
    dlg.SetOutput(4, 800, 64, 48);  // upload mode makes WMV whatever was chosen
    // productionFinished rather than QDialog::finished, because in upload mode the dialog stays
    // open after the movie is made.
    QSignalSpy ended(&dlg, &DlgSaveVideo::productionFinished);
    dlg.show();
    ASSERT_TRUE(ended.wait(kEventTimeoutMs));
    EXPECT_EQ(ended.first().first().toInt(), DlgSaveVideo::ResultOk);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.outputPath().endsWith(".wmv"));
    EXPECT_TRUE(QFileInfo(dlg.outputPath()).fileName().startsWith("__zibvideo__"));
    EXPECT_TRUE(QFileInfo::exists(dlg.outputPath()));
    ASSERT_EQ(fake.count(av::FakeEvent::Kind::CreateEncoder), 1);
    // Format 4 was asked for, but the encoder was created with format 0.
    EXPECT_EQ(fake.eventsOf(av::FakeEvent::Kind::CreateEncoder)[0]->format, 0);
    const auto grabs = fake.eventsOf(av::FakeEvent::Kind::Grab);
    ASSERT_EQ(grabs.size(), 6u);
    // The six grabs are taken in order at the thumbnail times of the 2 s movie.
    const auto times = DlgSaveVideo::ThumbnailTimes(2 * kSecond);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(grabs[i]->time, times[i]);
    EXPECT_FALSE(dlg.findChild<QWidget*>("pnlThumb")->isHidden());
    EXPECT_FALSE(dlg.findChild<QWidget*>("lblThumbTitle")->isHidden());
    EXPECT_FALSE(dlg.findChild<QWidget*>("btnUpload")->isHidden());
    EXPECT_TRUE(dlg.findChild<QWidget*>("btnCancel")->isHidden());
    EXPECT_TRUE(dlg.findChild<QWidget*>("cbPreview")->isHidden());
    // After a successful production the gauge is full.
    EXPECT_EQ(dlg.gaugePosition(), dlg.gaugeMaximum());

    // A click on a thumbnail checks the radio button under it.
    QTest::mouseClick(dlg.findChild<QWidget*>("imgThumb4"), Qt::LeftButton);
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("rbThumb4")->isChecked());
    EXPECT_FALSE(dlg.findChild<QRadioButton*>("rbThumb1")->isChecked());

    // The movie made for the upload goes with the dialog.
    const QString movie = dlg.outputPath();
    // done() closes the dialog but leaves the movie, which lies in the cache's temporary folder;
    // only destroying the dialog removes it.
    dlg.done(DlgSaveVideo::ResultCancel);
    EXPECT_EQ(QFileInfo(movie).absolutePath(), cache.tempDir());
    owned.reset();
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_EQ(filesIn(cache.tempDir()), QStringList{});
}

// The border goes over every written frame, with its own draw mode: an
// opaque one hides the frame, a blended one with a transparent middle shows
// the frame there; an empty border draws nothing.
TEST(DlgSaveVideo, BorderIsDrawnOnEveryFrame)
{
    const Color32 green = 0xFF00FF00;
    Bitmap32 opaque(8, 8, green);
    Bitmap32 framed(8, 8, green);
    // The opaque 8 x 8 border is green everywhere; this one blends and has a clear 4 x 4 middle.
    framed.setDrawMode(DrawMode::Blend);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            framed.setPixel(x, y, 0);
    // A default Bitmap32 with no pixels.
    const Bitmap32 empty;
    struct Case {
        const char* what;
        const Bitmap32* border;
        bool edgeGreen, middleGreen;
    };
    const Case cases[] = {
        {"opaque", &opaque, true, true},
        {"transparent middle", &framed, true, false},
        {"empty", &empty, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        av::FakeLibrary fake;
        fake.clips["clip"] = av::FakeClip::regular(kSecond / 2);
        QTemporaryDir out;
        auto cut = videoCut("clip", 0, kSecond / 2);
        DlgSaveVideo dlg(nullptr, fake);
        dlg.setUploadMode(false);
        dlg.AddCut(cut.get());
        dlg.SetOutput(2, 800, 64, 48);
        dlg.setOutputPath(out.filePath("movie.avi"));
        dlg.setBorder(c.border);
        ASSERT_EQ(showAndWait(dlg).result, DlgSaveVideo::ResultOk);
        const auto frames = fake.eventsOf(av::FakeEvent::Kind::WriteVideo);
        ASSERT_FALSE(frames.empty());
        for (const av::FakeEvent* f : frames) {
            EXPECT_EQ(f->frame.pixel(0, 0) == green, c.edgeGreen);
            // (32, 24) is the middle of the 64 x 48 frame: green only when the border's opaque
            // middle is stretched over it.
            EXPECT_EQ(f->frame.pixel(32, 24) == green, c.middleGreen);
        }
    }
}

TEST(DlgSaveVideo, ClosedBeforeTheStartMakesNothing)
{
    av::FakeLibrary fake;
    fake.clips["clip"] = av::FakeClip::regular(kSecond);
    QTemporaryDir out;
    auto cut = videoCut("clip", 0, kSecond);
    DlgSaveVideo dlg(nullptr, fake);
    dlg.setUploadMode(false);
    dlg.AddCut(cut.get());
    dlg.SetOutput(0, 800, 64, 48);
    dlg.setOutputPath(out.filePath("movie.wmv"));
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.show();
    // close() comes before the queued start has run, so the production never begins.
    dlg.close();  // before the queued start runs
    // Running the posted events lets the start come round; it finds the dialog closed and ends
    // with a cancel.
    ASSERT_TRUE(deliverPostedEvents());  // the start has come round
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), DlgSaveVideo::ResultCancel);
    EXPECT_FALSE(dlg.running());
    EXPECT_EQ(fake.count(av::FakeEvent::Kind::CreateEncoder), 0);
    // No encoder was created and no file was made.
    EXPECT_EQ(filesIn(out.path()), QStringList{});
}

TEST(DlgSaveVideo, CompletionMessageNamesWhatWasLeftOut)
{
    ProductionResult r;
    r.outcome = ProductionResult::Outcome::Ok;
    EXPECT_EQ(DlgSaveVideo::CompletionMessage(r), QStringLiteral("동영상 제작이 완료 되었습니다."));
    // Only file names are listed: /clips/gone.avi and /x/gone.avi give one gone.avi, and the
    // reasons are not shown.
    r.leftOut = {{"/clips/gone.avi", "cannot open"}, {"/clips/sound.mp3", "no picture"}, {"/x/gone.avi", "again"}};
    r.cutShort = {{"/clips/broken.wmv", "decode failed"}};
    r.musicLeftOut = {{"/music/bad.mp3", "decode failed"}};
    EXPECT_EQ(DlgSaveVideo::CompletionMessage(r),
              QStringLiteral("동영상 제작이 완료 되었습니다.\n\n"
                             "다음 파일은 열 수 없거나 화면이 없어 동영상에서 빠졌습니다:\n    gone.avi\n    sound.mp3\n\n"
                             "다음 파일은 읽는 도중 오류가 나서 앞부분만 들어갔습니다:\n    broken.wmv\n\n"
                             "다음 배경음악 파일은 열거나 읽을 수 없어 빠졌습니다:\n    bad.mp3"));
}

// A cut that cannot be read does not stop the movie: the dialog ends with
// OK and its completion message names the file.  When no cut can be read,
// the failure says so and names them.
TEST(DlgSaveVideo, UnreadableCutsAreNamed)
{
    for (bool anyGood : {true, false}) {
        SCOPED_TRACE(anyGood);
        av::FakeLibrary fake;
        fake.clips["/clips/good.avi"] = av::FakeClip::regular(kSecond);
        QTemporaryDir out;
        // This path is not among the fake's clips, so opening it fails.
        auto gone = videoCut("/clips/gone.avi", 0, kSecond);
        auto good = videoCut("/clips/good.avi", 0, kSecond);
        ScopedMessageCatcher boxes;
        DlgSaveVideo dlg(nullptr, fake);
        dlg.setUploadMode(false);
        dlg.AddCut(gone.get());
        if (anyGood)
            dlg.AddCut(good.get());
        dlg.SetOutput(0, 800, 64, 48);
        dlg.setOutputPath(out.filePath("movie.wmv"));
        const Outcome run = showAndWait(dlg);
        if (anyGood) {
            EXPECT_EQ(run.result, DlgSaveVideo::ResultOk);
            EXPECT_TRUE(boxes.requests().isEmpty());
            EXPECT_TRUE(dlg.completionMessage().contains("gone.avi"));
            EXPECT_EQ(filesIn(out.path()), QStringList{"movie.wmv"});
        } else {
            EXPECT_EQ(run.result, DlgSaveVideo::ResultFailed);
            ASSERT_EQ(boxes.requests().size(), 1);
            // With no cut readable the run fails, its message names the file, and nothing is left
            // in the output folder.
            EXPECT_TRUE(boxes.requests()[0].text.contains(QStringLiteral("화면을 하나도 읽을 수 없었습니다")));
            EXPECT_TRUE(boxes.requests()[0].text.contains("gone.avi"));
            EXPECT_TRUE(filesIn(out.path()).isEmpty());
        }
    }
}

namespace {

// A folder in which this user cannot make a file, and the system's reason:
// a folder of the test without write permission, or, for root (whom
// permissions do not stop), the kernel's own folder /sys/kernel.  Empty
// when there is none.
std::pair<QString, int> unwritableFolder(const QTemporaryDir& dir)
{
    // Under root the kernel folder stands in; otherwise a test folder is made and set to 0555.
    QString folder = dir.filePath("read-only");
    if (::geteuid() == 0)
        folder = QStringLiteral("/sys/kernel");
    else if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0555) != 0)
        return {};
    const QByteArray probe = QFile::encodeName(folder + "/probe.wmv");
    // O_EXCL makes the probe count only when a new file is created, never an existing one.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // If the file could be made after all, it is removed and no folder is reported.
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return {};
    }
    // errno is read straight after the failed open, before any other call can change it.
    return {folder, errno};
}

}  // namespace

// Every way a production fails that reaches the user is told in Korean, in
// the program's words, with the folder or file it concerns: the files the
// production makes are real, the encoder's failures are injected.
TEST(DlgSaveVideo, FailureReasonsAreKorean)
{
    QTemporaryDir out;
    const auto [readOnly, readOnlyErrno] = unwritableFolder(out);
    const QString chooseAnother = QStringLiteral("\n다른 폴더를 골라 다시 저장해 주십시오.");
    const QString otherSettings = QStringLiteral("\n설정에서 화면크기나 품질을 바꾸어 다시 시도해 주십시오.");
    const QString freeSpace = QStringLiteral("\n디스크에 빈 공간이 충분한지 확인해 주십시오.");
    const QString diskFull = QStringLiteral("디스크에 빈 공간이 부족합니다.\n    ") + out.path() +
                             QStringLiteral("\n공간을 비운 후 다시 저장하거나 다른 디스크에 저장해 주십시오.");
    // A folder named like the movie, for the case where the target is a folder.
    ASSERT_TRUE(QDir().mkpath(out.filePath("taken.wmv")));  // a folder where the movie should go

    struct Case {
        const char* what;
        QString target;
        QString reason;  // after "동영상 제작에 실패하였습니다.\n"
        int format = 0;
        bool failCreate = false;
        // OpenReader stands for no failing event.
        av::FakeEvent::Kind failOn = av::FakeEvent::Kind::OpenReader;  // none
        int failAfter = 0;
        av::Status failStatus = av::Status::WriteFailed;
        int failErrno = 0;
        const char* clip = "clip";
    };
    const QString movie = out.filePath("movie.wmv");
    std::vector<Case> cases = {
        {"the folder is missing", out.filePath("none/movie.wmv"),
         QStringLiteral("저장할 폴더가 없습니다.\n    ") + out.filePath("none") + chooseAnother},
        {"a folder has the movie's name", out.filePath("taken.wmv"),
         QStringLiteral("같은 이름의 폴더가 있어 그 이름으로 저장할 수 없습니다.\n    ") + out.filePath("taken.wmv") +
             QStringLiteral("\n다른 이름으로 다시 저장해 주십시오.")},
        {"the disk fills up while writing", movie, diskFull, 0, false, av::FakeEvent::Kind::WriteVideo, 5,
         av::Status::WriteFailed, ENOSPC},
        {"the disk fills up at the end", movie, diskFull, 0, false, av::FakeEvent::Kind::EndWrite, 0,
         av::Status::WriteFailed, ENOSPC},
        {"the disk breaks", movie,
         QStringLiteral("디스크에 쓰는 중 오류가 났습니다.\n    ") + out.path() +
             QStringLiteral("\n디스크가 연결되어 있는지, 손상되지 않았는지 확인해 주십시오."),
         0, false, av::FakeEvent::Kind::WriteVideo, 3, av::Status::WriteFailed, EIO},
        {"a write fails for another reason", movie,
         QStringLiteral("동영상 파일을 쓰는 중 오류가 나서 저장하지 못했습니다.\n    ") + movie + freeSpace, 0, false,
         av::FakeEvent::Kind::WriteAudio, 2, av::Status::WriteFailed, 0},
        {"the encoder cannot start", movie, QStringLiteral("동영상 압축(코덱)을 시작할 수 없습니다.") + otherSettings, 0,
         true},
        {"the encoder refuses a frame", movie, QStringLiteral("동영상을 압축하는 중 오류가 났습니다.") + otherSettings, 0,
         false, av::FakeEvent::Kind::WriteVideo, 4, av::Status::EncodeFailed},
        {"memory runs out", movie,
         QStringLiteral("메모리가 부족합니다.\n다른 프로그램을 닫은 후 다시 시도해 주십시오."), 0, false,
         av::FakeEvent::Kind::WriteVideo, 1, av::Status::OutOfMemory},
        {"a format that is not made", out.filePath("movie.xyz"),
         QStringLiteral("지원하지 않는 저장 형식입니다.\n설정에서 저장 형식을 다시 골라 주십시오."), 7},
        {"no source can be opened", movie,
         QStringLiteral("동영상에 넣을 화면을 하나도 읽을 수 없었습니다.\n\n"
                        "다음 파일은 열 수 없거나 화면이 없어 동영상에서 빠졌습니다:\n    gone.avi"),
         0, false, av::FakeEvent::Kind::OpenReader, 0, av::Status::WriteFailed, 0, "/clips/gone.avi"},
    };
    // The read-only case is added only when a refusing folder was found; EROFS chooses the
    // read-only text, any other errno the permission text.
    if (!readOnly.isEmpty()) {
        const QString why = readOnlyErrno == EROFS ? QStringLiteral("저장할 폴더가 읽기 전용이어서 파일을 만들 수 없습니다.")
                                                   : QStringLiteral("저장할 폴더에 파일을 만들 권한이 없습니다.");
        cases.push_back({"the folder is read-only", readOnly + "/movie.wmv", why + "\n    " + readOnly + chooseAnother});
    } else {
        // The other cases still run when no refusing folder exists.
        ADD_FAILURE() << "no folder here refuses a new file";
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        av::FakeLibrary fake;
        fake.clips["clip"] = av::FakeClip::regular(2 * kSecond);
        fake.failCreate = c.failCreate;
        fake.failOn = c.failOn;
        fake.failAfter = c.failAfter;
        fake.failStatus = c.failStatus;
        fake.failErrno = c.failErrno;
        auto cut = videoCut(c.clip, 0, 2 * kSecond);
        ScopedMessageCatcher boxes;
        DlgSaveVideo dlg(nullptr, fake);
        dlg.setUploadMode(false);
        dlg.AddCut(cut.get());
        dlg.SetOutput(c.format, 800, 64, 48);
        dlg.setOutputPath(c.target);
        const Outcome run = showAndWait(dlg);
        EXPECT_EQ(run.result, DlgSaveVideo::ResultFailed);
        ASSERT_EQ(boxes.requests().size(), 1);
        const MessageRequest& box = boxes.requests()[0];
        // Compared as std::string so a mismatch prints readable text.
        EXPECT_EQ(box.text.toStdString(), (QStringLiteral("동영상 제작에 실패하였습니다.\n") + c.reason).toStdString());
        // Nothing in English: the log has the system's own words.
        EXPECT_TRUE(box.details.isEmpty()) << box.details.toStdString();
        QString words = box.text;
        // The target path, its folder and the one file name are removed first, since they may
        // contain Latin letters; what is left must hold no Latin word of two or more letters.
        words.remove(c.target).remove(QFileInfo(c.target).path()).remove(QStringLiteral("gone.avi"));
        EXPECT_FALSE(words.contains(QRegularExpression("[A-Za-z]{2,}"))) << words.toStdString();
        EXPECT_FALSE(dlg.failure().isEmpty());
        // The target is not left behind as a file; for taken.wmv it stays the folder it was.
        EXPECT_FALSE(QFileInfo(c.target).isFile());
    }
}
