// The playback on FFmpeg, driven by a manual clock over clips whose frames
// show their own number: times agree with the Reader's, seeks land where they
// must, the end is reached and reported, sound follows the clock, and files
// that cannot be played are refused without hanging.
#include "av/playback.h"

#include "tests/av/numbered_clips.h"
#include "tests/common/event_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace zib::av {
namespace {

using testclips::frameNumberOf;
using testclips::kNumberedClips;

// Waits for the decoder are bounded only against a hang.
constexpr int kWaitMs = test::kEventTimeoutMs;
using test::kEventTimeoutMs;
// One frame at 30 per second in ticks. A second is 10,000,000 ticks (the 0.2 s seek below is
// written 2'000'000), so this truncates to 333333.
constexpr int64_t kFrame = kTicksPerSecond / 30;

// Fixture for the playback tests. SetUpTestSuite makes the numbered clips once, in a temporary
// folder that lives until TearDownTestSuite. SetUp skips every test when that failed. Each call of
// make() puts a new manual clock in clock_, so a test moves time only for the playback it made
// last.
class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir();
        // The && chain stops making clips after the first failure, and ok_ stays false.
        ok_ = dir_->isValid() && !testclips::ffmpegProgram().isEmpty();
        for (const auto& c : kNumberedClips)
            ok_ = ok_ && testclips::makeNumberedClip(dir_->filePath(c.name), c.codec);
    }
    static void TearDownTestSuite()
    {
        // Deleting the folder removes the clips and the files tests wrote into it, such as the
        // damaged copy and the folder of refused files.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!ok_)
            GTEST_SKIP() << "ffmpeg missing or the clips could not be made";
    }

    static std::string clip(const char* name) { return dir_->filePath(name).toStdString(); }

    // The playback gets the manual clock, so its time moves only when a test calls advance().
    std::unique_ptr<Playback> make(PlaybackOptions::Sound sound = PlaybackOptions::Sound::Off)
    {
        clock_ = std::make_shared<ManualClock>();
        PlaybackOptions o;
        o.sound = sound;
        o.clock = clock_;
        return createPlayback(o);
    }

    // The Reader's frame times of a whole file.
    static std::vector<int64_t> readerTimes(const std::string& path, int64_t* duration = nullptr)
    {
        std::vector<int64_t> times;
        auto r = ffmpegLibrary().openReader(path);
        if (!r)
            return times;
        if (duration)
            *duration = r->duration();
        r->copy(0, kMaxTicks,
                [&](int64_t t, const Bitmap32&) {
                    times.push_back(t);
                    return 0;
                },
                nullptr);
        return times;
    }

    static QTemporaryDir* dir_;
    static bool ok_;
    std::shared_ptr<ManualClock> clock_;
};

QTemporaryDir* PlaybackTest::dir_ = nullptr;
bool PlaybackTest::ok_ = false;

TEST_F(PlaybackTest, PlaysEveryFrameAtTheReadersTimes)
{
    for (const auto& c : kNumberedClips) {
        SCOPED_TRACE(c.name);
        int64_t readerDuration = 0;
        const std::vector<int64_t> expected = readerTimes(clip(c.name), &readerDuration);
        // makeNumberedClip makes 60 frames by default, numbered 0 to 59.
        ASSERT_EQ(expected.size(), 60u);

        auto p = make();
        std::string error;
        ASSERT_TRUE(p->open(clip(c.name), &error)) << error;
        EXPECT_EQ(p->duration(), readerDuration);
        EXPECT_TRUE(p->hasVideo());
        EXPECT_TRUE(p->hasAudio());
        EXPECT_EQ(p->width(), 96);
        EXPECT_EQ(p->height(), 64);
        // Open leaves it paused on the first frame.
        EXPECT_EQ(p->state(), Playback::State::Paused);
        ASSERT_TRUE(p->waitForFrame(kWaitMs));
        EXPECT_EQ(frameNumberOf(p->frame()), 0);
        EXPECT_EQ(p->frameTime(), expected.front());

        std::vector<int64_t> shown;
        std::vector<int> numbers;
        // Connected only after the first frame is on screen, so the frame shown at open is not
        // counted. Each later frameShown records the time and the number the picture shows.
        QObject::connect(p.get(), &Playback::frameShown, [&](qint64 t) {
            shown.push_back(t);
            numbers.push_back(frameNumberOf(p->frame()));
        });
        QSignalSpy ended(p.get(), &Playback::ended);
        p->play();
        // Half a frame per step makes every frame due at one of two steps, so none is late and
        // passed over. 200 steps are 100 frames of time, well past the 60 frames, which bounds the
        // loop if the end never comes.
        for (int i = 0; i < 200 && p->state() == Playback::State::Playing; ++i) {
            clock_->advance(kFrame / 2);
            ASSERT_TRUE(p->waitForFrame(kWaitMs));
        }
        EXPECT_EQ(p->state(), Playback::State::Ended);
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(p->position(), p->duration());
        // Every frame after the first, in order, each once.
        ASSERT_EQ(shown.size(), expected.size() - 1);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i], expected[i + 1]) << i;
            EXPECT_EQ(numbers[i], int(i) + 1);
        }
        // The last frame stays.
        EXPECT_EQ(frameNumberOf(p->frame()), 59);
    }
}

TEST_F(PlaybackTest, SeeksLandOnTheFrameAskedFor)
{
    // 0 and 59 are the ends. 9, 10 and 11 sit around the key frame at 10, as key frames come every
    // 10 frames. The rest lie inside groups, where an exact seek has to decode on from the key
    // frame before.
    const int targets[] = {0, 1, 9, 10, 11, 25, 37, 50, 59};
    for (const auto& c : kNumberedClips) {
        SCOPED_TRACE(c.name);
        const std::vector<int64_t> times = readerTimes(clip(c.name));
        ASSERT_EQ(times.size(), 60u);
        auto p = make();
        ASSERT_TRUE(p->open(clip(c.name)));
        for (int k : targets) {
            SCOPED_TRACE(k);
            // Exactly at a frame's time, and just after the frame before it.
            for (int64_t at : {times[size_t(k)], k > 0 ? times[size_t(k - 1)] + 1 : 0}) {
                int shownCount = 0;
                // The connection lives for this one seek only. The count therefore shows that the
                // seek put exactly one picture on screen, not the frames decoded on the way to it.
                auto conn = QObject::connect(p.get(), &Playback::frameShown, [&] { ++shownCount; });
                p->seek(at, SeekMode::Exact);
                ASSERT_TRUE(p->waitForFrame(kWaitMs));
                QObject::disconnect(conn);
                EXPECT_EQ(shownCount, 1);
                EXPECT_EQ(frameNumberOf(p->frame()), k);
                EXPECT_EQ(p->frameTime(), times[size_t(k)]);
                EXPECT_EQ(p->position(), times[size_t(k)]);
                EXPECT_EQ(p->state(), Playback::State::Paused);
            }
            // A key-frame seek lands on a key frame at or before the time; for k = 25 that is
            // frame 20.
            p->seek(times[size_t(k)], SeekMode::KeyFrame);
            ASSERT_TRUE(p->waitForFrame(kWaitMs));
            const int landed = frameNumberOf(p->frame());
            EXPECT_EQ(landed % 10, 0) << landed;
            EXPECT_LE(landed, k);
            if (std::string(c.name) != "numbered.wmv") {
                // The key frame just before (ASF's index may name an
                // earlier one).
                EXPECT_EQ(landed, k - k % 10);
            }
            // Position reports the time of the frame landed on, not the time asked.
            EXPECT_EQ(p->position(), times[size_t(landed)]);
        }
        // Past the last frame: the last frame.
        p->seek(kMaxTicks, SeekMode::Exact);
        ASSERT_TRUE(p->waitForFrame(kWaitMs));
        EXPECT_EQ(frameNumberOf(p->frame()), 59);
    }
}

TEST_F(PlaybackTest, PlayingOnFromAnExactSeekShowsEveryFrameOnce)
{
    // The way to an exact target is decoded apart from the steady playing
    // that follows it; the change at the next key frames must neither lose
    // nor repeat a frame, with B-frames too.
    for (const auto& c : kNumberedClips) {
        // 3 and 13 lie inside groups, and 29 lies just before the key frame at 30, so playing on
        // crosses a key frame at once.
        for (int k : {3, 13, 29}) {
            SCOPED_TRACE(std::string(c.name) + " from frame " + std::to_string(k));
            const std::vector<int64_t> times = readerTimes(clip(c.name));
            ASSERT_EQ(times.size(), 60u);
            auto p = make();
            ASSERT_TRUE(p->open(clip(c.name)));
            p->seek(times[size_t(k)], SeekMode::Exact);
            ASSERT_TRUE(p->waitForFrame(kWaitMs));
            ASSERT_EQ(frameNumberOf(p->frame()), k);
            std::vector<int> numbers;
            QObject::connect(p.get(), &Playback::frameShown, [&] { numbers.push_back(frameNumberOf(p->frame())); });
            p->play();
            for (int i = 0; i < 200 && p->state() == Playback::State::Playing; ++i) {
                clock_->advance(kFrame / 2);
                ASSERT_TRUE(p->waitForFrame(kWaitMs));
            }
            EXPECT_EQ(p->state(), Playback::State::Ended);
            std::vector<int> expected;
            for (int n = k + 1; n < 60; ++n)
                expected.push_back(n);
            // Exactly frames k+1 to 59, in order, with no gap or repeat.
            EXPECT_EQ(numbers, expected);
        }
    }
}

TEST_F(PlaybackTest, PlayingGoesOnFromASeekAndPauseHoldsTheFrame)
{
    auto p = make();
    ASSERT_TRUE(p->open(clip("numbered.avi")));
    p->play();
    // A seek made while playing leaves the state Playing.
    p->seek(20 * kFrame, SeekMode::Exact);
    EXPECT_TRUE(p->playing());
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    EXPECT_EQ(frameNumberOf(p->frame()), 20);
    // The clock waited for the frame: it starts from there.
    clock_->advance(5 * kFrame + kFrame / 2);
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    EXPECT_EQ(frameNumberOf(p->frame()), 25);
    p->pause();
    clock_->advance(10 * kFrame);  // a manual clock stands still while paused
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    // While paused, the picture stays on frame 25 however far the clock moves.
    EXPECT_EQ(frameNumberOf(p->frame()), 25);
    EXPECT_FALSE(p->playing());
    // Late frames are passed over: a jump of the clock shows the frame due.
    p->play();
    // Ten frames of time after frame 25 make frame 35 due; frames 26 to 34 are passed over.
    clock_->advance(10 * kFrame);
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    EXPECT_EQ(frameNumberOf(p->frame()), 35);

    // After the end a seek makes it playable again.
    clock_->advance(60 * kFrame);
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    p->pump();
    EXPECT_EQ(p->state(), Playback::State::Ended);
    // A seek out of Ended leaves the playback Paused, not Playing, on the frame sought.
    p->seek(0, SeekMode::Exact);
    EXPECT_EQ(p->state(), Playback::State::Paused);
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    EXPECT_EQ(frameNumberOf(p->frame()), 0);
}

TEST_F(PlaybackTest, PulledSoundFollowsTheClock)
{
    auto p = make(PlaybackOptions::Sound::Pulled);
    ASSERT_TRUE(p->open(clip("numbered.mp4")));
    // kBytesPerSecond / 10 bytes hold 0.1 s of pulled sound.
    std::vector<uint8_t> buf(size_t(kBytesPerSecond / 10));  // 0.1 s
    // Reads the buffer as little-endian signed 16-bit samples and gives the largest magnitude, so
    // 0 means silence.
    auto loud = [&] {
        int64_t peak = 0;
        for (size_t i = 0; i + 1 < buf.size(); i += 2)
            peak = std::max<int64_t>(peak, std::abs(int16_t(buf[i] | buf[i + 1] << 8)));
        return peak;
    };
    // Paused: silence.
    EXPECT_EQ(p->pullSound(buf.data(), int64_t(buf.size())), int64_t(buf.size()));
    EXPECT_EQ(loud(), 0);
    // 0.2 s into the first, silent half.
    p->seek(2'000'000, SeekMode::Exact);
    p->play();
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    p->pullSound(buf.data(), int64_t(buf.size()));
    EXPECT_LT(loud(), 200);
    // 1.3 s: the tone.
    p->seek(13'000'000, SeekMode::Exact);
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    // The decoder may still be on its way to the tone.
    (void)QTest::qWaitFor(
        [&] {
            p->pullSound(buf.data(), int64_t(buf.size()));
            // The tone is made at half full scale, with peaks near 16384, far above 5000. While
            // the sound is still quiet the seek is repeated. A failed wait for its frame ends the
            // tries early, and the check below then reports it.
            if (loud() > 5000)
                return true;
            p->seek(13'000'000, SeekMode::Exact);
            return !p->waitForFrame(kWaitMs);
        },
        kEventTimeoutMs);
    EXPECT_GT(loud(), 5000);
}

TEST_F(PlaybackTest, SoundOnlyFilePlaysByTheClock)
{
    // A one-second 440 Hz tone with no pictures, written into the shared folder next to the clips.
    const QString path = dir_->filePath("tone.mp3");
    QProcess ff;
    ff.start(testclips::ffmpegProgram(), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "libmp3lame",
                                          path});
    ASSERT_TRUE(ff.waitForFinished(30000));
    // Run once with sound off and once pulled; with no video, the clock moves the position in
    // both.
    for (auto sound : {PlaybackOptions::Sound::Off, PlaybackOptions::Sound::Pulled}) {
        auto p = make(sound);
        ASSERT_TRUE(p->open(path.toStdString()));
        EXPECT_FALSE(p->hasVideo());
        EXPECT_TRUE(p->hasAudio());
        EXPECT_TRUE(p->frame().empty());
        // 9'000'000 ticks is 0.9 s, a little under the tone's length.
        EXPECT_GT(p->duration(), 9'000'000);
        p->play();
        clock_->advance(5'000'000);
        ASSERT_TRUE(p->waitForFrame(kWaitMs));
        // With no frame time to land on, the position equals the clock exactly: 5'000'000 ticks,
        // 0.5 s.
        EXPECT_EQ(p->position(), 5'000'000);
        std::vector<uint8_t> buf(4096);
        p->pullSound(buf.data(), 4096);
        // Two more seconds run past the end. The loop keeps pulling sound and stops when Ended is
        // reached or a wait for a frame fails.
        clock_->advance(20'000'000);
        bool frames = true;
        (void)QTest::qWaitFor(
            [&] {
                p->pullSound(buf.data(), 4096);
                frames = p->waitForFrame(kWaitMs);
                return !frames || p->state() == Playback::State::Ended;
            },
            kEventTimeoutMs);
        ASSERT_TRUE(frames);
        EXPECT_EQ(p->state(), Playback::State::Ended);
        EXPECT_EQ(p->position(), p->duration());
    }
}

// Files that are no media, a pipe (never waited on: the open returns), a
// folder and a missing file are refused and leave the player usable.  How long
// each refusal takes is measured by bench/bench_refusals.
TEST_F(PlaybackTest, FilesThatCannotBePlayedAreRefusedQuickly)
{
    // The bad files are tried in turn on one playback. After each refusal it must be Closed, empty
    // and at 0, and must take play and seek without a frame coming. At the end it must still open
    // a good clip.
    QDir dir(dir_->path());
    ASSERT_TRUE(dir.mkpath("bad"));
    const QString base = dir.filePath("bad/");
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(base + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QFile good(dir_->filePath("numbered.mp4"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray mp4 = good.readAll();
    write("text.avi", "this is no movie at all\n");
    write("empty.wmv", {});
    // The first 2000 bytes of a real MP4: a cut-off file.
    write("cut.mp4", mp4.left(2000));
    QByteArray noise(100000, '\0');
    // Bytes from a fixed formula of the index, the same on every run.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 3) * 104729) & 0xFF);
    write("noise.mpg", noise);
    // The pipe is never opened for writing, so an open that waited for a writer would hang here.
    ASSERT_EQ(::mkfifo((base + "fifo.avi").toLocal8Bit().constData(), 0600), 0);
    // A folder whose name looks like a clip.
    ASSERT_TRUE(dir.mkpath("bad/folder.avi"));

    auto p = make();
    // gone.avi is never created.
    for (const char* name : {"text.avi", "empty.wmv", "cut.mp4", "noise.mpg", "fifo.avi", "folder.avi", "gone.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(p->open((base + name).toStdString(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(p->state(), Playback::State::Closed);
        EXPECT_TRUE(p->frame().empty());
        EXPECT_EQ(p->position(), 0);
        // Still usable.
        p->play();
        p->seek(1000, SeekMode::Exact);
        // A 10 ms wait that brings no frame shows that play and seek on a closed playback yield no
        // picture.
        EXPECT_FALSE(p->waitForFrame(10));
    }
    ASSERT_TRUE(p->open(clip("numbered.mp4")));
    ASSERT_TRUE(p->waitForFrame(kWaitMs));
    EXPECT_EQ(frameNumberOf(p->frame()), 0);
}

TEST_F(PlaybackTest, DamagedMiddlePlaysToTheEnd)
{
    QFile good(dir_->filePath("numbered.avi"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    // The middle third of the AVI is overwritten with a byte pattern, leaving its first and last
    // thirds as they were.
    for (int i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
        bytes[i] = char(i * 31);
    const QString path = dir_->filePath("damaged.avi");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    auto p = make();
    ASSERT_TRUE(p->open(path.toStdString()));
    p->play();
    // One whole frame per step; 400 steps bound the loop well past the 60 frames.
    for (int i = 0; i < 400 && p->state() == Playback::State::Playing; ++i) {
        clock_->advance(kFrame);
        ASSERT_TRUE(p->waitForFrame(kWaitMs));
    }
    EXPECT_EQ(p->state(), Playback::State::Ended);
    // A seek into the damaged part must still bring a frame.
    p->seek(p->duration() / 2, SeekMode::Exact);
    EXPECT_TRUE(p->waitForFrame(kWaitMs));
}

TEST_F(PlaybackTest, ClosingWhileTheDecoderRunsAndReopening)
{
    auto p = make();
    for (int i = 0; i < 5; ++i) {
        // i % 4 runs through all four clips and opens the first twice. Each clip is closed right
        // after play, a seek and a clock step, while the decoder may still be working.
        ASSERT_TRUE(p->open(clip(kNumberedClips[i % 4].name)));
        p->play();
        p->seek(int64_t(i) * 3 * kFrame, SeekMode::Exact);
        clock_->advance(kFrame);
        p->close();
        EXPECT_EQ(p->state(), Playback::State::Closed);
        EXPECT_TRUE(p->path().empty());
    }
    // A playback destroyed while playing stops its thread.
    ASSERT_TRUE(p->open(clip("numbered.wmv")));
    p->play();
    // Destroys the playback while it plays; the test ends only if that returns.
    p.reset();
}

}  // namespace
}  // namespace zib::av
