// The production run: against the recording fake (status texts, cancel,
// failures, cut kinds) and end to end through FFmpeg into each output
// format, checked by decoding the movie again.
#include "engine/writer/production.h"

#include "av/zibav_fake.h"
#include "av/sound_mix.h"
#include "engine/cut_info.h"
#include "engine/ending_roll.h"
#include "engine/logo.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_text.h"
#include "tests/common/movie_probe.h"
#include "tests/engine/balloon_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace zib {
namespace {

using Outcome = ProductionResult::Outcome;

std::unique_ptr<CutInfo> videoCut(const std::string& file, int64_t start, int64_t end)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = CutKind::Video;
    c->sourceFile = file;
    c->start = start;
    c->end = end;
    c->transitionEffect = 0;
    c->checked = true;
    return c;
}

std::unique_ptr<CutInfo> pictureCut(const Bitmap32& picture, int64_t length)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = CutKind::Picture;
    c->picture = picture;
    c->start = 0;
    c->end = length;
    c->transitionEffect = 0;
    c->checked = true;
    return c;
}

std::vector<CutInfo*> raw(const std::vector<std::unique_ptr<CutInfo>>& cuts)
{
    std::vector<CutInfo*> r;
    for (const auto& c : cuts)
        r.push_back(c.get());
    return r;
}

// ---- against the fake ---------------------------------------------------------

struct FakeRun {
    FakeRun()
    {
        settings.outputPath = dir.filePath("movie.wmv").toStdString();
        settings.format = 0;
        settings.width = 64;
        settings.height = 48;
        settings.bitRate = 1000;
        settings.tempDir = musicDir.path().toStdString();
        lib.clips["a"] = av::FakeClip::regular(10'000'000);
        lib.clips["b"] = av::FakeClip::regular(10'000'000);
        lib.clips["c"] = av::FakeClip::regular(10'000'000);
    }
    // Files that are left in the output folder and the music folder.
    QStringList leftovers() const
    {
        QStringList l = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        l += QDir(musicDir.path()).entryList(QDir::Files | QDir::Hidden);
        return l;
    }
    QTemporaryDir dir, musicDir;
    av::FakeLibrary lib;
    ProductionSettings settings;
};

TEST(ProductionFake, StatusTextsAndMusicNumbers)
{
    FakeRun run;
    // Music: the first file does not exist, the second does.
    const std::string music = run.dir.filePath("music.mp3").toStdString();
    QFile f(QString::fromStdString(music));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    run.lib.clips[music] = av::FakeClip::regular(5'000'000, 0, 0, false, true);
    run.settings.musicFiles = {run.dir.filePath("gone.mp3").toStdString(), music};

    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(videoCut("a", 0, 1'000'000));
    cuts.push_back(videoCut("b", 0, 1'000'000));
    cuts.push_back(videoCut("c", 0, 1'000'000));
    Production p(run.lib);
    std::vector<std::string> texts;
    p.onStatus = [&](const std::string& t) { texts.push_back(t); };
    const ProductionResult r = p.run(raw(cuts), run.settings);
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
    EXPECT_EQ(r.path, run.settings.outputPath);
    const std::vector<std::string> expected = {
        "배경음악 ( 2 ) 을 준비 중 입니다...",
        "동영상을 WMV로 제작 중 입니다...",
        "동영상을 WMV로 제작 중 입니다...  ( 1 / 3 )",
        "동영상을 WMV로 제작 중 입니다...  ( 2 / 3 )",
        "동영상을 WMV로 제작 중 입니다...  ( 3 / 3 )",
        "동영상 제작을 완료 중 입니다...",
        "동영상 제작을 완료하였습니다...",
    };
    EXPECT_EQ(texts, expected);
    // The music was decoded for the movie's length; its file is gone.
    const auto copies = run.lib.eventsOf(av::FakeEvent::Kind::Copy);
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies[0]->path, music);
    EXPECT_EQ(copies[0]->time2, 3'000'000);
    EXPECT_TRUE(QDir(run.musicDir.path()).isEmpty());
    // The movie is in place, the temporary name is not.
    EXPECT_EQ(QDir(run.dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"movie.wmv", "music.mp3"}));
}

TEST(ProductionFake, FormatNames)
{
    const std::pair<int, const char*> rows[] = {{0, "WMV"}, {1, "FLV"}, {2, "AVI"}, {3, "MPG"}, {4, "MP4"}, {5, ""}, {-1, ""}};
    for (const auto& [format, name] : rows)
        EXPECT_EQ(Production::FormatName(format), name) << format;
}

TEST(ProductionFake, CancelLeavesNoFile)
{
    struct Row {
        const char* name;
        int cancelAtFrame;  // frames written before cancel(); -1: cancel before run
    };
    const Row rows[] = {{"during the first video cut", 5}, {"during the picture cut", 40}, {"before the run", -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRun run;
        const std::string music = run.dir.filePath("music.mp3").toStdString();
        QFile f(QString::fromStdString(music));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        run.lib.clips[music] = av::FakeClip::regular(5'000'000, 0, 0, false, true);
        run.settings.musicFiles = {music};
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut("a", 0, 10'000'000));                          // 31 frames
        cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFFFF0000), 30'000'000));  // 91 frames
        cuts.push_back(videoCut("b", 0, 10'000'000));
        Production p(run.lib);
        int frames = 0;
        p.onFrameWritten = [&](WriteManager&) {
            if (++frames == row.cancelAtFrame)
                p.cancel();
        };
        if (row.cancelAtFrame < 0)
            p.cancel();
        const ProductionResult r = p.run(raw(cuts), run.settings);
        EXPECT_EQ(r.outcome, Outcome::Cancelled);
        EXPECT_TRUE(r.path.empty());
        EXPECT_EQ(run.leftovers(), QStringList{"music.mp3"});  // only the input
        if (row.cancelAtFrame > 0) {
            EXPECT_LE(frames, row.cancelAtFrame + 1);  // stops at the next sample or frame
        }
        EXPECT_EQ(run.lib.count(av::FakeEvent::Kind::EndWrite), 0);
    }
}

TEST(ProductionFake, CancelFromAnotherThread)
{
    FakeRun run;
    run.lib.clips["long"] = av::FakeClip::regular(600'000'000, 16, 16);  // 10 minutes
    run.settings.width = 16;
    run.settings.height = 16;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(videoCut("long", 0, 600'000'000));
    Production p(run.lib);
    std::atomic<int> frames{0};
    std::atomic<bool> cancelled{false};
    p.onFrameWritten = [&](WriteManager&) {
        // The tenth frame waits for the cancel, so that however the threads
        // are scheduled the run cannot reach its end first.
        if (frames.fetch_add(1) + 1 == 10)
            while (!cancelled.load())
                std::this_thread::yield();
    };
    ProductionResult r;
    std::thread worker([&] { r = p.run(raw(cuts), run.settings); });
    while (frames.load() < 10)
        std::this_thread::yield();
    p.cancel();
    cancelled = true;
    worker.join();
    EXPECT_EQ(r.outcome, Outcome::Cancelled);
    EXPECT_LT(frames.load(), 18'000);
    EXPECT_TRUE(run.leftovers().isEmpty());
}

TEST(ProductionFake, EncoderFailuresEndTheRunAndKeepTheOldFile)
{
    struct Row {
        const char* name;
        bool failCreate;
        av::FakeEvent::Kind failOn;
        int failAfter;
    };
    const Row rows[] = {
        {"cannot create the encoder", true, av::FakeEvent::Kind::OpenReader, 0},
        {"cannot begin", false, av::FakeEvent::Kind::BeginWrite, 0},
        {"disk full while writing frames", false, av::FakeEvent::Kind::WriteVideo, 12},
        {"disk full while writing sound", false, av::FakeEvent::Kind::WriteAudio, 12},
        {"cannot finish", false, av::FakeEvent::Kind::EndWrite, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRun run;
        run.lib.failCreate = row.failCreate;
        run.lib.failOn = row.failOn;
        run.lib.failAfter = row.failAfter;
        // A movie of the same name exists already.
        QFile old(QString::fromStdString(run.settings.outputPath));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old movie");
        old.close();
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut("a", 0, 2'100'000));  // 7 frames each
        cuts.push_back(videoCut("b", 0, 2'100'000));
        Production p(run.lib);
        int frames = 0;
        p.onFrameWritten = [&](WriteManager&) { ++frames; };
        const ProductionResult r = p.run(raw(cuts), run.settings);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_FALSE(r.message.empty());
        // The message names the user's file, not the name it was written under.
        EXPECT_EQ(r.message.find("/proc/"), std::string::npos) << r.message;
        EXPECT_EQ(run.leftovers(), QStringList{"movie.wmv"});
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old movie"));
        old.close();
        if (row.failOn == av::FakeEvent::Kind::WriteVideo) {
            EXPECT_LE(frames, 14);  // the decode stopped soon after the failure
        }
    }
}

TEST(ProductionFake, OutputFolderMissing)
{
    FakeRun run;
    run.settings.outputPath = run.dir.filePath("no/such/folder/movie.wmv").toStdString();
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(videoCut("a", 0, 1'000'000));
    Production p(run.lib);
    const ProductionResult r = p.run(raw(cuts), run.settings);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_FALSE(r.message.empty());
}

// Cuts that cannot be used do not stop the movie: a cut whose file is gone,
// that has no picture or that yields none is left out and takes no time; a
// cut that breaks off in the middle keeps what was decoded.  The run
// completes, and the result names each of them by file.
TEST(ProductionFake, UnusableCutsAreLeftOutOrCutShortAndNamed)
{
    struct Case {
        const char* name;
        const char* file;
        bool leftOut;    // otherwise cut short
        int keptFrames;  // of the broken cut
    } cases[] = {
        {"missing file", "deleted", true, 0},
        {"sound only", "sound-only", true, 0},
        {"breaks off at once", "broken-at-once", true, 0},
        {"nothing in the range", "short", true, 0},
        {"breaks off in the middle", "broken-midway", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        run.lib.clips["sound-only"] = av::FakeClip::regular(10'000'000, 0, 0, false, true);
        run.lib.clips["broken-at-once"] = av::FakeClip::regular(10'000'000);
        run.lib.clips["broken-at-once"].failAfterSamples = 0;
        run.lib.clips["short"] = av::FakeClip::regular(1'000'000);
        run.lib.clips["broken-midway"] = av::FakeClip::regular(10'000'000);
        run.lib.clips["broken-midway"].failAfterSamples = 20;  // sound and pictures alternate
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut("a", 0, 10'000'000));
        cuts.push_back(videoCut(c.file, c.file == std::string("short") ? 5'000'000 : 0, 10'000'000));
        cuts.push_back(videoCut("b", 0, 10'000'000));
        Production p(run.lib);
        std::vector<int64_t> times;
        p.onWritePosition = [&](WriteManager&, Bitmap32&, int64_t t) { times.push_back(t); };
        const ProductionResult r = p.run(raw(cuts), run.settings);
        ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(run.settings.outputPath)));
        EXPECT_FALSE(r.complete());
        const auto& named = c.leftOut ? r.leftOut : r.cutShort;
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].file, c.file);
        EXPECT_FALSE(named[0].reason.empty());
        EXPECT_TRUE((c.leftOut ? r.cutShort : r.leftOut).empty());
        // a's 30 frames, what the broken cut kept, then b's 30 frames right
        // after: nothing of a left-out cut takes time in the movie.
        ASSERT_EQ(int(times.size()), 60 + c.keptFrames);
        for (int k = 0; k < 30 + c.keptFrames; ++k)
            EXPECT_EQ(times[size_t(k)], av::ticksOfFrameNumber(k)) << k;
        const int64_t bStart = (av::ticksOfFrameNumber(30 + c.keptFrames - 1) + 333'333 + 1) / 2 * 2;
        EXPECT_EQ(times[size_t(30 + c.keptFrames)], bStart);
    }
}

// A balloon whose picture cannot be found (a missing or damaged content
// file) cannot be drawn: the run completes and the result names it with
// its cut and its place there.  Balloons of a cut left out are not named.
TEST(ProductionFake, BalloonsWithoutTheirPictureAreNamed)
{
    balloontest::BalloonFolder content;
    const std::string good = content.balloon("BALLOON_01.ztxt");
    const std::string damaged = content.write("BALLOON_02.ztxt", {'Z', 'T', 'X', 'T', 0, 1});
    FakeRun run;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    auto addBalloon = [](CutInfo& cut, const std::string& path) {
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = path;
        b->start = cut.start;
        b->duration = cut.end - cut.start;
        b->rect = {0, 0, 40, 30};
        b->SetText("말풍선");
        cut.objects.AddBalloon(std::move(b));
    };
    cuts.push_back(videoCut("a", 0, 10'000'000));
    addBalloon(*cuts.back(), good);
    addBalloon(*cuts.back(), "/home/other/.cache/lbvideo/tmp/Kinemark/BALLOON_03.ztxt");
    cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF000000), 10'000'000));
    cuts.push_back(videoCut("deleted", 0, 10'000'000));
    addBalloon(*cuts.back(), "/gone/BALLOON_04.ztxt");
    cuts.push_back(videoCut("b", 0, 10'000'000));
    addBalloon(*cuts.back(), damaged);
    addBalloon(*cuts.back(), good);
    addBalloon(*cuts.back(), "");
    Production p(run.lib);
    const ProductionResult r = p.run(raw(cuts), run.settings);
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
    EXPECT_FALSE(r.complete());
    struct Want {
        std::string path;
        int cut, balloon;
    };
    const std::vector<Want> want = {{"/home/other/.cache/lbvideo/tmp/Kinemark/BALLOON_03.ztxt", 1, 2},
                                    {damaged, 4, 1},
                                    {"", 4, 3}};
    ASSERT_EQ(r.balloonsLeftOut.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.balloonsLeftOut[i].contentPath, want[i].path) << i;
        EXPECT_EQ(r.balloonsLeftOut[i].cut, want[i].cut) << i;
        EXPECT_EQ(r.balloonsLeftOut[i].balloon, want[i].balloon) << i;
    }
    ASSERT_EQ(r.leftOut.size(), 1u);
    EXPECT_EQ(r.leftOut[0].file, "deleted");
}

// A movie in which not one picture could be written is a failure, not an
// empty file in place of the user's movie.
TEST(ProductionFake, MovieWithoutAnyPictureFails)
{
    FakeRun run;
    run.lib.clips["sound-only"] = av::FakeClip::regular(10'000'000, 0, 0, false, true);
    QFile old(QString::fromStdString(run.settings.outputPath));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old movie");
    old.close();
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(videoCut("deleted", 0, 10'000'000));
    cuts.push_back(videoCut("sound-only", 0, 10'000'000));
    Production p(run.lib);
    const ProductionResult r = p.run(raw(cuts), run.settings);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(r.noPicture);
    EXPECT_EQ(r.leftOut.size(), 2u);
    EXPECT_EQ(run.lib.count(av::FakeEvent::Kind::EndWrite), 0);
    EXPECT_EQ(run.leftovers(), QStringList{"movie.wmv"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old movie"));
}

// Music files that cannot be opened or decoded are passed over whole and
// named; the music that remains is the good file's from its start.
TEST(ProductionFake, UnusableMusicIsPassedOverAndNamed)
{
    FakeRun run;
    auto touch = [&](const char* name) {
        const std::string path = run.dir.filePath(name).toStdString();
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    };
    const std::string notMedia = touch("notes.mp3"), broken = touch("broken.mp3"), pictures = touch("video.avi"),
                      good = touch("good.mp3");
    // The broken file's sound is a constant, so that any of it left in the
    // music would show.
    av::FakeClip brokenClip = av::FakeClip::regular(5'000'000, 0, 0, false, true);
    for (av::FakeSample& smp : brokenClip.samples)
        std::fill(smp.pcm.begin(), smp.pcm.end(), uint8_t(0x11));
    brokenClip.failAfterSamples = 5;
    run.lib.clips[broken] = brokenClip;
    run.lib.clips[pictures] = av::FakeClip::regular(5'000'000, 64, 48, true, false);
    run.lib.clips[good] = av::FakeClip::regular(5'000'000, 0, 0, false, true);
    const std::string gone = run.dir.filePath("gone.mp3").toStdString();
    run.settings.musicFiles = {gone, notMedia, broken, pictures, good};
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF0000FF), 10'000'000));
    Production p(run.lib);
    const ProductionResult r = p.run(raw(cuts), run.settings);
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
    std::vector<std::string> files;
    for (const auto& m : r.musicLeftOut)
        files.push_back(m.file);
    EXPECT_EQ(files, (std::vector<std::string>{gone, notMedia, broken, pictures}));
    // The picture cut's sound is silence: what is heard is the good music at
    // 0.75, from its first sample.
    const std::vector<uint8_t> sound = run.lib.writtenSound();
    ASSERT_GE(sound.size(), 40u);
    for (size_t i = 0; i < 10; ++i) {
        const int16_t v = int16_t(uint16_t(sound[i * 4]) | uint16_t(sound[i * 4 + 1]) << 8);
        EXPECT_EQ(v, MusicMix::mixSample(0, av::FakeClip::soundSample(int64_t(i), 0), 1.0f, 1.0f)) << i;
    }
}

// A D-second picture, cover or ending cut lasts exactly D: frames at 0 to
// D - 1/30 s are in the movie, and the next cut starts at D.
TEST(ProductionFake, StillCutsLastExactlyTheirLength)
{
    for (CutKind kind : {CutKind::Picture, CutKind::Cover, CutKind::Ending}) {
        SCOPED_TRACE(int(kind));
        FakeRun run;
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF0000FF), 30'000'000));
        cuts[0]->kind = kind;
        cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF00FF00), 10'000'000));
        Production p(run.lib);
        std::vector<int64_t> times;
        std::vector<int64_t> progress;
        p.onProgress = [&](int64_t t, int64_t total) {
            EXPECT_EQ(total, 40'000'000);
            progress.push_back(t);
        };
        p.onWritePosition = [&](WriteManager&, Bitmap32&, int64_t t) { times.push_back(t); };
        ASSERT_TRUE(p.run(raw(cuts), run.settings).ok());
        ASSERT_EQ(times.size(), 90u + 30u);
        for (int k = 0; k < 120; ++k)
            EXPECT_EQ(times[size_t(k)], av::ticksOfFrameNumber(k)) << k;
        EXPECT_EQ(times[90], 30'000'000);
        EXPECT_EQ(progress, times);
        // Silence only (no music), exactly as long as the pictures: 4 s.
        const std::vector<uint8_t> sound = run.lib.writtenSound();
        EXPECT_NEAR(double(sound.size()), 4 * 176'400.0, 8.0);
        for (uint8_t b : sound)
            ASSERT_EQ(b, 0);
    }
}

// A cut is as long as its range, whether its clip has sound or not: the last
// frame of a clip is kept, a frame at exactly the cut's end is let go, and
// the sound ends where the pictures do.
TEST(ProductionFake, CutsLastTheirRangeWithOrWithoutSound)
{
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "clip with sound" : "clip without sound");
        FakeRun run;
        run.lib.clips["clip"] = av::FakeClip::regular(20'000'000, 64, 48, true, sound);
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut("clip", 0, 5'000'000));   // frames 0 .. 5,000,000 decoded
        cuts.push_back(videoCut("clip", 0, 20'000'000));  // frames 0 .. 19,666,666
        cuts.push_back(videoCut("clip", 10'000'000, 15'000'000));
        Production p(run.lib);
        std::vector<int64_t> times;
        p.onWritePosition = [&](WriteManager&, Bitmap32&, int64_t t) { times.push_back(t); };
        ASSERT_TRUE(p.run(raw(cuts), run.settings).ok());
        ASSERT_EQ(times.size(), 15u + 60u + 15u);
        EXPECT_EQ(times[14], 4'666'666);
        EXPECT_EQ(times[15], 5'000'000);
        EXPECT_EQ(times[74], 5'000'000 + 19'666'666);
        EXPECT_EQ(times[75], 25'000'000);
        EXPECT_EQ(times.back(), 25'000'000 + 4'666'666);
        // The sound is as long as the pictures: 0.5 + 2 + 0.5 s.
        EXPECT_NEAR(double(run.lib.writtenSound().size()), 3 * 176'400.0, 12.0);
    }
}

TEST(ProductionFake, BorderAndLogoBeforeTheTransition)
{
    FakeRun run;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF0000FF), 20'000'000));
    cuts[0]->transitionEffect = 1;
    cuts[0]->transitionSeconds = 1;
    Bitmap32 border(8, 8, 0);  // transparent but for a green top row
    border.fillRect(QRect(0, 0, 8, 1), 0xFF00FF00);
    border.setDrawMode(DrawMode::Blend);
    run.settings.border = &border;
    Production p(run.lib);
    std::vector<Color32> seen;
    p.onFrameRendered = [&](WriteManager&, Bitmap32& f) { seen.push_back(f.pixel(0, 0)); };
    ASSERT_TRUE(p.run(raw(cuts), run.settings).ok());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], 0xFF00FF00u);  // border drawn before the handler, over the picture
    const auto v = run.lib.eventsOf(av::FakeEvent::Kind::WriteVideo);
    ASSERT_EQ(v.size(), 60u);
    EXPECT_EQ(v[0]->frame.pixel(0, 0), 0u);              // progress 0: the cleared frame
    EXPECT_EQ(v[30]->frame.pixel(0, 0), 0xFF00FF00u);    // after the transition
    EXPECT_EQ(v[30]->frame.pixel(0, 47), 0xFF0000FFu);   // the picture through the border
}

TEST(ProductionFake, EndingCutRollsOverItsPicture)
{
    FakeRun run;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    auto ending = std::make_unique<CutInfo>();
    ending->kind = CutKind::Ending;
    ending->picture = Bitmap32(64, 48, 0xFF000000);
    ending->start = 0;
    ending->end = 20'000'000;
    auto entry = std::make_unique<EndingObj>();
    entry->title = "Cast";
    entry->content = "Everyone";
    entry->titleFont.color = 0x00FFFFFF;
    entry->contentFont.color = 0x00FFFFFF;
    ending->AddEnding(std::move(entry));
    cuts.push_back(std::move(ending));
    // An ending without a picture is passed over.
    cuts.push_back(std::make_unique<CutInfo>());
    cuts.back()->kind = CutKind::Ending;
    cuts.back()->end = 10'000'000;
    Production p(run.lib);
    ASSERT_TRUE(p.run(raw(cuts), run.settings).ok());
    const auto v = run.lib.eventsOf(av::FakeEvent::Kind::WriteVideo);
    ASSERT_EQ(v.size(), 60u);
    auto lit = [](const Bitmap32& f) {
        int n = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                n += redOf(f.pixel(x, y)) > 128;
        return n;
    };
    // The roll starts below the frame and ends above it.
    EXPECT_EQ(lit(v.front()->frame), 0);
    EXPECT_GT(lit(v[30]->frame), 0);
    EXPECT_EQ(lit(v.back()->frame), 0);
}

// Credits far longer than the largest picture (34,200 rows) reach the movie
// whole: the last entry, in red, shows in the frames that scroll over it.
TEST(ProductionFake, LongEndingShowsItsLastEntry)
{
    FakeRun run;
    run.settings.width = 160;
    run.settings.height = 120;
    auto ending = std::make_unique<CutInfo>();
    ending->kind = CutKind::Ending;
    ending->picture = Bitmap32(160, 120, 0xFF000000);
    ending->start = 0;
    ending->end = 200'000'000;  // 20 s
    for (int i = 0; i < 300; ++i) {
        auto entry = std::make_unique<EndingObj>();
        entry->title = "역할 " + std::to_string(i);
        entry->content = "이름\r\nName\r\n이름 " + std::to_string(i);
        entry->titleFont.height = entry->contentFont.height = 16;
        const uint32_t colour = i == 299 ? 0x0000FF : 0xFFFFFF;
        entry->titleFont.color = entry->contentFont.color = colour;
        ending->AddEnding(std::move(entry));
    }
    const int RH = 300 * (16 + 15 + 48 + 35);  // each entry: a line, 15, three lines, 35
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(std::move(ending));
    Production p(run.lib);
    ASSERT_TRUE(p.run(raw(cuts), run.settings).ok());
    const auto v = run.lib.eventsOf(av::FakeEvent::Kind::WriteVideo);
    ASSERT_EQ(v.size(), 600u);
    auto redRows = [](const Bitmap32& f, int from, int to) {
        int n = 0;
        for (int y = std::max(from, 0); y < std::min(to, f.height()); ++y)
            for (int x = 0; x < f.width(); ++x)
                n += redOf(f.pixel(x, y)) > 200 && greenOf(f.pixel(x, y)) < 60;
        return n;
    };
    int whole = 0;
    for (const auto* e : v) {
        const int y = EndingRollY(120, RH, e->time, 200'000'000);
        const int entryTop = y + RH - 114, contentTop = entryTop + 31;
        SCOPED_TRACE(e->time);
        if (contentTop >= 0 && contentTop + 48 <= 120) {
            EXPECT_GT(redRows(e->frame, contentTop, contentTop + 48), 10);
            ++whole;
        } else if (entryTop >= 120 || entryTop + 114 <= 0) {
            EXPECT_EQ(redRows(e->frame, 0, 120), 0);
        }
    }
    EXPECT_GE(whole, 1);
}

// ---- end to end through FFmpeg -------------------------------------------------

QString findProgram(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

bool runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60'000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using test::MovieProbe;
using test::probeMovie;

class ProductionFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ffmpeg_ = findProgram("ffmpeg");
        ffprobe_ = findProgram("ffprobe");
        if (ffmpeg_.isEmpty() || ffprobe_.isEmpty())
            GTEST_SKIP() << "ffmpeg or ffprobe missing";
        ASSERT_TRUE(dir_.isValid());
        // Two small clips with sound and the music, made here.
        clipA_ = dir_.filePath("a.mkv");
        clipB_ = dir_.filePath("b.mkv");
        music_ = dir_.filePath("music.wav");
        // Clip a: grey with one white frame at 1 s and a loud beep from 1 s
        // to 1.2 s, silence otherwise, so that the movie shows where picture
        // and sound meet.
        ASSERT_TRUE(runProgram(ffmpeg_, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=gray:s=320x240:r=30:d=2,format=yuv420p,"
                                         R"(geq=lum='if(between(T\,0.99\,1.02)\,235\,40)':cb=128:cr=128)",
                                         "-f", "lavfi", "-i",
                                         R"(aevalsrc=0.9*sin(2*PI*1000*t)*between(t\,1\,1.2):s=44100:d=2)", "-c:v",
                                         "mpeg4", "-q:v", "4", "-g", "15", "-c:a", "pcm_s16le", "-ac", "2", clipA_}));
        ASSERT_TRUE(runProgram(ffmpeg_, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "smptebars=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                                         "sine=frequency=660:sample_rate=48000:duration=2", "-c:v", "mpeg4",
                                         "-q:v", "4", "-g", "15", "-c:a", "pcm_s16le", "-ac", "1", clipB_}));
        ASSERT_TRUE(runProgram(ffmpeg_, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=220:sample_rate=44100:duration=1", "-ac", "2", music_}));
    }

    // Two video cuts (the second with a 1-second crossfade, a picture object
    // on the first, a subtitle on the second) and a picture cut, red above
    // blue, at the end.
    std::vector<std::unique_ptr<CutInfo>> basket()
    {
        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut(clipA_.toStdString(), 0, 20'000'000));
        auto sticker = std::make_unique<BmpFrameObj>();
        sticker->start = 0;
        sticker->duration = 20'000'000;
        sticker->picture = Bitmap32(16, 16, 0x80FFFFFF);
        sticker->picture.setDrawMode(DrawMode::Blend);
        sticker->rect = {10, 10, 42, 42};
        cuts[0]->objects.AddObject(FrameObjList::Picture, std::move(sticker));

        cuts.push_back(videoCut(clipB_.toStdString(), 5'000'000, 20'000'000));
        cuts[1]->transitionEffect = 1;
        cuts[1]->transitionSeconds = 1;
        auto subtitle = std::make_unique<TextFrameObj>();
        subtitle->text = "자막 subtitle";
        subtitle->start = 5'000'000;
        subtitle->duration = 10'000'000;
        subtitle->rect = {20, 180, 300, 230};
        subtitle->font.color = 0x00FFFFFF;
        cuts[1]->objects.AddText(std::move(subtitle));

        Bitmap32 still(320, 240, 0xFF0000FF);
        still.fillRect(QRect(0, 0, 320, 120), 0xFFFF0000);
        cuts.push_back(pictureCut(still, 10'000'000));
        return cuts;
    }

    QTemporaryDir dir_;
    QString ffmpeg_, ffprobe_, clipA_, clipB_, music_;
};

TEST_F(ProductionFfmpeg, EveryFormat)
{
    struct Row {
        int format;
        const char* file;
        const char* container;  // as ffprobe names it (a prefix)
        const char* video;
        const char* audio;
    };
    const Row rows[] = {
        {0, "movie.wmv", "asf", "wmv2", "wmav2"},     {1, "movie.flv", "flv", "flv1", "mp3"},
        {2, "movie.avi", "avi", "mpeg4", "mp3"},      {3, "movie.mpg", "mpeg", "mpeg1video", "mp2"},
        {4, "movie.mp4", "mov,mp4", "h264", "aac"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        auto cuts = basket();
        ProductionSettings s;
        s.outputPath = dir_.filePath(row.file).toStdString();
        s.format = row.format;
        s.width = 320;
        s.height = 240;
        s.bitRate = 1000;
        s.musicFiles = {music_.toStdString()};
        s.musicVolume = 0.5f;
        s.tempDir = dir_.path().toStdString();
        Production p;
        int frames = 0;
        int64_t lastTime = -1;
        p.onWritePosition = [&](WriteManager&, Bitmap32&, int64_t t) {
            ++frames;
            lastTime = t;
        };
        const ProductionResult r = p.run(raw(cuts), s);
        ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
        // Clip a: 60 frames; clip b from 0.5 s: 45; picture cut: 30.
        EXPECT_EQ(frames, 60 + 45 + 30);

        MovieProbe pr;
        ASSERT_TRUE(probeMovie(ffprobe_, QString::fromStdString(r.path), pr));
        EXPECT_TRUE(pr.container.startsWith(row.container)) << pr.container.toStdString();
        EXPECT_EQ(pr.videoCodec.toStdString(), row.video);
        EXPECT_EQ(pr.audioCodec.toStdString(), row.audio);
        EXPECT_EQ(pr.width, 320);
        EXPECT_EQ(pr.height, 240);
        EXPECT_NEAR(pr.fps, 30.0, 0.01);
        EXPECT_NEAR(pr.frames, frames, 1);
        // Sound and picture start together and the sound runs to the end.
        EXPECT_NEAR(pr.audioStart, pr.videoStart, 0.05);
        const double movie = (lastTime + 333'333) / 1e7;
        if (pr.audioDuration > 0) {
            EXPECT_NEAR(pr.audioDuration, movie, 0.1);
        }

        // Decoded again: the picture cut (the last frames) is upright.
        std::unique_ptr<av::Reader> reader = av::ffmpegLibrary().openReader(r.path);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->hasAudio());
        Bitmap32 last;
        int decoded = 0;
        int64_t soundBytes = 0;
        int64_t flash = -1, beep = -1;
        reader->copy(
            0, 1'000'000'000,
            [&](int64_t t, const Bitmap32& f) {
                ++decoded;
                last = f;
                if (flash < 0 && greenOf(f.pixel(160, 120)) > 200)
                    flash = t;
                return 0;
            },
            [&](int64_t t, const uint8_t* pcm, int32_t n) {
                for (int32_t i = 0; beep < 0 && i + 1 < n; i += 4) {
                    const int16_t v = int16_t(uint16_t(pcm[i]) | uint16_t(pcm[i + 1]) << 8);
                    if (std::abs(int(v)) > 12'000)
                        beep = t + int64_t(i / 4) * 10'000'000 / 44'100;
                }
                soundBytes += n;
                return 0;
            });
        EXPECT_NEAR(decoded, frames, 1);
        EXPECT_GT(soundBytes, 176'400 * 4);
        // The flash and the beep of clip a are at 1 s in the movie, together.
        EXPECT_NEAR(double(flash), 10'000'000.0, 340'000.0);
        EXPECT_NEAR(double(beep), double(flash), 500'000.0);  // 50 ms
        EXPECT_NEAR(double(beep), 10'000'000.0, 500'000.0);
        // As a player shows the file: the flash 1 s after the first frame,
        // and the beep with it, to a millisecond.
        test::FlashAndBeep meet;
        ASSERT_TRUE(test::probeFlashAndBeep(ffprobe_, QString::fromStdString(r.path), meet));
        EXPECT_NEAR(meet.flash - meet.videoStart, 1.0, 0.001);
        EXPECT_NEAR(meet.beep, meet.flash, 0.001);
        ASSERT_EQ(last.width(), 320);
        const Color32 top = last.pixel(160, 40), bottom = last.pixel(160, 200);
        EXPECT_GT(redOf(top), 180);
        EXPECT_LT(blueOf(top), 80);
        EXPECT_GT(blueOf(bottom), 180);
        EXPECT_LT(redOf(bottom), 80);
    }
    // Nothing but the movies and the inputs remains.
    QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.mkv", "b.mkv", "movie.avi", "movie.flv", "movie.mp4", "movie.mpg",
                                  "movie.wmv", "music.wav"}));
}

// A movie of 64 x 48 pixels at 300 kbit/s in the folder, its music file there too.
ProductionSettings smallMovie(const QTemporaryDir& dir, const char* file, int32_t format)
{
    ProductionSettings s;
    s.outputPath = dir.filePath(file).toStdString();
    s.format = format;
    s.width = 64;
    s.height = 48;
    s.bitRate = 300;
    s.tempDir = dir.path().toStdString();
    return s;
}

// The same two seconds of a 30 fps clip give 60 frames in the movie, whether
// the clip has sound of its own or not.
TEST(ProductionMovieLength, CutOfAClipWithOrWithoutSound)
{
    const QString ffmpeg = findProgram("ffmpeg"), ffprobe = findProgram("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg or ffprobe missing";
    QTemporaryDir dir;
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "clip with sound" : "clip without sound");
        const QString clip = dir.filePath(sound ? "sound.mkv" : "silent.mkv");
        QStringList args{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30:duration=3"};
        if (sound)
            args += {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:a", "pcm_s16le"};
        args += {"-c:v", "mpeg4", "-q:v", "4", clip};
        ASSERT_TRUE(runProgram(ffmpeg, args));

        std::vector<std::unique_ptr<CutInfo>> cuts;
        cuts.push_back(videoCut(clip.toStdString(), 5'000'000, 25'000'000));  // a frame lies at the end
        const ProductionSettings s = smallMovie(dir, "movie.flv", 1);
        Production p;
        const ProductionResult r = p.run(raw(cuts), s);
        ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
        MovieProbe pr;
        ASSERT_TRUE(probeMovie(ffprobe, QString::fromStdString(r.path), pr));
        EXPECT_EQ(pr.frames, 60);
        EXPECT_EQ(pr.audioCodec, "mp3");
    }
}

// The level of the movie's sound, measured by FFmpeg on the movie: a cut's
// own sound at the clip volume and the music (alone, under a cover) at the
// music volume, each from a mono and a stereo file, come out on both
// channels at 0.75 x the volume x their own level.
TEST(ProductionSoundLevels, ClipSoundAndMusicFromMonoAndStereoFiles)
{
    const QString ffmpeg = findProgram("ffmpeg"), ffprobe = findProgram("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg or ffprobe missing";
    QTemporaryDir dir;
    // 1 s of a 440 Hz tone, at a quarter of full scale on the left (or the
    // only) channel and an eighth on the right: clips with a picture, music
    // as MP3 files.
    auto tone = [](int channels) {
        const QString left = "0.25*sin(2*PI*440*t)", right = "0.125*sin(2*PI*440*t)";
        return "aevalsrc=" + (channels == 1 ? left : left + "|" + right) + ":s=44100:d=1";
    };
    QString clips[3], music[3];
    for (const int channels : {1, 2}) {
        clips[channels] = dir.filePath(QString("clip%1.mkv").arg(channels));
        ASSERT_TRUE(runProgram(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=size=64x48:rate=30:duration=1", "-f", "lavfi", "-i", tone(channels),
                                        "-c:v", "mpeg4", "-c:a", "pcm_s16le", clips[channels]}));
        music[channels] = dir.filePath(QString("music%1.mp3").arg(channels));
        ASSERT_TRUE(runProgram(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", tone(channels),
                                        "-c:a", "libmp3lame", "-b:a", "192k", music[channels]}));
    }

    struct Row {
        bool music;  // the music under a cover, else a clip's own sound
        int channels;
        float volume;
    };
    const Row rows[] = {
        {false, 1, 1.0f}, {false, 1, 0.5f}, {false, 1, 2.0f}, {false, 2, 1.0f}, {false, 2, 0.5f}, {false, 2, 2.0f},
        {true, 1, 1.0f},  {true, 1, 0.5f},  {true, 1, 2.0f},  {true, 2, 1.0f},  {true, 2, 0.5f},  {true, 2, 2.0f},
    };
    for (const Row& row : rows) {
        const QString source = row.music ? music[row.channels] : clips[row.channels];
        SCOPED_TRACE(QString("%1, volume %2").arg(QFileInfo(source).fileName()).arg(row.volume).toStdString());
        std::vector<std::unique_ptr<CutInfo>> cuts;
        ProductionSettings s = smallMovie(dir, "movie.wmv", 0);
        if (row.music) {
            cuts.push_back(pictureCut(Bitmap32(64, 48, 0xFF336699), 10'000'000));
            cuts.back()->kind = CutKind::Cover;
            s.musicFiles = {source.toStdString()};
            s.musicVolume = row.volume;
        } else {
            cuts.push_back(videoCut(source.toStdString(), 0, 10'000'000));
            s.clipVolume = row.volume;
        }
        Production p;
        const ProductionResult r = p.run(raw(cuts), s);
        ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;

        test::SoundLevels in, out;
        ASSERT_TRUE(test::probeSoundLevels(ffprobe, source, 0.2, 0.8, in));
        ASSERT_TRUE(test::probeSoundLevels(ffprobe, QString::fromStdString(r.path), 0.2, 0.8, out));
        ASSERT_EQ(in.rms.size(), size_t(row.channels));
        ASSERT_EQ(out.rms.size(), 2u);
        const double gain = 20 * std::log10(0.75 * row.volume);
        for (size_t c = 0; c < 2; ++c) {
            const size_t from = row.channels == 1 ? 0 : c;
            EXPECT_NEAR(out.rms[c], in.rms[from] + gain, 0.3)
                << "channel " << c << ": RMS " << out.rms[c] << " dB, peak " << out.peak[c] << " dB; the file "
                << in.rms[from] << " dB RMS, " << in.peak[from] << " dB peak";
        }
    }
}

TEST_F(ProductionFfmpeg, CancelledProductionLeavesNoFile)
{
    auto cuts = basket();
    ProductionSettings s;
    s.outputPath = dir_.filePath("movie.flv").toStdString();
    s.format = 1;
    s.width = 320;
    s.height = 240;
    s.bitRate = 1000;
    s.musicFiles = {music_.toStdString()};
    s.tempDir = dir_.path().toStdString();
    Production p;
    int frames = 0;
    p.onFrameWritten = [&](WriteManager&) {
        if (++frames == 70)
            p.cancel();
    };
    const ProductionResult r = p.run(raw(cuts), s);
    EXPECT_EQ(r.outcome, Outcome::Cancelled);
    QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.mkv", "b.mkv", "music.wav"}));
}

// A text logo whose box is far larger than the frame (as large as a project
// may hold) costs what the frame shows: the movie is made.
TEST_F(ProductionFfmpeg, TextLogoFarLargerThanTheFrame)
{
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut(Bitmap32(320, 240, 0xFF0000FF), 10'000'000));
    LogoObj logo;
    auto text = std::make_unique<TextLogo>();
    text->text = "LOGO 로고";
    text->fontName = "굴림";
    text->colour = 0x00FFFFFF;
    text->rect = {0, 0, 1 << 24, 1 << 24};
    logo.Add(std::move(text));
    ProductionSettings s;
    s.outputPath = dir_.filePath("logo.mp4").toStdString();
    s.format = 4;
    s.width = 320;
    s.height = 240;
    s.bitRate = 1000;
    s.tempDir = dir_.path().toStdString();
    s.logo = &logo;
    Production p;
    const ProductionResult r = p.run(raw(cuts), s);
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.message;
    MovieProbe pr;
    ASSERT_TRUE(probeMovie(ffprobe_, QString::fromStdString(r.path), pr));
    EXPECT_TRUE(pr.container.startsWith("mov,mp4")) << pr.container.toStdString();
    EXPECT_EQ(pr.videoCodec.toStdString(), "h264");
    EXPECT_EQ(pr.width, 320);
    EXPECT_EQ(pr.height, 240);
    EXPECT_NEAR(pr.frames, 30, 1);
}

}  // namespace
}  // namespace zib
