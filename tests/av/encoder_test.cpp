// The FFmpeg encoder: every format written and read back (with our reader and
// with ffprobe), and its failures reported.
#include "tests/av/av_test_support.h"

#include "av/zibav.h"
#include "tests/common/fork_alone.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zib::avtest {
namespace {

using av::kTicksPerSecond;
using av::Status;


// Red upper half, blue lower half, and a green bar that moves with the frame
// number so that the encoder has something to do.
Bitmap32 testFrame(int w, int h, int n, Color32 top = color32(255, 0, 0), Color32 bottom = color32(0, 0, 255))
{
    // The whole picture starts in the top colour and the lower half is then painted over; the
    // lower half is h - h / 2 rows, so an odd height gives the extra row to the bottom (h = 5: two
    // top rows, three bottom rows).
    Bitmap32 b(w, h, top);
    b.fillRect(QRect(0, h / 2, w, h - h / 2), bottom);
    // The 8x8 bar moves 4 pixels per frame and wraps through the modulus, so it stays inside the
    // picture: at w = 320 it returns to x = 0 every 78 frames (312 / 4). It sits at h / 4, clear
    // of the points the round trip samples.
    b.fillRect(QRect((n * 4) % (w - 8), h / 4 - 4, 8, 8), color32(0, 255, 0));
    return b;
}

// 1/30 s of a 440 Hz tone, left and right a little different.
std::vector<uint8_t> toneChunk(int64_t firstSample, int samples)
{
    // Four bytes per sample frame: left then right, each a signed 16-bit value.
    std::vector<uint8_t> pcm(size_t(samples) * 4);
    for (int i = 0; i < samples; ++i) {
        // Time comes from the absolute sample index, so consecutive chunks continue the same wave
        // without a jump in phase.
        const double t = double(firstSample + i) / av::kSampleRate;
        // Peaks of 8000 and 6000 out of 32767 keep the tone loud enough for the level checks
        // (above 3000) and the channels distinct.
        const auto l = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * t)));
        const auto r = int16_t(std::lround(6000 * std::sin(2 * M_PI * 440 * t)));
        // Low byte first (little-endian): a value of -1 becomes 0xFFFF and is stored as 0xFF,
        // 0xFF.
        pcm[size_t(i) * 4 + 0] = uint8_t(uint16_t(l) & 0xFF);
        pcm[size_t(i) * 4 + 1] = uint8_t(uint16_t(l) >> 8);
        pcm[size_t(i) * 4 + 2] = uint8_t(uint16_t(r) & 0xFF);
        pcm[size_t(i) * 4 + 3] = uint8_t(uint16_t(r) >> 8);
    }
    return pcm;
}

// Writes `frames` frames and as much sound, the way the writer does: a frame,
// then the sound up to the next frame.
Status writeMovie(av::Encoder& enc, int frames, bool bottomUp = false)
{
    // beginWrite must come before any write; the out-of-order test shows writes before it return
    // WrongState.
    Status st = enc.beginWrite();
    if (st != Status::Ok)
        return st;
    int64_t samples = 0;
    for (int n = 0; n < frames; ++n) {
        Bitmap32 f = testFrame(enc.width(), enc.height(), n);
        // Rows are reversed here and the encoder is told the pixels are bottom-up, so a correct
        // encoder stores the picture upright again.
        if (bottomUp) {
            Bitmap32 flipped(f.width(), f.height());
            for (int y = 0; y < f.height(); ++y)
                std::copy(f.scanLine(y), f.scanLine(y) + f.width(), flipped.scanLine(f.height() - 1 - y));
            f = flipped;
        }
        st = enc.writeVideoFrame(av::ticksOfFrameNumber(n), f.bits(), bottomUp);
        if (st != Status::Ok)
            return st;
        // The running sample total at the end of frame n, taken from n rather than summed per
        // frame, so rounding never accumulates; at 44100 Hz (the rate ffprobe is expected to
        // report) each step is 1470 samples.
        const int64_t upTo = (int64_t(n) + 1) * av::kSampleRate / 30;
        const std::vector<uint8_t> pcm = toneChunk(samples, int(upTo - samples));
        // The chunk's time is that of its first sample: for n = 1, samples = 1470 gives 1470 /
        // 44100 s = 1/30 s in ticks.
        st = enc.writeAudio(samples * kTicksPerSecond / av::kSampleRate, pcm.data(), int64_t(pcm.size()));
        if (st != Status::Ok)
            return st;
        samples = upTo;
    }
    // Any failure of the final flush is returned like the failures of the writes.
    return enc.endWrite();
}

// One row per encoder format: its number and the names ffprobe is expected to report for the
// container and the two codecs.
struct FormatCase {
    int format;
    const char* container;  // as ffprobe names it (a part of format_name)
    const char* video;
    const char* audio;
};
// Indexed by format number: each entry's format equals its position, which the round trip relies
// on when it uses the parameter as an index.
const FormatCase kFormats[] = {
    {0, "asf", "wmv2", "wmav2"},     {1, "flv", "flv1", "mp3"}, {2, "avi", "mpeg4", "mp3"},
    {3, "mpeg", "mpeg1video", "mp2"}, {4, "mp4", "h264", "aac"},
};

// The parameter is a format number and a picture size; each test gets its own temporary folder.
class RoundTrip : public ::testing::TestWithParam<std::tuple<int, QSize>> {
protected:
    QTemporaryDir dir;
};

TEST_P(RoundTrip, WritesAndReadsBack)
{
    const FormatCase& fc = kFormats[std::get<0>(GetParam())];
    const int w = std::get<1>(GetParam()).width(), h = std::get<1>(GetParam()).height();
    // The extension comes from the encoder's own table, so the file name matches the format.
    const std::string path = (dir.path() + "/movie").toStdString() + av::formatExtension(fc.format);
    constexpr int kFrames = 30;

    std::string error;
    // Arguments after the size are 1000 kbps and 30 frames per second; on failure the reason is
    // written to error.
    auto enc = av::ffmpegLibrary().createEncoder(fc.format, path, w, h, 1000, 30, &error);
    ASSERT_TRUE(enc) << error;
    // Only format 0 is given bottom-up pixels, so the flipped path is exercised in one container.
    ASSERT_EQ(writeMovie(*enc, kFrames, fc.format == 0), Status::Ok) << enc->lastError();
    EXPECT_EQ(enc->status(), Status::Ok);

    // What ffprobe sees.
    const ProbeResult pr = probeAll(path);
    EXPECT_NE(pr.formatName.find(fc.container), std::string::npos) << pr.formatName;
    auto v = pr.first("video"), a = pr.first("audio");
    EXPECT_EQ(v["codec_name"], fc.video);
    EXPECT_EQ(v["width"], std::to_string(w));
    EXPECT_EQ(v["height"], std::to_string(h));
    EXPECT_EQ(v["r_frame_rate"], "30/1");
    // The frame count may be off by one from the 30 written and still pass.
    EXPECT_NEAR(std::atoi(v["nb_read_frames"].c_str()), kFrames, 1);
    EXPECT_EQ(a["codec_name"], fc.audio);
    EXPECT_EQ(a["sample_rate"], "44100");
    EXPECT_EQ(a["channels"], "2");

    // What our reader sees: the pictures upright, the sound as long as the
    // pictures.
    auto r = av::ffmpegLibrary().openReader(path, &error);
    ASSERT_TRUE(r) << error;
    const Decoded pictures = decode(*r, 0, av::kMaxTicks, true, false, true);
    ASSERT_EQ(pictures.status, Status::Ok) << r->lastError();
    // Same tolerance of one frame as for ffprobe.
    EXPECT_NEAR(double(pictures.frames.size()), kFrames, 1.0);
    ASSERT_FALSE(pictures.frames.empty());
    for (size_t i : {size_t(0), pictures.frames.size() / 2, pictures.frames.size() - 1}) {
        const Bitmap32& f = pictures.frames[i];
        ASSERT_EQ(f.width(), w);
        ASSERT_EQ(f.height(), h);
        // Sampled 3/8 and 7/8 down the centre column, inside the red and blue halves and away from
        // both the green bar and the boundary: at h = 240 these are rows 90 and 210, the bar
        // covering rows 56 to 63.
        const Color32 top = f.pixel(w / 2, h / 2 - h / 8), bottom = f.pixel(w / 2, h - h / 8);
        // Loose thresholds allow for lossy coding; a picture stored upside down swaps red and blue
        // and fails here.
        EXPECT_GT(redOf(top), 180) << i;
        EXPECT_LT(blueOf(top), 80) << i;
        EXPECT_GT(blueOf(bottom), 180) << i;
        EXPECT_LT(redOf(bottom), 80) << i;
    }
    const Decoded sound = decode(*r, 0, av::kMaxTicks, false, true);
    ASSERT_EQ(sound.status, Status::Ok) << r->lastError();
    // The pictures end one frame after the last frame's time; the sound must end within 0.05 s of
    // that.
    const int64_t pictureEnd = pictures.frameTimes.back() + kFrame;
    EXPECT_NEAR(double(sound.soundEnd()), double(pictureEnd), 0.05 * kTicksPerSecond);
    EXPECT_NEAR(double(sound.soundStart()), 0.0, 0.05 * kTicksPerSecond);
}

// Five formats by two sizes: ten cases.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4),
                                            // 434 x 324: rows that are no multiple of the
                                            // vector width, half-width chroma of odd size.
                                            ::testing::Values(QSize(320, 240), QSize(434, 324))),
                         [](const auto& info) {
                             const QSize s = std::get<1>(info.param);
                             // Test names are the extension without its first character, then the
                             // size, such as <ext>_434x324.
                             return std::string(av::formatExtension(std::get<0>(info.param)) + 1) + "_" +
                                    std::to_string(s.width()) + "x" + std::to_string(s.height());
                         });

TEST(Encoder, SmallestAndLargestSizes)
{
    QTemporaryDir dir;
    const struct {
        int format, w, h, kbps;
    } cases[] = {{4, 1024, 768, 300}, {0, 240, 160, 2000}, {3, 460, 300, 300}};
    for (const auto& c : cases) {
        const std::string path = (dir.path() + "/m").toStdString() + av::formatExtension(c.format);
        auto enc = av::ffmpegLibrary().createEncoder(c.format, path, c.w, c.h, c.kbps);
        ASSERT_TRUE(enc);
        ASSERT_EQ(writeMovie(*enc, 4), Status::Ok) << enc->lastError();
        auto r = av::ffmpegLibrary().openReader(path);
        ASSERT_TRUE(r);
        const Decoded d = decode(*r, 0, av::kMaxTicks, true, false, true);
        ASSERT_EQ(d.frames.size(), 4u) << path;
        EXPECT_EQ(d.frames[0].width(), c.w);
        EXPECT_EQ(d.frames[0].height(), c.h);
    }
}

TEST(Encoder, RefusesBadSettings)
{
    QTemporaryDir dir;
    const std::string ok = (dir.path() + "/x.avi").toStdString();
    struct Case {
        int format;
        std::string path;
        int w, h, kbps, fps;
    } cases[] = {
        {-1, ok, 320, 240, 1000, 30},
        {5, ok, 320, 240, 1000, 30},
        {2, ok, 321, 240, 1000, 30},
        {2, ok, 8, 8, 1000, 30},
        {2, ok, 8192, 240, 1000, 30},
        {2, ok, 320, 240, 0, 30},
        {2, ok, 320, 240, 1000, 25},
        {2, "", 320, 240, 1000, 30},
        {2, (dir.path() + "/no/such/folder/x.avi").toStdString(), 320, 240, 1000, 30},
        {2, dir.path().toStdString(), 320, 240, 1000, 30},
        {2, "/dev/null", 320, 240, 1000, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.format) + " " + std::to_string(c.w));
        std::string error;
        // A refusal must both return no encoder and give a reason.
        EXPECT_FALSE(av::ffmpegLibrary().createEncoder(c.format, c.path, c.w, c.h, c.kbps, c.fps, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Encoder, CallsOutOfOrderAndBadSoundAreRefused)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/x.mpg").toStdString();
    auto enc = av::ffmpegLibrary().createEncoder(3, path, 320, 240, 1000);
    ASSERT_TRUE(enc);
    const Bitmap32 f = testFrame(320, 240, 0);
    // 1470 sample frames, 5880 bytes.
    const std::vector<uint8_t> pcm = toneChunk(0, 1470);
    // Before beginWrite every write and endWrite returns WrongState.
    EXPECT_EQ(enc->writeVideoFrame(0, f.bits()), Status::WrongState);
    EXPECT_EQ(enc->writeAudio(0, pcm.data(), 5880), Status::WrongState);
    EXPECT_EQ(enc->endWrite(), Status::WrongState);
    EXPECT_EQ(enc->status(), Status::Ok);  // the caller's slips are not the file's failure

    auto enc2 = av::ffmpegLibrary().createEncoder(3, path, 320, 240, 1000);
    ASSERT_TRUE(enc2);
    ASSERT_EQ(enc2->beginWrite(), Status::Ok);
    EXPECT_EQ(enc2->beginWrite(), Status::WrongState);
    // 5878 is not a multiple of 4 bytes, so it ends in the middle of a sample frame.
    EXPECT_EQ(enc2->writeAudio(0, pcm.data(), 5878), Status::InvalidArgument);  // half a sample frame
    EXPECT_EQ(enc2->writeAudio(0, nullptr, 8), Status::InvalidArgument);
    EXPECT_EQ(enc2->writeAudio(-1, pcm.data(), 8), Status::InvalidArgument);
    EXPECT_EQ(enc2->writeVideoFrame(0, nullptr), Status::InvalidArgument);
    EXPECT_EQ(enc2->writeVideoFrame(-5, f.bits()), Status::InvalidArgument);
    // An empty chunk is accepted as doing nothing.
    EXPECT_EQ(enc2->writeAudio(0, pcm.data(), 0), Status::Ok);
    // Holes of hours are broken times: refused, not filled.
    EXPECT_EQ(enc2->writeVideoFrame(0, f.bits()), Status::Ok);
    EXPECT_EQ(enc2->writeVideoFrame(av::kMaxTicks, f.bits()), Status::InvalidArgument);
    EXPECT_EQ(enc2->writeAudio(av::kMaxTicks, pcm.data(), 8), Status::InvalidArgument);
    // After the refused calls the encoder still accepts the next frame, so a refusal leaves its
    // state unchanged.
    EXPECT_EQ(enc2->writeVideoFrame(kFrame, f.bits()), Status::Ok);
    EXPECT_EQ(enc2->endWrite(), Status::Ok);
    EXPECT_EQ(enc2->status(), Status::Ok);
    // Once ended, the encoder accepts no more writes.
    EXPECT_EQ(enc2->writeVideoFrame(0, f.bits()), Status::WrongState);
}

// Frame numbers come from the times: a repeated number is dropped, a gap is
// filled with the last picture.  The same whether the pixels are written
// directly or converted ahead (on another thread, as a production does).
TEST(Encoder, FramesFollowTheirTimes)
{
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "converted ahead" : "written directly");
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/x.avi").toStdString();
        auto enc = av::ffmpegLibrary().createEncoder(2, path, 320, 240, 2000);
        ASSERT_TRUE(enc);
        ASSERT_EQ(enc->beginWrite(), Status::Ok);
        const Color32 colours[] = {color32(255, 0, 0), color32(0, 255, 0), color32(0, 0, 255),
                                   color32(255, 255, 0)};
        // Frame numbers 0, 1, 1 (dropped), 5 (2..4 repeat frame 1), 6.
        const struct {
            int64_t time;
            int colour;
        } writes[] = {{0, 0}, {333333, 1}, {400000, 2}, {5 * kFrame + 1000, 2}, {6 * kFrame - 1000, 3}};
        for (const auto& wr : writes) {
            Bitmap32 b(320, 240, colours[wr.colour]);
            if (!ahead) {
                ASSERT_EQ(enc->writeVideoFrame(wr.time, b.bits()), Status::Ok);
                continue;
            }
            std::unique_ptr<av::Encoder::ConvertedPicture> picture;
            // The conversion runs on another thread and is joined before the write; the picture
            // passes by unique_ptr into writeConvertedFrame.
            std::thread([&] { picture = enc->convertPicture(b.bits()); }).join();
            ASSERT_EQ(enc->writeConvertedFrame(wr.time, std::move(picture)), Status::Ok);
        }
        if (ahead) {
            // A missing converted picture is refused like a null pixel pointer.
            EXPECT_EQ(enc->writeConvertedFrame(7 * kFrame, nullptr), Status::InvalidArgument);
        }
        // Seven frames of sound (7 * 1470 samples) in one chunk, to cover frames 0..6.
        const std::vector<uint8_t> pcm = toneChunk(0, 7 * 1470);
        ASSERT_EQ(enc->writeAudio(0, pcm.data(), int64_t(pcm.size())), Status::Ok);
        ASSERT_EQ(enc->endWrite(), Status::Ok) << enc->lastError();

        auto r = av::ffmpegLibrary().openReader(path);
        ASSERT_TRUE(r);
        const Decoded d = decode(*r, 0, av::kMaxTicks, true, false, true);
        ASSERT_EQ(d.frames.size(), 7u);
        // Frame 2's own blue write was dropped as a repeat of number 1, so frames 2..4 repeat
        // green; the second blue write becomes frame 5.
        const int expected[] = {0, 1, 1, 1, 1, 2, 3};
        for (size_t i = 0; i < 7; ++i) {
            const Color32 c = d.frames[i].pixel(160, 120), want = colours[expected[i]];
            EXPECT_NEAR(redOf(c), redOf(want), 40) << i;
            EXPECT_NEAR(greenOf(c), greenOf(want), 40) << i;
            EXPECT_NEAR(blueOf(c), blueOf(want), 40) << i;
        }
    }
}

// A sound chunk later than the sound so far is preceded by silence.
TEST(Encoder, SoundGapBecomesSilence)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/x.avi").toStdString();
    auto enc = av::ffmpegLibrary().createEncoder(2, path, 320, 240, 1000);
    ASSERT_TRUE(enc);
    ASSERT_EQ(enc->beginWrite(), Status::Ok);
    const Bitmap32 f = testFrame(320, 240, 0);
    // 30 frames: one second of pictures, longer than the sound.
    for (int n = 0; n < 30; ++n)
        ASSERT_EQ(enc->writeVideoFrame(av::ticksOfFrameNumber(n), f.bits()), Status::Ok);
    // 22050 samples are 0.5 s at 44100 Hz.
    const std::vector<uint8_t> pcm = toneChunk(0, 22050);  // half a second
    ASSERT_EQ(enc->writeAudio(0, pcm.data(), int64_t(pcm.size())), Status::Ok);
    // The second chunk starts at 0.75 s, after a 0.25 s gap, and is a fifth as long: 4410 samples,
    // 0.1 s.
    ASSERT_EQ(enc->writeAudio(kTicksPerSecond / 2 + kTicksPerSecond / 4, pcm.data(), int64_t(pcm.size()) / 5),
              Status::Ok);
    ASSERT_EQ(enc->endWrite(), Status::Ok);
    auto r = av::ffmpegLibrary().openReader(path);
    ASSERT_TRUE(r);
    const Decoded d = decode(*r, 0, av::kMaxTicks, false, true);
    // 0.5 s tone, 0.25 s silence, 0.1 s tone.
    EXPECT_NEAR(double(d.soundEnd() - d.soundStart()), 0.85 * kTicksPerSecond, 0.04 * kTicksPerSecond);
    // Reads every 16-bit value (both channels) from byte from * rate * 4 to to * rate * 4 and
    // returns the largest magnitude; the decoded sound is taken to start at 0.
    auto level = [&](double from, double to) {
        int peak = 0;
        for (size_t i = size_t(from * av::kSampleRate) * 4; i < size_t(to * av::kSampleRate) * 4; i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(d.pcm[i] | d.pcm[i + 1] << 8)))));
        return peak;
    };
    EXPECT_GT(level(0.1, 0.4), 3000);
    // The windows stay clear of the edges of the tone (0 to 0.5 s and 0.75 to 0.85 s) and of the
    // silence between them.
    EXPECT_LT(level(0.58, 0.72), 300);
    EXPECT_GT(level(0.77, 0.83), 3000);
}

// A write that fails on the disk is reported with the system's reason, and
// the first failure stays.
TEST(Encoder, WriteFailureIsReported)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/x.avi").toStdString();
    // The file size limit is set only in the forked child, so the test runner's own files are not
    // limited.
    const pid_t pid = zib::test::forkAlone();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A file size limit of 32 KB: writes past it fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {32768, 32768};
        setrlimit(RLIMIT_FSIZE, &lim);
        auto enc = av::ffmpegLibrary().createEncoder(2, path, 320, 240, 2000);
        // Distinct exit codes tell the parent which step failed: 10 no encoder, 11 beginWrite, 20
        // plus the status for a wrong failure.
        if (!enc)
            _exit(10);
        if (enc->beginWrite() != Status::Ok)
            _exit(11);
        Status st = Status::Ok;
        const std::vector<uint8_t> pcm = toneChunk(0, 1470);
        // Writes stop at the first non-Ok status; up to 300 frames at 2000 kbps, the bar moving 28
        // pixels a frame.
        for (int n = 0; n < 300 && st == Status::Ok; ++n) {
            const Bitmap32 f = testFrame(320, 240, n * 7);
            st = enc->writeVideoFrame(av::ticksOfFrameNumber(n), f.bits());
            if (st == Status::Ok)
                st = enc->writeAudio(int64_t(n) * 1470 * kTicksPerSecond / av::kSampleRate, pcm.data(),
                                     int64_t(pcm.size()));
        }
        const Status end = enc->endWrite();
        // The first failure must stay as the status, with a message and EFBIG as the system error,
        // even after endWrite.
        const bool kept =
            enc->status() == Status::WriteFailed && !enc->lastError().empty() && enc->systemError() == EFBIG;
        // _exit leaves the child without running the exit handlers it shares with the parent.
        _exit(st == Status::WriteFailed && end == Status::WriteFailed && kept ? 0 : 20 + int(st));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must have exited rather than died of a signal before its code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A movie into which no picture was written is not finished as a movie:
// endWrite refuses it, for every format, also when sound was written.
TEST(Encoder, FileWithoutAFrameIsRefused)
{
    QTemporaryDir dir;
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.container);
        const std::string path = (dir.path() + "/empty" + av::formatExtension(f.format)).toStdString();
        // A small picture at 500 kbps; sound is written but no picture, and endWrite must answer
        // NoStream.
        auto enc = av::ffmpegLibrary().createEncoder(f.format, path, 64, 48, 500);
        ASSERT_TRUE(enc);
        ASSERT_EQ(enc->beginWrite(), Status::Ok);
        const std::vector<uint8_t> pcm = toneChunk(0, 1470);
        EXPECT_EQ(enc->writeAudio(0, pcm.data(), int64_t(pcm.size())), Status::Ok);
        EXPECT_EQ(enc->endWrite(), Status::NoStream);
        EXPECT_EQ(enc->status(), Status::NoStream);
        EXPECT_FALSE(enc->lastError().empty());
    }
}

}  // namespace
}  // namespace zib::avtest
