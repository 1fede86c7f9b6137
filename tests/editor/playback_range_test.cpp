// A range marked in the playback is the range production cuts: start and
// end marked where exact seeks show frames a and b give a movie of the range's
// length, from frame a to the frame before b (a frame at exactly a cut's end
// belongs after it).
#include "av/playback.h"
#include "engine/cut_info.h"
#include "engine/writer/production.h"

#include "tests/av/numbered_clips.h"
#include "tests/common/event_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zib {
namespace {

using testclips::frameNumberOf;

TEST(PlaybackRange, MarkedFramesAreTheMoviesFirstAndLast)
{
    QTemporaryDir dir;
    if (testclips::ffmpegProgram().isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        int a, b;
    };
    const Case ranges[] = {{0, 9}, {7, 23}, {10, 41}, {25, 37}, {33, 59}};
    for (const auto& clip : testclips::kNumberedClips) {
        SCOPED_TRACE(clip.name);
        const QString path = dir.filePath(clip.name);
        ASSERT_TRUE(testclips::makeNumberedClip(path, clip.codec));
        av::PlaybackOptions o;
        o.sound = av::PlaybackOptions::Sound::Off;
        o.clock = std::make_shared<av::ManualClock>();
        auto player = av::createPlayback(o);
        ASSERT_TRUE(player->open(path.toStdString()));
        // Frame k's time, as the player finds it by stepping a frame at a
        // time from the start.
        std::vector<int64_t> times;
        QObject::connect(player.get(), &av::Playback::frameShown, [&](qint64 t) { times.push_back(t); });
        times.push_back(player->frameTime());
        player->play();
        for (int i = 0; i < 200 && player->playing(); ++i) {
            o.clock->set(o.clock->now() + 166'666);
            ASSERT_TRUE(player->waitForFrame(test::kEventTimeoutMs));
        }
        ASSERT_EQ(times.size(), 60u);

        for (const Case& c : ranges) {
            SCOPED_TRACE(c.a);
            // The user marks the range where the player shows frames a and b.
            player->seek(times[size_t(c.a)], av::SeekMode::Exact);
            ASSERT_TRUE(player->waitForFrame(test::kEventTimeoutMs));
            ASSERT_EQ(frameNumberOf(player->frame()), c.a);
            const int64_t start = player->position();
            player->seek(times[size_t(c.b)], av::SeekMode::Exact);
            ASSERT_TRUE(player->waitForFrame(test::kEventTimeoutMs));
            ASSERT_EQ(frameNumberOf(player->frame()), c.b);
            const int64_t end = player->position();

            auto cut = std::make_unique<CutInfo>();
            cut->kind = CutKind::Video;
            cut->sourceFile = path.toStdString();
            cut->start = start;
            cut->end = end;
            cut->transitionEffect = 0;
            cut->checked = true;
            ProductionSettings s;
            s.outputPath = dir.filePath("movie.avi").toStdString();
            s.format = 2;
            s.width = 96;
            s.height = 64;
            s.bitRate = 2000;
            s.tempDir = dir.path().toStdString();
            Production production;
            const ProductionResult r = production.run({cut.get()}, s);
            ASSERT_TRUE(r.ok()) << r.message;

            std::vector<int> numbers;
            auto reader = av::ffmpegLibrary().openReader(r.path);
            ASSERT_TRUE(reader);
            reader->copy(0, av::kMaxTicks,
                         [&](int64_t, const Bitmap32& f) {
                             numbers.push_back(frameNumberOf(f));
                             return 0;
                         },
                         nullptr);
            ASSERT_FALSE(numbers.empty());
            EXPECT_EQ(numbers.front(), c.a);
            EXPECT_EQ(numbers.back(), c.b - 1);
            EXPECT_EQ(int(numbers.size()), c.b - c.a);
        }
    }
}

}  // namespace
}  // namespace zib
