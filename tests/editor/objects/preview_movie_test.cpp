// What the object dialogs' previews show is what the movie shows: a frame of
// the subtitle dialog's preview (the cut turned and flipped, a subtitle on
// it) and the same frame of a produced movie agree pixel by pixel within the
// codec's error; a frame of the filter dialog's preview is exactly the frame
// production hands to the encoder.
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_text_obj2.h"

#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "engine/writer/production.h"
#include "tests/av/numbered_clips.h"
#include "tests/common/event_wait.h"
#include "tests/editor/objects/obj_dialog_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zib {
namespace {

using namespace objtest;

// A 320 x 240 AVI in the folder.
ProductionSettings movieSettings(const QTemporaryDir& dir)
{
    ProductionSettings s;
    s.outputPath = dir.filePath("movie.avi").toStdString();
    s.format = 2;
    s.width = 320;
    s.height = 240;
    s.bitRate = 2000;
    s.tempDir = dir.path().toStdString();
    return s;
}

TEST(PreviewAndMovie, ASubtitleLandsWhereTheMovieShowsIt)
{
    const QString ffmpeg = testclips::ffmpegProgram();
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.avi");
    // A picture with a left-right and a top-bottom difference, so that a
    // wrong turn or flip shows.
    ASSERT_TRUE(makeClip(
        ffmpeg, "color=c=0x406080:s=320x240:r=30:d=2,drawbox=x=0:y=0:w=160:h=60:color=0xE0C020:t=fill", "2", clip));

    auto cut = videoCut(clip.toStdString(), 5'000'000, 15'000'000);
    cut->rotation = 1;  // a quarter turn to the left
    cut->flipHorizontal = true;
    auto sub = std::make_unique<TextFrameObj>();
    sub->text = "자막 TEST";
    sub->rect = {40, 150, 280, 220};
    sub->start = 5'000'000;
    sub->duration = 10'000'000;
    sub->font.name = "굴림";
    sub->font.color = 0xFFFFFF;
    sub->font.style = fsBold;
    cut->objects.AddText(std::move(sub));
    std::vector<CutInfo*> basket{cut.get()};

    // The preview of the frame at 1 s, composed while playing (when the
    // dialog draws the subtitles into the frame).
    DlgTextObj2 dlg(nullptr, av::createPlayback(stillPlayback()));
    dlg.SetVideoSize(320, 240);
    dlg.SetCuts(basket);
    dlg.FormShow();
    ASSERT_TRUE(dlg.clipOpen());
    dlg.PlayPreview();
    dlg.SeekAndGrab(10'000'000);
    // The dialog waits for the decoder only so long; the test waits for the
    // frame itself.
    ASSERT_TRUE(dlg.playback().waitForFrame(test::kEventTimeoutMs));
    dlg.PausePreview();
    ASSERT_EQ(dlg.playback().frameTime(), 10'000'000);
    const Bitmap32 preview = dlg.previewBitmap();

    const ProductionSettings s = movieSettings(dir);
    Production production;
    const ProductionResult r = production.run(basket, s);
    ASSERT_TRUE(r.ok()) << r.message;
    Bitmap32 movie;
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(r.path, 5'000'000, movie));
    ASSERT_EQ(movie.width(), 320);
    ASSERT_EQ(movie.height(), 240);

    int64_t total = 0, far = 0, subtitle = 0, subtitleInMovie = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Color32 a = preview.pixel(x, y), b = movie.pixel(x, y);
            const int d = std::abs(redOf(a) - redOf(b)) + std::abs(greenOf(a) - greenOf(b)) +
                          std::abs(blueOf(a) - blueOf(b));
            total += d;
            far += d > 90;
            if (a == 0xFFFFFFFFu) {
                ++subtitle;
                subtitleInMovie += intensityOf(b) > 180;
            }
        }
    }
    // The subtitle is there, and where the preview has it the movie has it.
    EXPECT_GT(subtitle, 300);
    EXPECT_GT(subtitleInMovie * 10, subtitle * 8);
    // Everywhere else the two agree but for the codec's error.
    EXPECT_LT(double(total) / (320 * 240), 12.0);
    EXPECT_LT(far, 320 * 240 / 50);
    // The turned picture is letterboxed: black bars left and right.
    EXPECT_EQ(preview.pixel(5, 120), 0u);
    EXPECT_LT(intensityOf(movie.pixel(5, 120)), 20);
}

TEST(PreviewAndMovie, FilteredPreviewPixelsAreTheFrameProductionWrites)
{
    const QString ffmpeg = testclips::ffmpegProgram();
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mkv");
    ASSERT_TRUE(makeClip(ffmpeg, "testsrc2=size=320x240:rate=30:d=2", "3", clip));

    auto cut = objtest::videoCut(clip.toStdString(), 5'000'000, 15'000'000);
    cut->flipVertical = true;
    // Deterministic filters only (no spray, no noise).
    auto tone = std::make_unique<FrameFilterObj>();
    tone->brightness = 20;
    tone->contrast = -15;
    tone->gamma = 140;
    tone->sepiaTone = true;
    tone->start = 5'000'000;
    tone->duration = 10'000'000;
    cut->objects.AddObject(FrameObjList::Filter, std::move(tone));
    auto local = std::make_unique<FrameFilterObj>();
    local->mosaic = true;
    local->mosaicSize = 7;
    local->bin = true;
    local->binThreshold = 120;
    local->rgnLocal = true;
    local->SetRegionType(FrameFilterObj::RegionEllipse);
    local->region = {60, 40, 200, 170};
    local->start = 5'000'000;
    local->duration = 10'000'000;
    cut->objects.AddObject(FrameObjList::Filter, std::move(local));
    std::vector<CutInfo*> basket{cut.get()};

    DlgFrameFilter dlg(nullptr, av::createPlayback(stillPlayback()));
    dlg.SetVideoSize(320, 240);
    dlg.SetCuts(basket);
    dlg.FormShow();
    dlg.SeekAndGrab(10'000'000);
    ASSERT_TRUE(dlg.playback().waitForFrame(test::kEventTimeoutMs));
    ASSERT_EQ(dlg.playback().frameTime(), 10'000'000);
    const Bitmap32 preview = dlg.previewBitmap();

    const ProductionSettings s = movieSettings(dir);
    Production production;
    Bitmap32 written;
    production.onWritePosition = [&](WriteManager&, Bitmap32& frame, int64_t movieTime) {
        if (movieTime == 5'000'000)
            written = frame;
    };
    const ProductionResult r = production.run(basket, s);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_FALSE(written.empty());
    written.setDrawMode(preview.drawMode());
    EXPECT_TRUE(written == preview);
}

}  // namespace
}  // namespace zib
