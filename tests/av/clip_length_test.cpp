// The length of clips as users bring them, in the reader and in the
// playback alike: cuts of recordings and streams whose first timestamp lies
// far from 0 (the container counts its length from 0), Matroska files
// written through a pipe (no length stated anywhere), and a raw stream that
// nothing measures, whose length grows as it is played.
#include "av/playback.h"
#include "av/zibav.h"

#include "tests/av/av_test_support.h"
#include "tests/av/late_clips.h"
#include "tests/common/event_wait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zib::avtest {
namespace {

using testclips::kLateClips;
using testclips::LateClip;

using av::kTicksPerSecond;
constexpr int64_t kTenSeconds = 10 * kTicksPerSecond;
constexpr int64_t kMs = av::kTicksPerMs;

class ClipLength : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir();
        ok_ = dir_->isValid() && !testclips::ffmpegProgram().isEmpty();
        for (const LateClip& c : kLateClips)
            ok_ = ok_ && testclips::makeLateClip(dir_->filePath(c.name), c);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!ok_)
            GTEST_SKIP() << "ffmpeg missing or the clips could not be made";
    }
    static std::string path(const char* name) { return dir_->filePath(name).toStdString(); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool ok_ = false;
};

TEST_F(ClipLength, FromTheFirstPictureToTheEndOfTheLast)
{
    for (const LateClip& c : kLateClips) {
        SCOPED_TRACE(c.name);
        // What ffprobe finds: the clip starts late (or states no length).
        const std::string start = probe(path(c.name), "v:0", "stream=start_time");
        if (c.late) {
            EXPECT_GT(std::stod(start), 999.0);
        }
        if (c.piped) {
            EXPECT_EQ(probe(path(c.name), "", "format=duration"), "N/A");
        }

        auto r = av::ffmpegLibrary().openReader(path(c.name));
        ASSERT_TRUE(r);
        // To where its pictures end, or its sound when that goes on a little
        // (less than a frame) after them.
        EXPECT_GE(r->duration(), kTenSeconds);
        EXPECT_LT(r->duration(), kTenSeconds + kTicksPerSecond / 30);
        const Decoded d = decode(*r, 0, r->duration(), true, false);
        EXPECT_EQ(d.status, av::Status::Ok);
        ASSERT_EQ(d.frameTimes.size(), 300u);
        EXPECT_EQ(d.frameTimes.front(), 0);

        // The playback measures it the same way and plays it to that end.
        auto clock = std::make_shared<av::ManualClock>();
        av::PlaybackOptions o;
        o.sound = av::PlaybackOptions::Sound::Off;
        o.clock = clock;
        auto p = av::createPlayback(o);
        ASSERT_TRUE(p->open(path(c.name)));
        EXPECT_EQ(p->duration(), r->duration());
        ASSERT_TRUE(p->waitForFrame(test::kEventTimeoutMs));
        EXPECT_EQ(p->frameTime(), 0);
        // The 151st picture is 5 s in.
        p->seek(5 * kTicksPerSecond, av::SeekMode::Exact);
        ASSERT_TRUE(p->waitForFrame(test::kEventTimeoutMs));
        EXPECT_NEAR(double(p->frameTime()), double(d.frameTimes[150]), double(kMs));
        EXPECT_NEAR(double(p->frameTime()), double(5 * kTicksPerSecond), double(kMs));
        p->play();
        clock->advance(6 * kTicksPerSecond);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !p->waitForFrame(test::kEventTimeoutMs) || p->state() == av::Playback::State::Ended; },
            test::kEventTimeoutMs));
        EXPECT_EQ(p->state(), av::Playback::State::Ended);
        EXPECT_EQ(p->position(), p->duration());
        EXPECT_EQ(p->frameTime(), d.frameTimes.back());

        // The thumbnail is taken from the middle, not from past the end.
        Bitmap32 middle, atFive, last;
        ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(path(c.name), -1, middle));
        ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(path(c.name), 5 * kTicksPerSecond, atFive));
        ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(path(c.name), 20 * kTicksPerSecond, last));
        EXPECT_TRUE(middle == atFive);
        EXPECT_FALSE(middle == last);
    }
}

// A recording cut short (a crash in the middle of writing) is as long as
// what is left of it.
TEST_F(ClipLength, ARecordingCutShortIsAsLongAsWhatRemains)
{
    QFile whole(dir_->filePath("piped.mkv"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir_->filePath("cut_short.mkv");
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    ASSERT_EQ(part.write(bytes.left(bytes.size() * 6 / 10)), bytes.size() * 6 / 10);
    part.close();

    auto r = av::ffmpegLibrary().openReader(cut.toStdString());
    ASSERT_TRUE(r);
    const Decoded d = decode(*r, 0, av::kMaxTicks, true, false);
    ASSERT_GT(d.frameTimes.size(), 100u);
    ASSERT_LT(d.frameTimes.size(), 300u);
    // To the end of its last whole picture, or of its sound a little after.
    EXPECT_GE(r->duration(), d.frameTimes.back() + kTicksPerSecond / 30 - kMs);
    EXPECT_LT(r->duration(), d.frameTimes.back() + 2 * kTicksPerSecond / 30);

    auto clock = std::make_shared<av::ManualClock>();
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    o.clock = clock;
    auto p = av::createPlayback(o);
    ASSERT_TRUE(p->open(cut.toStdString()));
    EXPECT_EQ(p->duration(), r->duration());
    p->play();
    clock->advance(kTenSeconds);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !p->waitForFrame(test::kEventTimeoutMs) || p->state() == av::Playback::State::Ended; },
        test::kEventTimeoutMs));
    EXPECT_EQ(p->state(), av::Playback::State::Ended);
    EXPECT_EQ(p->frameTime(), d.frameTimes.back());
}

// A raw stream that nothing measures: the playback finds its length by
// playing it.
TEST_F(ClipLength, AnUnmeasuredStreamGrowsAsItIsPlayed)
{
    const QString raw = dir_->filePath("noise.h264");
    ASSERT_TRUE(testclips::makeUnmeasuredClip(raw));
    ASSERT_GT(QFileInfo(raw).size(), 17 * 1024 * 1024);
    auto clock = std::make_shared<av::ManualClock>();
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    o.clock = clock;
    auto p = av::createPlayback(o);
    ASSERT_TRUE(p->open(raw.toStdString()));
    ASSERT_TRUE(p->waitForFrame(test::kEventTimeoutMs));
    // Known at first: what was read ahead, far short of the whole.
    EXPECT_GT(p->duration(), 0);
    EXPECT_LT(p->duration(), 2 * kTicksPerSecond);
    p->play();
    int64_t before = p->duration();
    for (int i = 0; i < 200 && p->state() == av::Playback::State::Playing; ++i) {
        clock->advance(kTicksPerSecond / 10);
        ASSERT_TRUE(p->waitForFrame(test::kEventTimeoutMs));
        EXPECT_GE(p->duration(), before);
        EXPECT_GE(p->duration(), p->position());
        before = p->duration();
    }
    // Played to its last picture; the length is where that one ends.
    EXPECT_EQ(p->state(), av::Playback::State::Ended);
    auto r = av::ffmpegLibrary().openReader(raw.toStdString());
    ASSERT_TRUE(r);
    const Decoded d = decode(*r, 0, av::kMaxTicks, true, false);
    ASSERT_EQ(d.frameTimes.size(), 135u);
    EXPECT_EQ(p->frameTime(), d.frameTimes.back());
    EXPECT_EQ(p->position(), p->duration());
    EXPECT_NEAR(double(p->duration()), double(d.frameTimes.back() + kTicksPerSecond / 30), double(kMs));
}

}  // namespace
}  // namespace zib::avtest
