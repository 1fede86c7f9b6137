// The movie writer's output: source positions, letterbox, rotation, the WMV
// flip, transitions and encoder failures, against the recording fake.
#include "engine/cut_info.h"
#include "engine/writer/frame_compose.h"
#include "writer_support.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

using testing::plain;
using testing::WriterRig;

// Feeds a source without sound frames at 0, 1/30 s, ... (count of them).
void feedFrames(WriteManager& w, int count, Color32 c = 0xFF808080, int width = 64, int height = 48)
{
    w.NextSource();
    w.SetSourceStreams(true, false);
    for (int k = 0; k < count; ++k)
        w.OnPicture(av::ticksOfFrameNumber(k), plain(width, height, c), false);
}

TEST(WriterOutput, NextSourcePositions)
{
    struct Row {
        const char* name;
        int frames;        // written by the first source
        int64_t position;  // of the second source
    };
    const Row rows[] = {
        {"single frame", 1, 333'334},          // 0 + 333,333, rounded up to even
        {"no frame at all", 0, 333'334},
        {"two frames", 2, 666'666},            // 333,333 + 333,333
        {"90 frames (3 s)", 90, 30'000'000},   // 29,666,666 + 333,333 = 29,999,999 -> 30,000,000
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriterRig rig;
        EXPECT_EQ(rig.writer->outputPosition(), 0);
        feedFrames(*rig.writer, r.frames);
        rig.writer->NextSource();
        EXPECT_EQ(rig.writer->outputPosition(), r.position);
        // The second source's first frame is written there.
        rig.writer->SetSourceStreams(true, false);
        rig.writer->OnPicture(5'000'000, plain(64, 48, 0xFF000000), false);
        EXPECT_EQ(rig.videos().back()->time, r.position);
        EXPECT_EQ(int(rig.videos().size()), r.frames + 1);
    }
}

TEST(WriterOutput, FirstFrameOfTheMovieAtTimeZero)
{
    WriterRig rig;
    // A sample without a source makes one.
    rig.writer->SetOutput(1, 64, 48, 30, 1000);
    rig.writer->OnVideoSample(7'000'000, plain(64, 48, 0xFF00FF00), false);
    EXPECT_EQ(rig.writer->sourceCount(), 1u);
    ASSERT_TRUE(rig.writer->EndWrite());
    ASSERT_EQ(rig.videos().size(), 1u);
    EXPECT_EQ(rig.videos()[0]->time, 0);
}

TEST(WriterOutput, Letterbox)
{
    struct Row {
        const char* name;
        int w, h;
        int barRows;  // above and below
        int barColumns;
    };
    const Row rows[] = {
        {"320 x 240 fills", 320, 240, 0, 0},
        {"640 x 360 gets 60 rows", 640, 360, 60, 0},
        {"480 x 480 gets 80 columns", 480, 480, 0, 80},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (bool decoded : {false, true}) {
            SCOPED_TRACE(decoded ? "decoded sample" : "rendered picture");
            WriterRig rig(640, 480);
            rig.writer->NextSource();
            rig.writer->SetSourceStreams(true, false);
            const Bitmap32 pic = plain(r.w, r.h, 0xFFFF0000);
            if (decoded)
                rig.writer->OnVideoSample(0, pic, false);
            else
                rig.writer->OnPicture(0, pic, false);
            ASSERT_EQ(rig.videos().size(), 1u);
            const Bitmap32& f = rig.videos()[0]->frame;
            ASSERT_EQ(f.width(), 640);
            ASSERT_EQ(f.height(), 480);
            EXPECT_EQ(f.pixel(320, 240), 0xFFFF0000u);
            if (r.barRows) {
                EXPECT_EQ(f.pixel(320, r.barRows - 1), 0u);
                EXPECT_EQ(f.pixel(320, r.barRows), 0xFFFF0000u);
                EXPECT_EQ(f.pixel(320, 479 - r.barRows), 0xFFFF0000u);
                EXPECT_EQ(f.pixel(320, 480 - r.barRows), 0u);
            } else if (r.barColumns) {
                EXPECT_EQ(f.pixel(r.barColumns - 1, 240), 0u);
                EXPECT_EQ(f.pixel(r.barColumns, 240), 0xFFFF0000u);
                EXPECT_EQ(f.pixel(640 - r.barColumns, 240), 0u);
            } else {
                EXPECT_EQ(f.pixel(0, 0), 0xFFFF0000u);
                EXPECT_EQ(f.pixel(639, 479), 0xFFFF0000u);
            }
        }
    }
}

TEST(WriterOutput, PictureOfAnotherSizeIsQueuedUnchanged)
{
    WriterRig rig(640, 480);
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, true);  // waits for sound: stays queued
    Bitmap32 pic(100, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            pic.setPixel(x, y, color32(x * 2, y * 8, (x + y) & 0xFF, 255 - y));
    rig.writer->OnPicture(0, pic, false);
    VideoManager* s = rig.writer->CurrentSource();
    ASSERT_EQ(s->queuedFrames(), 1u);
    EXPECT_TRUE(rig.videos().empty());
    // The queued picture is the picture itself, at its own size, every pixel.
    const VideoFrame* f = s->queuedFrame(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->time, 0);
    EXPECT_TRUE(f->picture == pic);
    // Written, it is letterboxed to the output size: 640 x 192 in the middle.
    const std::vector<uint8_t> silence(5'880, 0);
    rig.writer->OnAudioSample(0, silence.data(), int32_t(silence.size()));
    ASSERT_EQ(rig.videos().size(), 1u);
    const Bitmap32& out = rig.videos()[0]->frame;
    EXPECT_EQ(out.pixel(320, 143), 0u);
    EXPECT_NE(out.pixel(320, 144), 0u);
    EXPECT_NE(out.pixel(320, 335), 0u);
    EXPECT_EQ(out.pixel(320, 336), 0u);
}

TEST(WriterOutput, BottomUpPicturesAreTurnedUpright)
{
    WriterRig rig(64, 48);
    Bitmap32 pic = plain(64, 48, 0xFF0000FF);
    pic.fillRect(QRect(0, 0, 64, 24), 0xFFFF0000);  // rows stored bottom-up: red is the bottom half
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(0, pic, true);
    ASSERT_EQ(rig.videos().size(), 1u);
    EXPECT_EQ(rig.videos()[0]->frame.pixel(5, 2), 0xFF0000FFu);
    EXPECT_EQ(rig.videos()[0]->frame.pixel(5, 45), 0xFFFF0000u);
}

// WMV frames reach the encoder with their rows upright, as every format's
// do (no turning here and back in the encoder); the preview, the movie and
// the transition of the next source all see the upright picture.
TEST(WriterOutput, WmvFramesGoUprightWithoutATurn)
{
    WriterRig rig(64, 48, 0);
    rig.writer->flipOutput = true;
    Bitmap32 pic = plain(64, 48, 0xFF0000FF);
    pic.fillRect(QRect(0, 0, 64, 24), 0xFFFF0000);  // red on top
    std::vector<Color32> previewTop;
    rig.writer->OnWritePosition = [&](WriteManager&, Bitmap32& f, int64_t) { previewTop.push_back(f.pixel(5, 2)); };
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(0, pic, false);
    ASSERT_EQ(rig.videos().size(), 1u);
    EXPECT_EQ(previewTop, std::vector<Color32>{0xFFFF0000});
    EXPECT_FALSE(rig.videos()[0]->bottomUp);
    EXPECT_EQ(rig.videos()[0]->frame.pixel(5, 2), 0xFFFF0000u);
    EXPECT_EQ(rig.writer->outputFrame().pixel(5, 2), 0xFFFF0000u);

    rig.writer->NextSource();
    rig.writer->CurrentSource()->SetEffect(EffectEngine::kWipeRight, 1);
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(0, plain(64, 48, 0xFF00FF00), false);
    EXPECT_EQ(rig.writer->CurrentSource()->previousFrame().pixel(5, 2), 0xFFFF0000u);

    // A source without a transition holds no copy of the frame before it.
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(0, plain(64, 48, 0xFF0000FF), false);
    EXPECT_TRUE(rig.writer->CurrentSource()->previousFrame().empty());
}

TEST(WriterOutput, TransitionProgressTable)
{
    const int64_t T = 3 * int64_t(10'000'000);
    struct Row {
        int64_t rel;
        int32_t progress;
    };
    const Row rows[] = {
        {0, 0},           {333'333, 11},     {15'000'000, 500},   {29'666'666, 988},
        {29'999'999, 999}, {30'000'000, 1000}, {-1, 0}, {-400'000, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rel);
        EXPECT_EQ(VideoManager::TransitionProgress(r.rel, T), r.progress);
    }
    EXPECT_EQ(VideoManager::TransitionProgress(5, 0), -1);
    // Lengths past 2^31 ticks (215 s) are counted in 64 bits.
    EXPECT_EQ(VideoManager::TransitionProgress(2'147'483'648, 300 * int64_t(10'000'000)), 715);
}

// A first cut with a 1-second wipe to the right: it starts from a frame
// cleared to 0, renders at trunc(rel / T x 1000) below T and not from T on.
TEST(WriterOutput, TransitionOnTheFirstCut)
{
    WriterRig rig(100, 16);
    std::vector<int64_t> renderedBefore;
    rig.writer->OnFrameRendered = [&](WriteManager&, Bitmap32& f) {
        // Before the transition the frame is the cut's own picture.
        EXPECT_EQ(f.pixel(99, 5), 0xFF00FF00u);
        renderedBefore.push_back(0);
    };
    rig.writer->NextSource();
    rig.writer->CurrentSource()->SetEffect(EffectEngine::kWipeRight, 1);
    rig.writer->SetSourceStreams(true, false);
    for (int k = 0; k <= 32; ++k)
        rig.writer->OnPicture(av::ticksOfFrameNumber(k), plain(100, 16, 0xFF00FF00), false);
    EXPECT_TRUE(rig.writer->CurrentSource()->previousFrame() == Bitmap32(100, 16, 0));
    ASSERT_TRUE(rig.writer->EndWrite());
    // An ended source lets go of its transition's start picture.
    EXPECT_TRUE(rig.writer->CurrentSource()->previousFrame().empty());
    const auto v = rig.videos();
    ASSERT_EQ(v.size(), 33u);
    EXPECT_EQ(renderedBefore.size(), 33u);
    // Columns x < W x p / 1000 show the cut; the others the cleared frame.
    for (int k = 0; k <= 32; ++k) {
        SCOPED_TRACE(k);
        const int64_t rel = av::ticksOfFrameNumber(k);
        const int32_t p = VideoManager::TransitionProgress(rel, 10'000'000);
        const int shown = rel < 10'000'000 ? 100 * p / 1000 : 100;
        const Bitmap32& f = v[size_t(k)]->frame;
        if (shown > 0) {
            EXPECT_EQ(f.pixel(shown - 1, 5), 0xFF00FF00u);
        }
        if (shown < 100) {
            EXPECT_EQ(f.pixel(shown, 5), 0u);
        }
    }
    EXPECT_EQ(v[0]->frame, Bitmap32(100, 16, 0));  // progress 0: all of the cleared frame
}

TEST(WriterOutput, TransitionNumbers)
{
    struct Row {
        const char* name;
        int32_t effect;
        int32_t seconds;
        Color32 expected;  // middle of the frame at rel 0.5 s, from black to white
    };
    const Row rows[] = {
        {"none", 0, 1, 0xFFFFFFFF},
        {"negative is none", -3, 1, 0xFFFFFFFF},
        {"crossfade", 1, 1, 0xFF808080},
        {"unknown number crossfades", 777, 1, 0xFF808080},
        {"zero seconds", 1, 0, 0xFFFFFFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriterRig rig(16, 16);
        feedFrames(*rig.writer, 1, 0xFF000000, 16, 16);
        rig.writer->NextSource();
        rig.writer->CurrentSource()->SetEffect(r.effect, r.seconds);
        rig.writer->SetSourceStreams(true, false);
        for (int k = 0; k <= 16; ++k)
            rig.writer->OnPicture(av::ticksOfFrameNumber(k), plain(16, 16, 0xFFFFFFFF), false);
        ASSERT_TRUE(rig.writer->EndWrite());
        const auto v = rig.videos();
        ASSERT_EQ(v.size(), 18u);
        // Frame 15 of the second source is at rel 500,000 x ... = 0.5 s.
        const Color32 got = v[16]->frame.pixel(8, 4);
        EXPECT_NEAR(redOf(got), redOf(r.expected), 1);
        EXPECT_EQ(alphaOf(got), 255);
    }
}

TEST(WriterOutput, RotationCodesAndFlips)
{
    // A 3 x 2 picture:  a b c
    //                   d e f
    const Color32 a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    Bitmap32 pic(3, 2);
    pic.setPixel(0, 0, a), pic.setPixel(1, 0, b), pic.setPixel(2, 0, c);
    pic.setPixel(0, 1, d), pic.setPixel(1, 1, e), pic.setPixel(2, 1, f);
    struct Row {
        int32_t code;
        bool flipH, flipV;
        int w, h;
        std::vector<Color32> rows;  // row-major
    };
    const Row table[] = {
        {0, false, false, 3, 2, {a, b, c, d, e, f}},
        {1, false, false, 2, 3, {c, f, b, e, a, d}},  // counter-clockwise
        {3, false, false, 2, 3, {d, a, e, b, f, c}},  // clockwise
        {2, false, false, 3, 2, {f, e, d, c, b, a}},
        {4, false, false, 3, 2, {f, e, d, c, b, a}},
        {9, false, false, 3, 2, {a, b, c, d, e, f}},  // unknown code: as recorded
        {0, true, false, 3, 2, {c, b, a, f, e, d}},
        {0, false, true, 3, 2, {d, e, f, a, b, c}},
        {1, true, false, 2, 3, {f, c, e, b, d, a}},   // turned, then mirrored
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.code);
        Bitmap32 p = pic;
        RotatePicture(p, r.code);
        if (r.flipH)
            FlipHorizontal(p);
        if (r.flipV)
            FlipVertical(p);
        ASSERT_EQ(p.width(), r.w);
        ASSERT_EQ(p.height(), r.h);
        EXPECT_EQ(std::vector<Color32>(p.bits(), p.bits() + r.w * r.h), r.rows);
    }
}

TEST(WriterOutput, CutRotationAppliesBeforeTheLetterbox)
{
    WriterRig rig(64, 48);
    CutInfo cut;
    cut.rotation = 3;
    rig.writer->currentCut = &cut;
    Bitmap32 pic = plain(64, 48, 0xFF0000FF);
    pic.fillRect(QRect(0, 0, 64, 24), 0xFFFF0000);  // red on top
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(0, pic, false);
    ASSERT_EQ(rig.videos().size(), 1u);
    const Bitmap32& out = rig.videos()[0]->frame;
    // Turned clockwise the picture is 48 x 64, fitted to 36 x 48 in the middle:
    // red on the right, blue on the left, black bars at the sides.
    EXPECT_EQ(out.pixel(0, 24), 0u);
    EXPECT_EQ(out.pixel(15, 24), 0xFF0000FFu);
    EXPECT_EQ(out.pixel(48, 24), 0xFFFF0000u);
    EXPECT_EQ(out.pixel(63, 24), 0u);
}

TEST(WriterOutput, EncoderFailures)
{
    struct Row {
        const char* name;
        av::FakeEvent::Kind failOn;
        int failAfter;
        const char* error;  // the reason, said once
    };
    const Row rows[] = {
        {"frame write fails (disk full)", av::FakeEvent::Kind::WriteVideo, 3, "writing a frame failed: write failed"},
        {"sound write fails", av::FakeEvent::Kind::WriteAudio, 2, "writing sound failed: write failed"},
        {"end fails", av::FakeEvent::Kind::EndWrite, 0, "finishing the movie file failed: write failed"},
        {"begin fails", av::FakeEvent::Kind::BeginWrite, 0, "starting the movie file failed: write failed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        av::FakeLibrary lib;
        lib.failOn = r.failOn;
        lib.failAfter = r.failAfter;
        QTemporaryDir dir;
        WriteManager w(lib, dir.path().toStdString());
        w.SetOutput(1, 64, 48, 30, 1000);
        ASSERT_TRUE(w.Open(dir.filePath("m.flv").toStdString()));
        w.BeginWrite();
        feedFrames(w, 10);
        EXPECT_FALSE(w.EndWrite());
        EXPECT_TRUE(w.failed());
        EXPECT_EQ(w.error(), r.error);
    }
    av::FakeLibrary lib;
    lib.failCreate = true;
    QTemporaryDir dir;
    WriteManager w(lib, dir.path().toStdString());
    w.SetOutput(1, 64, 48, 30, 1000);
    EXPECT_FALSE(w.Open(dir.filePath("m.flv").toStdString()));
    EXPECT_NE(w.error().find("encoder"), std::string::npos);
    feedFrames(w, 3);  // nothing reaches an encoder, nothing breaks
    EXPECT_FALSE(w.EndWrite());
}

TEST(WriterOutput, MusicFileIsDeletedWithTheWriter)
{
    QTemporaryDir dir;
    av::FakeLibrary lib;
    std::string path;
    {
        WriteManager w(lib, dir.path().toStdString());
        const std::vector<uint8_t> music(17'640, 7);
        ASSERT_TRUE(w.AppendBgm(music.data(), int32_t(music.size())));
        path = w.music().path();
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // A writer that never made one deletes nothing.
    { WriteManager w(lib, dir.path().toStdString()); }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace zib
