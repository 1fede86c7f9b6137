// Single-frame grabs and the thumbnail grab.
#include "tests/av/av_test_support.h"

#include "av/media_helpers.h"
#include "av/zibav.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace zib::avtest {
namespace {

using av::kTicksPerSecond;

// The frame that a full decode gives at (or first after) time t.
Bitmap32 frameAt(const std::string& path, int64_t t)
{
    auto r = av::ffmpegLibrary().openReader(path);
    if (!r)
        return {};
    Decoded d = decode(*r, t, t + kTicksPerSecond, true, false, true);
    return d.frames.empty() ? Bitmap32() : d.frames.front();
}

TEST(Grab, FirstFrameAndFrameAtTime)
{
    ZIB_REQUIRE_CLIP(clip("red_blue.avi"));
    Bitmap32 b;
    ASSERT_TRUE(av::ffmpegLibrary().grabFrame(clip("red_blue.avi"), b));
    ASSERT_EQ(b.width(), 320);
    ASSERT_EQ(b.height(), 240);
    EXPECT_GT(redOf(b.pixel(160, 30)), 200);
    EXPECT_GT(blueOf(b.pixel(160, 210)), 200);

    const std::string avi = clip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(avi, 12 * kTicksPerSecond / 10, b));
    EXPECT_TRUE(b == frameAt(avi, 12 * kTicksPerSecond / 10));
    // Past the end: the last frame.
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(avi, 60 * kTicksPerSecond, b));
    auto r = av::ffmpegLibrary().openReader(avi);
    const Decoded all = decode(*r, 0, av::kMaxTicks, true, false, true);
    ASSERT_FALSE(all.frames.empty());
    EXPECT_TRUE(b == all.frames.back());
}

// A negative time asks for the middle of the file cut down to a whole second:
// 5 s of a 10.8 s file.
TEST(Grab, MiddleOfTheFile)
{
    const std::string path = clip("long_small.avi");
    ZIB_REQUIRE_CLIP(path);
    Bitmap32 b;
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(path, -1, b));
    EXPECT_TRUE(b == frameAt(path, 5 * kTicksPerSecond));
    EXPECT_FALSE(b == frameAt(path, 54 * kTicksPerSecond / 10));

    Bitmap32 thumb;
    GrabFrameWithMediaDet(path, -1, thumb, 128, 128);
    EXPECT_EQ(thumb.width(), 128);
    EXPECT_EQ(thumb.height(), 128);
    GrabFrameWithMediaDet(path, 2000, thumb, 0, 0);
    EXPECT_TRUE(thumb == frameAt(path, 2 * kTicksPerSecond));
    GrabFrameWithMediaDet(path, 2000, thumb, 64, 0);  // one side 0: the video's own size
    EXPECT_EQ(thumb.width(), 160);
    EXPECT_EQ(thumb.height(), 120);
    GrabFrameWithMediaDet(path, INT64_MAX, thumb, 0, 0);  // clamped, the last frame
    EXPECT_FALSE(thumb.empty());
}

TEST(Grab, FailuresLeaveThePictureEmpty)
{
    QTemporaryDir dir;
    const std::string text = (dir.path() + "/notes.avi").toStdString();
    std::ofstream(text) << "not a movie";
    for (const std::string& p : {text, (dir.path() + "/missing.avi").toStdString(), clip("tone.mp3"),
                                 std::string("/dev/zero"), dir.path().toStdString()}) {
        SCOPED_TRACE(p);
        Bitmap32 b(10, 10);
        EXPECT_FALSE(av::ffmpegLibrary().grabFrame(p, b));
        EXPECT_TRUE(b.empty());
        b = Bitmap32(10, 10);
        EXPECT_FALSE(av::ffmpegLibrary().grabFrameAt(p, kTicksPerSecond, b));
        EXPECT_TRUE(b.empty());
        b = Bitmap32(10, 10);
        GrabFrameWithMediaDet(p, -1, b, 128, 128);
        EXPECT_TRUE(b.empty());
    }
}

}  // namespace
}  // namespace zib::avtest
