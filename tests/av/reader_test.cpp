// The FFmpeg reader on the clips made at build time.
#include "tests/av/av_test_support.h"

#include "av/media_open.h"
#include "av/picture_pool.h"
#include "av/zibav.h"
#include "tests/common/event_wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::avtest {
namespace {

using av::kTicksPerSecond;
using av::Status;

// Integer division truncates, and the +1 makes this at least one sample frame long. It is the
// tolerance used for sound times.
constexpr int64_t kSample = kTicksPerSecond / av::kSampleRate + 1;  // one sample frame, rounded up

// Uses EXPECT rather than ASSERT, so a failure records the name and the error text and still
// returns the null reader; each caller asserts on it.
std::unique_ptr<av::Reader> openClip(const std::string& name)
{
    std::string error;
    auto r = av::ffmpegLibrary().openReader(clip(name), &error);
    EXPECT_TRUE(r) << name << ": " << error;
    return r;
}

// Every chunk of sound begins where the one before it ended.
void expectContinuous(const Decoded& d)
{
    int64_t bytes = 0;
    for (size_t i = 0; i < d.soundTimes.size(); ++i) {
        EXPECT_EQ(d.soundBytes[i] % 4, 0);
        const int64_t expected = d.soundTimes[0] + bytes * kTicksPerSecond / av::kBytesPerSecond;
        EXPECT_NEAR(double(d.soundTimes[i]), double(expected), double(kSample)) << "chunk " << i;
        bytes += d.soundBytes[i];
    }
}

// Each case gives a stream timestamp, the stream's start time, its time base num/den, and the
// ticks wanted for (pts - start) * num / den seconds. {95000, 5000, 1, 90000} is 90000/90000 = 1
// s. {10, 0, 1, 30} is 1/3 s, 3333333.3 ticks, rounded to 3333333. Times before the start give 0
// and results too large give kMaxTicks. A missing pts or a zero num or den gives kNoTime.
TEST(StreamTicks, ConvertsAndClamps)
{
    struct Case {
        int64_t pts, start;
        int num, den;
        int64_t want;
    } cases[] = {
        {90000, 0, 1, 90000, kTicksPerSecond},
        {95000, 5000, 1, 90000, kTicksPerSecond},
        {10, 0, 1, 30, 3333333},                 // rounded to nearest
        {1, 0, 1, 3, 3333333},
        {4999, 5000, 1, 90000, 0},               // before the start: 0
        {100, av::kNoTime, 1, 1000, 1000000},   // no start time counts as 0
        {av::kNoTime, 0, 1, 1000, av::kNoTime},
        {100, 0, 0, 1000, av::kNoTime},
        {100, 0, 1, 0, av::kNoTime},
        {INT64_MAX, INT64_MIN + 1, 1, 1, av::kMaxTicks},  // no overflow
        {INT64_MIN + 1, INT64_MAX, 1, 1, 0},
        {INT64_MAX, 0, INT32_MAX, 1, av::kMaxTicks},
    };
    for (const Case& c : cases)
        EXPECT_EQ(av::streamTicks(c.pts, c.start, c.num, c.den), c.want) << c.pts << " " << c.start;
}

TEST(StreamTicks, FrameNumbers)
{
    // Frames run at 30 per second: frame 1 is 333333 ticks and frame 30 is one second.
    EXPECT_EQ(av::ticksOfFrameNumber(0), 0);
    EXPECT_EQ(av::ticksOfFrameNumber(1), 333333);
    EXPECT_EQ(av::ticksOfFrameNumber(30), kTicksPerSecond);
    // Frame numbers turned into ticks and back come out unchanged, up to 107999, the last frame of
    // an hour.
    for (int64_t n : {0, 1, 2, 29, 30, 31, 1000, 107999})
        EXPECT_EQ(av::frameNumberOfTicks(av::ticksOfFrameNumber(n)), n);
    // Ticks round to the nearest frame. Half a frame is 166666.5 ticks, so 166666 is frame 0 and
    // 166667 is frame 1.
    EXPECT_EQ(av::frameNumberOfTicks(166666), 0);
    EXPECT_EQ(av::frameNumberOfTicks(166667), 1);
    // Negative times and frame numbers clamp to 0; INT64_MAX clamps to kMaxTicks or to its frame
    // number.
    EXPECT_EQ(av::frameNumberOfTicks(-5), 0);
    EXPECT_EQ(av::frameNumberOfTicks(INT64_MAX), av::frameNumberOfTicks(av::kMaxTicks));
    EXPECT_EQ(av::ticksOfFrameNumber(INT64_MAX), av::kMaxTicks);
    EXPECT_EQ(av::ticksOfFrameNumber(-3), 0);
}

// Whole clips of every kind: streams, frame times from 0, sound continuous
// and reaching past the last picture.
TEST(Reader, DecodesWholeClips)
{
    // Each case gives the clip, whether a video and a sound stream are expected, and its frame
    // count. tone.mp3 has no pictures.
    struct Case {
        const char* name;
        bool video, audio;
        int frames;
    } cases[] = {
        {"avi_mpeg4_mp3.avi", true, true, 60}, {"asf_wmv2.wmv", true, true, 60},
        {"mpeg1.mpg", true, true, 60},         {"late_audio.mkv", true, true, 60},
        {"no_audio.avi", true, false, 60},     {"start_offset.mkv", true, true, 60},
        {"tone.mp3", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZIB_REQUIRE_CLIP(clip(c.name));
        auto r = openClip(c.name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->hasVideo(), c.video);
        EXPECT_EQ(r->hasAudio(), c.audio);
        if (c.video) {
            EXPECT_EQ(r->width(), 320);
            EXPECT_EQ(r->height(), 240);
        }
        // Every case must report at least 2 s less 10 ms.
        EXPECT_GE(r->duration(), 2 * kTicksPerSecond - 10 * av::kTicksPerMs);
        const Decoded d = decode(*r, 0, av::kMaxTicks);
        EXPECT_EQ(d.status, Status::Ok) << r->lastError();
        // The count must be within one of the expected count.
        EXPECT_NEAR(double(d.frameTimes.size()), c.frames, 1.0);
        if (c.video) {
            ASSERT_FALSE(d.frameTimes.empty());
            EXPECT_EQ(d.frameTimes[0], 0);
            // In order, 1/30 s apart (to the millisecond of the container);
            // an encoder may have left out a frame.
            for (size_t i = 1; i < d.frameTimes.size(); ++i) {
                const int64_t gap = d.frameTimes[i] - d.frameTimes[i - 1];
                EXPECT_GE(gap, kFrame - av::kTicksPerMs) << i;
                EXPECT_LE(gap, 2 * kFrame + av::kTicksPerMs) << i;
            }
            // The last frame lies between the times of frames 59 and 60, with 1 ms either way.
            EXPECT_GE(d.frameTimes.back(), 59 * kFrame - av::kTicksPerMs);
            EXPECT_LE(d.frameTimes.back(), 60 * kFrame + av::kTicksPerMs);
        }
        if (c.audio) {
            ASSERT_FALSE(d.soundTimes.empty());
            expectContinuous(d);
            if (c.video) {
                // The sound runs at least to the end of the last picture, one frame past that
                // picture's start.
                EXPECT_GE(d.soundEnd(), d.frameTimes.back() + kFrame);
            }
        } else {
            EXPECT_TRUE(d.soundTimes.empty());
        }
    }
}

TEST(Reader, RangeStartsAndEndsWhereAsked)
{
    for (const char* name : {"avi_mpeg4_mp3.avi", "asf_wmv2.wmv", "mpeg1.mpg", "start_offset.mkv"}) {
        SCOPED_TRACE(name);
        ZIB_REQUIRE_CLIP(clip(name));
        auto r = openClip(name);
        ASSERT_TRUE(r);
        // 0.5 s to 1.5 s with the end included: frames 15 to 45 at 30 per second, 31 in all.
        const int64_t start = 5 * kTicksPerSecond / 10, end = 15 * kTicksPerSecond / 10;
        const Decoded d = decode(*r, start, end);
        ASSERT_EQ(d.status, Status::Ok) << r->lastError();
        ASSERT_FALSE(d.frameTimes.empty());
        EXPECT_GE(d.frameTimes.front(), start);
        // The first frame is the first at or after start, so it lies less than one frame past it.
        EXPECT_LT(d.frameTimes.front(), start + kFrame);
        EXPECT_LE(d.frameTimes.back(), end);
        EXPECT_GT(d.frameTimes.back(), end - kFrame);
        EXPECT_NEAR(double(d.frameTimes.size()), 31.0, 1.0);
        // Sound from start, at least one frame past the last picture, not
        // much more.
        EXPECT_NEAR(double(d.soundStart()), double(start), double(kSample));
        expectContinuous(d);
        EXPECT_GE(d.soundEnd(), d.frameTimes.back() + kFrame);
        // The sound stops no later than one frame and one sample past end.
        EXPECT_LE(d.soundEnd(), end + kFrame + kSample);
    }
}

// A seek into the middle of a group of pictures gives exactly the frame that
// a decode from the start gives there.
TEST(Reader, SeekIntoGroupGivesExactFrame)
{
    for (const char* name : {"avi_mpeg4_mp3.avi", "asf_wmv2.wmv", "mpeg1.mpg"}) {
        SCOPED_TRACE(name);
        ZIB_REQUIRE_CLIP(clip(name));
        auto r = openClip(name);
        ASSERT_TRUE(r);
        // A full decode with the pictures kept, used as the reference for each seek.
        const Decoded all = decode(*r, 0, av::kMaxTicks, true, false, true);
        ASSERT_EQ(all.status, Status::Ok);
        ASSERT_GE(all.frames.size(), 50u);
        // Frames 7, 22 and 44 lie inside groups. k - 1 is used below, so k must be at least 1.
        for (size_t k : {size_t(7), size_t(22), size_t(44)}) {
            SCOPED_TRACE(k);
            // Exactly at the frame's time and just after the frame before.
            for (int64_t start : {all.frameTimes[k], all.frameTimes[k - 1] + 1}) {
                Decoded d = decode(*r, start, start + 3 * kFrame, true, false, true);
                ASSERT_EQ(d.status, Status::Ok);
                ASSERT_FALSE(d.frames.empty());
                EXPECT_EQ(d.frameTimes[0], all.frameTimes[k]);
                // The picture itself must match the one from the decode from 0, not just its time.
                EXPECT_TRUE(d.frames[0] == all.frames[k]);
            }
        }
    }
}

// Times in start_offset.mkv are counted from the file's start. Asking for 1 s therefore gives the
// frame at 1 s within 2 ticks, and the sound starts there too.
TEST(Reader, FileWithLateStartTimeBeginsAtZero)
{
    ZIB_REQUIRE_CLIP(clip("start_offset.mkv"));
    auto r = openClip("start_offset.mkv");
    ASSERT_TRUE(r);
    Decoded d = decode(*r, kTicksPerSecond, kTicksPerSecond + 10 * kFrame);
    ASSERT_EQ(d.status, Status::Ok);
    ASSERT_FALSE(d.frameTimes.empty());
    EXPECT_NEAR(double(d.frameTimes[0]), double(kTicksPerSecond), 2.0);
    EXPECT_NEAR(double(d.soundStart()), double(kTicksPerSecond), double(kSample));
}

// The sound of late_audio.mkv begins about 0.5 s in and keeps that time, within 50 ms, instead of
// being moved to 0.
TEST(Reader, SoundThatStartsLateKeepsItsTime)
{
    ZIB_REQUIRE_CLIP(clip("late_audio.mkv"));
    auto r = openClip("late_audio.mkv");
    ASSERT_TRUE(r);
    const Decoded d = decode(*r, 0, av::kMaxTicks);
    ASSERT_EQ(d.status, Status::Ok);
    ASSERT_FALSE(d.soundTimes.empty());
    EXPECT_NEAR(double(d.soundStart()), 0.5 * kTicksPerSecond, 0.05 * kTicksPerSecond);
    expectContinuous(d);
    EXPECT_GE(d.soundEnd(), d.frameTimes.back() + kFrame);
}

TEST(Reader, NullSinkSkipsThatStream)
{
    ZIB_REQUIRE_CLIP(clip("avi_mpeg4_mp3.avi"));
    auto r = openClip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(r);
    // Sound only: no pictures, and the sound ends about one frame past the 1 s asked, as in every
    // range.
    Decoded sound = decode(*r, 0, kTicksPerSecond, false, true);
    EXPECT_EQ(sound.status, Status::Ok);
    EXPECT_TRUE(sound.frameTimes.empty());
    EXPECT_NEAR(double(sound.soundEnd()), double(kTicksPerSecond + kFrame), double(kSample));
    // The same reader again, from the start, pictures only.
    Decoded pictures = decode(*r, 0, kTicksPerSecond, true, false);
    EXPECT_EQ(pictures.status, Status::Ok);
    EXPECT_NEAR(double(pictures.frameTimes.size()), 31.0, 1.0);
    EXPECT_EQ(pictures.frameTimes[0], 0);
    // With both sinks null the copy still runs to Ok, while a start after the end is refused as
    // InvalidArgument.
    EXPECT_EQ(r->copy(0, 10, nullptr, nullptr), Status::Ok);
    EXPECT_EQ(r->copy(10, 5, nullptr, nullptr), Status::InvalidArgument);
}

TEST(Reader, AbortFromInsideACallback)
{
    ZIB_REQUIRE_CLIP(clip("avi_mpeg4_mp3.avi"));
    auto r = openClip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(r);
    int frames = 0, soundAfter = 0;
    const Status st = r->copy(
        0, av::kMaxTicks,
        [&](int64_t, const Bitmap32&) {
            // The fifth picture sets the abort flag from inside the callback. The copy must stop
            // there and deliver no more sound.
            if (++frames == 5)
                r->setAbort();
            return 0;
        },
        [&](int64_t, const uint8_t*, int32_t) {
            // Counts the sound chunks delivered after the fifth picture; none are expected.
            soundAfter += frames >= 5;
            return 0;
        });
    EXPECT_EQ(st, Status::Aborted);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(soundAfter, 0);
    // Stays aborted until cleared.
    EXPECT_TRUE(r->aborted());
    // The flag stays set, so this decode fails as Aborted. After it is cleared, the next decode
    // runs to Ok.
    EXPECT_EQ(decode(*r, 0, kTicksPerSecond).status, Status::Aborted);
    r->setAbort(false);
    EXPECT_EQ(decode(*r, 0, kTicksPerSecond).status, Status::Ok);

    // A callback's non-zero answer stops as well.
    frames = 0;
    // Returning -1 on the third picture stops the copy as Aborted after three pictures.
    EXPECT_EQ(r->copy(0, av::kMaxTicks, [&](int64_t, const Bitmap32&) { return ++frames == 3 ? -1 : 0; }, nullptr),
              Status::Aborted);
    EXPECT_EQ(frames, 3);
}

// A handshake fixes the order of events. The frame callback marks the first frame and then blocks
// until the other thread has set the abort. The copy therefore sees the flag before a second
// picture and stops after one frame.
TEST(Reader, AbortFromAnotherThread)
{
    ZIB_REQUIRE_CLIP(clip("avi_mpeg4_mp3.avi"));
    auto r = openClip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(r);
    std::mutex m;
    std::condition_variable cv;
    bool firstFrame = false, abortSet = false;
    std::thread other([&] {
        std::unique_lock lock(m);
        // The predicate guards against spurious wake-ups and against a notify sent before the wait
        // began.
        cv.wait(lock, [&] { return firstFrame; });
        r->setAbort();
        abortSet = true;
        cv.notify_all();
    });
    int frames = 0;
    const Status st = r->copy(0, av::kMaxTicks,
                              [&](int64_t, const Bitmap32&) {
                                  ++frames;
                                  std::unique_lock lock(m);
                                  firstFrame = true;
                                  cv.notify_all();
                                  cv.wait(lock, [&] { return abortSet; });
                                  return 0;
                              },
                              nullptr);
    // Joined before the checks, so the thread has finished with r.
    other.join();
    EXPECT_EQ(st, Status::Aborted);
    EXPECT_EQ(frames, 1);
}

// red_blue.avi is red at the top and blue at the bottom, so a picture upside down would swap the
// two checks. Alpha must be fully opaque.
TEST(Reader, PicturesComeUpright)
{
    ZIB_REQUIRE_CLIP(clip("red_blue.avi"));
    auto r = openClip("red_blue.avi");
    ASSERT_TRUE(r);
    const Decoded d = decode(*r, 0, kFrame, true, false, true);
    ASSERT_FALSE(d.frames.empty());
    const Bitmap32& f = d.frames[0];
    EXPECT_GT(redOf(f.pixel(160, 40)), 200);
    EXPECT_LT(blueOf(f.pixel(160, 40)), 60);
    EXPECT_GT(blueOf(f.pixel(160, 200)), 200);
    EXPECT_LT(redOf(f.pixel(160, 200)), 60);
    EXPECT_EQ(alphaOf(f.pixel(0, 0)), 255);
}

// Each test gets its own temporary folder for the files it writes; path() builds a name inside it.
class BadFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    void write(const std::string& p, const std::string& bytes) const
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads up to n bytes of src and shortens the result to what was read when the file is
    // shorter.
    std::string head(const std::string& src, size_t n) const
    {
        std::ifstream in(src, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), std::streamsize(n));
        bytes.resize(size_t(in.gcount()));
        return bytes;
    }
};

// Missing, empty, cut-off or non-media files give a failure, never a crash.
TEST_F(BadFiles, FailCleanly)
{
    ZIB_REQUIRE_CLIP(clip("avi_mpeg4_mp3.avi"));
    const std::string avi = clip("avi_mpeg4_mp3.avi");
    const auto size = std::filesystem::file_size(avi);
    write(path("empty.avi"), "");
    write(path("text.avi"), "this is not a movie\n");
    write(path("head.avi"), head(avi, 600));
    write(path("half.avi"), head(avi, size / 2));
    // A full copy with every 97th byte from offset 8000 on flipped by xor 0x5A, leaving the start
    // of the file as it was.
    std::string garbled = head(avi, size);
    for (size_t i = 8000; i < garbled.size(); i += 97)
        garbled[i] = char(garbled[i] ^ 0x5A);
    write(path("garbled.avi"), garbled);

    // mayOpen marks the cut-off copies, whose header may be whole. Every other case must fail at
    // the open.
    struct Case {
        std::string path;
        bool mayOpen;  // opening may work; the decode must then fail
    } cases[] = {
        {path("missing.avi"), false}, {path("empty.avi"), false},     {path("text.avi"), false},
        {path("head.avi"), true},     {path("half.avi"), true},        {dir.path().toStdString(), false},
        {"/dev/zero", false},         {"http://127.0.0.1:9/clip.avi", false},
        {"concat:" + avi + "|" + avi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto r = av::ffmpegLibrary().openReader(c.path, &error);
        // A failed open must give a reason. An open that works must be one that is allowed to, and
        // its decode must then end as an error, not as an abort, with lastError set. The http
        // address and the concat: list are among the cases refused at the open.
        if (!r) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_TRUE(c.mayOpen);
        const Decoded d = decode(*r, 0, av::kMaxTicks);
        EXPECT_NE(d.status, Status::Ok);
        EXPECT_NE(d.status, Status::Aborted);
        EXPECT_FALSE(r->lastError().empty());
    }
    // A damaged middle is passed over or reported, but never crashes.
    if (auto r = av::ffmpegLibrary().openReader(path("garbled.avi")))
        decode(*r, 0, av::kMaxTicks);
}

TEST_F(BadFiles, LocalNameWithColonIsAFile)
{
    ZIB_REQUIRE_CLIP(clip("no_audio.avi"));
    // A local path with http: in its file name must open as a file, not as an address.
    const std::string p = path("http:clip.avi");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(clip("no_audio.avi")), QString::fromStdString(p)));
    auto r = av::ffmpegLibrary().openReader(p);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hasVideo());
}

// A pipe or device put where a media file was expected is refused at once,
// without waiting for a writer.
TEST_F(BadFiles, PipeIsRefusedWithoutBlocking)
{
    const std::string fifo = path("clip.avi");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on another thread, so an open that blocks shows up as a timeout rather than a
    // hung test.
    auto result = std::async(std::launch::async, [&] {
        std::string error;
        const bool opened = av::ffmpegLibrary().openReader(fifo, &error) != nullptr;
        return std::make_pair(opened, error);
    });
    if (result.wait_for(std::chrono::milliseconds(test::kEventTimeoutMs)) != std::future_status::ready) {
        // Unblock the reader so that the test can end, then fail.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "opening a pipe blocked";
    }
    const auto [opened, error] = result.get();
    EXPECT_FALSE(opened);
    // The refusal must name its reason.
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// Playlists and lists that name other files are refused, whatever their
// name says: a ".mp4" must not pull another file into a movie.
TEST_F(BadFiles, PlaylistsAndListsAreRefused)
{
    // inner.avi is a real clip that both the playlist and the list name; both files carry a .mp4
    // name.
    ZIB_REQUIRE_CLIP(clip("no_audio.avi"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(clip("no_audio.avi")), QString::fromStdString(path("inner.avi"))));
    write(path("hls.mp4"), "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\ninner.avi\n"
                           "#EXT-X-ENDLIST\n");
    write(path("list.mp4"), "ffconcat version 1.0\nfile inner.avi\nfile inner.avi\n");
    for (const char* name : {"hls.mp4", "list.mp4"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto r = av::ffmpegLibrary().openReader(path(name), &error);
        EXPECT_FALSE(r);
        EXPECT_FALSE(error.empty());
        Bitmap32 grab;
        EXPECT_FALSE(av::ffmpegLibrary().grabFrame(path(name), grab));
    }
    // The opener names the format it refused.
    std::string error;
    EXPECT_FALSE(av::openMediaFile(path("hls.mp4"), &error));
    EXPECT_NE(error.find("hls"), std::string::npos) << error;
}

// The smallest PNG file with the given header: signature, IHDR, one IDAT
// with `idat` (a zlib stream or not), IEND.
std::string pngFile(uint32_t w, uint32_t h, int depth, int colourType, const std::string& idat)
{
    // The CRC-32 that PNG chunks carry, worked bit by bit with the reflected polynomial
    // 0xEDB88320. 0u - (c & 1u) is all ones when the low bit is set, so the polynomial is applied
    // only then.
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores lengths and sizes big-endian.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length of the data, then the type and the data, then the CRC over type and data.
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type, 4) + data;
        return be32(uint32_t(data.size())) + body + be32(crc(body));
    };
    std::string ihdr = be32(w) + be32(h);
    ihdr += char(depth);
    ihdr += char(colourType);
    // Compression, filter and interlace methods, all 0.
    ihdr += std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// Sources with pictures larger than the encoder's largest frame are refused,
// and fast: a header that claims a huge picture costs no memory or time
// (bench/bench_refusals times it).
TEST_F(BadFiles, HugePicturesAreRefusedFast)
{
    // A tiny zlib stream of a few zero bytes.
    const QByteArray z = qCompress(QByteArray(16, '\0')).mid(4);
    // qCompress puts a 4-byte length of the uncompressed data in front, and mid(4) above drops it,
    // leaving the zlib stream that IDAT holds.
    const std::string idat(z.constData(), size_t(z.size()));
    // A header claiming a 16000 x 16000 picture, 8-bit RGB (colour type 2), in a file under 100
    // bytes.
    write(path("huge.png"), pngFile(16000, 16000, 8, 2, idat));
    EXPECT_LT(std::filesystem::file_size(path("huge.png")), 100u);
    // A real picture, one pixel wider than the largest frame.
    QImage wide(av::kMaxSourceSide + 2, 2, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(QString::fromStdString(path("wide.png"))));
    // And one that fits, which opens.
    QImage fits(av::kMaxSourceSide, 2, QImage::Format_RGB32);
    fits.fill(Qt::red);
    ASSERT_TRUE(fits.save(QString::fromStdString(path("fits.png"))));

    for (const char* name : {"huge.png", "wide.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto r = av::ffmpegLibrary().openReader(path(name), &error);
        EXPECT_FALSE(r);
        EXPECT_FALSE(error.empty());
    }
    // At exactly kMaxSourceSide the picture opens, and as a still it decodes to one frame.
    auto r = av::ffmpegLibrary().openReader(path("fits.png"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hasVideo());
    const Decoded d = decode(*r, 0, av::kMaxTicks);
    EXPECT_EQ(d.frameTimes.size(), 1u);
}

// Pictures by ownership give the same frames, times and sound as the
// plain decode; a kept picture is the sink's, the others go round the pool.
TEST(Reader, PicturesByOwnershipMatchThePlainDecode)
{
    // Two readers open the same clip: one for the plain decode, and one for copyPictures through a
    // pool that keeps up to 4 buffers.
    for (const char* name : {"avi_mpeg4_mp3.avi", "asf_wmv2.wmv", "no_audio.avi"}) {
        SCOPED_TRACE(name);
        ZIB_REQUIRE_CLIP(clip(name));
        auto a = openClip(name);
        auto b = openClip(name);
        ASSERT_TRUE(a && b);
        const Decoded plain = decode(*a, 3 * kFrame, 40 * kFrame, true, true, true);
        av::PicturePool pool(4);
        Decoded owned;
        std::vector<Bitmap32> kept;
        owned.status = b->copyPictures(
            3 * kFrame, 40 * kFrame, pool,
            [&](int64_t t, Bitmap32& f) {
                owned.frameTimes.push_back(t);
                // The copy is taken first, before the picture may be moved out below.
                owned.frames.push_back(f);
                // Every fifth picture is moved out and kept by the sink; the rest go back to the
                // pool.
                if (owned.frameTimes.size() % 5 == 0)
                    kept.push_back(std::move(f));  // the sink keeps some
                return 0;
            },
            [&](int64_t t, const uint8_t* pcm, int32_t n) {
                owned.soundTimes.push_back(t);
                owned.pcm.insert(owned.pcm.end(), pcm, pcm + n);
                return 0;
            });
        EXPECT_EQ(owned.status, plain.status);
        EXPECT_EQ(owned.frameTimes, plain.frameTimes);
        ASSERT_EQ(owned.frames.size(), plain.frames.size());
        for (size_t i = 0; i < plain.frames.size(); ++i)
            EXPECT_TRUE(owned.frames[i] == plain.frames[i]) << i;
        EXPECT_EQ(owned.soundTimes, plain.soundTimes);
        EXPECT_EQ(owned.pcm, plain.pcm);
        // One picture is kept for every five delivered.
        EXPECT_EQ(kept.size(), plain.frames.size() / 5);
        // Buffers given back go round the pool, which must hold at least one and never more than
        // its 4.
        EXPECT_GE(pool.held(), 1u);
        EXPECT_LE(pool.held(), 4u);
    }
}

// The reader asks for room before it converts a picture, and a refusal
// stops the decode without converting that picture.
TEST(Reader, PicturesWaitForRoomBeforeTheyAreConverted)
{
    ZIB_REQUIRE_CLIP(clip("avi_mpeg4_mp3.avi"));
    auto r = openClip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(r);
    av::PicturePool pool(4);
    int asked = 0, delivered = 0;
    bool askedBeforeEach = true;
    // The room callback says yes to the first three asks and no to the fourth. Each delivery must
    // follow exactly one ask. The refusal ends the copy as Aborted, with three pictures delivered.
    const av::Status st = r->copyPictures(
        0, 40 * kFrame, pool,
        [&](int64_t, Bitmap32&) {
            askedBeforeEach = askedBeforeEach && asked == delivered + 1;
            ++delivered;
            return 0;
        },
        [](int64_t, const uint8_t*, int32_t) { return 0; },
        [&] { return ++asked <= 3; });
    EXPECT_EQ(st, av::Status::Aborted);
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(askedBeforeEach);
    EXPECT_EQ(pool.held(), 1u);  // the refused picture took no buffer
}

// The fake and every other reader get the same through the copying form.
TEST(Reader, PicturePoolReusesBuffersOfTheSameSize)
{
    // A pool that keeps at most 2 buffers.
    av::PicturePool pool(2);
    Bitmap32 a = pool.take(8, 6);
    EXPECT_EQ(a.width(), 8);
    EXPECT_EQ(a.pixel(7, 5), 0u);  // new ones are cleared
    a.setPixel(0, 0, 0xFF123456);
    const Color32* memory = a.bits();
    pool.give(std::move(a));
    Bitmap32 b = pool.take(8, 6);
    // A buffer given back is handed out again for a take of the same size.
    EXPECT_EQ(b.bits(), memory);  // the same buffer again
    // A different size gets a buffer of its own.
    Bitmap32 c = pool.take(4, 4);
    EXPECT_EQ(c.width(), 4);
    pool.give(std::move(b));
    pool.give(std::move(c));
    pool.give(Bitmap32(3, 3));
    // Three buffers are given back, but only 2 are kept.
    EXPECT_EQ(pool.held(), 2u);  // no more than it keeps
    pool.give(Bitmap32());
    EXPECT_EQ(pool.held(), 2u);
}

}  // namespace
}  // namespace zib::avtest
