// The source synchroniser: frame queue, sound alignment and the counting of
// sound bytes, against the recording fake encoder.
#include "engine/cut_info.h"
#include "engine/objects/frame_obj.h"
#include "engine/objects/obj_bmp.h"
#include "engine/writer/production.h"
#include "writer_support.h"

#include <gtest/gtest.h>

namespace zib {
namespace {

using testing::plain;
using testing::ramp;
using testing::WriterRig;

constexpr int64_t kFrame = 333'333;

int16_t leftSample(const std::vector<uint8_t>& pcm, size_t frame)
{
    return int16_t(uint16_t(pcm[frame * 4]) | uint16_t(pcm[frame * 4 + 1]) << 8);
}

TEST(WriterCounting, BytesWholeFramesAndDurations)
{
    struct Row {
        int64_t duration, bytes, whole, back;
    };
    const Row rows[] = {
        {333'333, 5'879, 5'880, 333'333},
        {333'334, 5'880, 5'880, 333'333},
        {1'000'000, 17'640, 17'640, 1'000'000},
        {10'000'000, 176'400, 176'400, 10'000'000},
        {1, 0, 0, 0},
        {114, 2, 4, 226},  // two bytes would split a stereo frame: a whole one is taken
        {0, 0, 0, 0},
        // 1000 hours: no overflow of B x d.
        {int64_t(1000) * 3600 * 10'000'000, int64_t(176'400) * 3'600'000, int64_t(176'400) * 3'600'000,
         int64_t(1000) * 3600 * 10'000'000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.duration);
        EXPECT_EQ(VideoManager::BytesOf(r.duration), r.bytes);
        EXPECT_EQ(VideoManager::WholeFrames(r.bytes), r.whole);
        EXPECT_EQ(VideoManager::DurationOf(r.whole), r.back);
    }
}

// A picture cut of D = 0.2 s: frames at trunc(k / 30 x 10^7) up to D, each
// with the silence since the one before; the frame at exactly D is let go,
// so the cut lasts 0.2 s.
TEST(WriterQueue, PictureCutFrameTimesAndSilence)
{
    WriterRig rig;
    CutInfo cut;
    cut.kind = CutKind::Picture;
    cut.picture = plain(64, 48, color32(10, 20, 30));
    cut.start = 0;
    cut.end = 2'000'000;
    Production p(rig.lib);
    ASSERT_TRUE(p.MakePictureCut(*rig.writer, 30, cut));

    // Before the end, each frame waits for the next one's silence.
    const std::vector<int64_t> frames = {0, 333'333, 666'666, 1'000'000, 1'333'333, 1'666'666};
    EXPECT_EQ(rig.videoTimes(), frames);
    ASSERT_TRUE(rig.writer->EndWrite());
    EXPECT_EQ(rig.videoTimes(), frames);

    // Silence: 5,880 bytes per frame gap; the last one is the last frame's
    // own 1/30 s, written when the source ends.
    const auto sounds = rig.sounds();
    ASSERT_EQ(sounds.size(), frames.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(double(sounds[i]->time), double(frames[i]), 10.0);  // durations are truncated per chunk
        EXPECT_EQ(sounds[i]->pcm.size(), 5'880u);
        for (uint8_t b : sounds[i]->pcm)
            ASSERT_EQ(b, 0);
    }
}

TEST(WriterQueue, PictureCutFramesGetSilenceOfTheGap)
{
    // The audio chunks MakePictureCut hands over: none with the first frame,
    // 5,880 bytes with each later one.
    WriterRig rig;
    VideoManager* s = nullptr;
    rig.writer->NextSource();
    s = rig.writer->CurrentSource();
    s->SetStreams(true, true);
    struct Row {
        int64_t t, bytes;
        size_t writtenAfter;
    };
    const Row rows[] = {
        {0, 0, 1},
        {333'333, 5'880, 1},  // covered = 333,333: not past the frame yet
        {666'666, 5'880, 2},
        {1'000'000, 5'880, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        std::vector<uint8_t> silence(size_t(r.bytes), 0);
        rig.writer->OnPicture(r.t, plain(64, 48, 0xFF112233), false);
        rig.writer->OnAudioSample(r.t, silence.data(), int32_t(r.bytes));
        EXPECT_EQ(rig.videos().size(), r.writtenAfter);
    }
}

// Sound that starts before or after the first frame is cut or padded so
// that the first written sound and the first written frame share a movie
// time.  Both arrival orders take the same way.
TEST(WriterQueue, SoundAlignmentAtTheFirstFrame)
{
    struct Row {
        const char* name;
        int64_t frameTime, soundTime;
        bool soundFirst;
        int64_t droppedBytes;   // of the clip's sound, at its head
        int64_t silenceBytes;   // zeros in front
    };
    const Row rows[] = {
        {"earlier, sound first", 2'000'000, 1'000'000, true, 17'640, 0},
        {"earlier, frame first", 2'000'000, 1'000'000, false, 17'640, 0},
        {"later, sound first", 2'000'000, 3'000'000, true, 0, 17'640},
        {"later, frame first", 2'000'000, 3'000'000, false, 0, 17'640},
        {"together", 1'000'000, 1'000'000, true, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriterRig rig;
        rig.writer->NextSource();
        rig.writer->SetSourceStreams(true, true);
        const std::vector<uint8_t> pcm = ramp(176'400);  // one second
        auto frame = [&] { rig.writer->OnPicture(r.frameTime, plain(64, 48, 0xFFFF0000), false); };
        auto sound = [&] { rig.writer->OnAudioSample(r.soundTime, pcm.data(), int32_t(pcm.size())); };
        if (r.soundFirst) {
            sound();
            frame();
        } else {
            frame();
            EXPECT_TRUE(rig.videos().empty());  // waits for the sound
            sound();
        }
        ASSERT_EQ(rig.videos().size(), 1u);
        EXPECT_EQ(rig.videos()[0]->time, 0);
        for (int k = 1; k < 30; ++k)
            rig.writer->OnPicture(r.frameTime + k * kFrame, plain(64, 48, 0xFFFF0000), false);
        ASSERT_TRUE(rig.writer->EndWrite());
        const auto sounds = rig.sounds();
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0]->time, 0);
        const std::vector<uint8_t> all = rig.lib.writtenSound();
        const size_t pad = size_t(r.silenceBytes / 4);
        for (size_t i = 0; i < pad; ++i)
            ASSERT_EQ(leftSample(all, i), 0) << i;
        // The first sound of the clip that is heard, mixed at 0.75 with no music.
        const int64_t firstHeard = r.droppedBytes / 4;
        const int16_t clip = int16_t(firstHeard + 100);
        EXPECT_EQ(leftSample(all, pad + 100), MusicMix::mixSample(clip, 0, 1.0f, 1.0f));
        EXPECT_EQ(rig.writer->CurrentSource()->firstFrameTime(), r.frameTime);
    }
}

TEST(WriterQueue, SoundWhollyBeforeTheFirstFrameWaitsForTheNextChunk)
{
    // The first chunk ends before the first frame: it is dropped whole and
    // the next chunk is lined up as the first, so the sound is not early.
    WriterRig rig;
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, true);
    const std::vector<uint8_t> a = ramp(5'880, 0), b = ramp(5'880 * 4, 1'470);
    rig.writer->OnAudioSample(0, a.data(), int32_t(a.size()));
    rig.writer->OnPicture(666'666, plain(64, 48, 0xFF00FF00), false);
    EXPECT_EQ(rig.writer->CurrentSource()->audioStart(), -1);
    rig.writer->OnAudioSample(333'333, b.data(), int32_t(b.size()));
    VideoManager* s = rig.writer->CurrentSource();
    EXPECT_NEAR(double(s->audioStart()), 666'666.0, 1.0);
    ASSERT_TRUE(rig.writer->EndWrite());
    const std::vector<uint8_t> all = rig.lib.writtenSound();
    // Sample frame 1,470 of b is at 1/30 s after its start, i.e. at 666,666.
    EXPECT_EQ(leftSample(all, 1), MusicMix::mixSample(int16_t(1'470 + 1'470 + 1), 0, 1.0f, 1.0f));
}

TEST(WriterQueue, SoundByteCountsStayWholeStereoFrames)
{
    WriterRig rig;
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, true);
    const std::vector<uint8_t> pcm = ramp(5'882);  // two stray bytes
    for (int k = 0; k < 5; ++k) {
        rig.writer->OnPicture(k * kFrame + (k ? 0 : 0), plain(64, 48, 0xFF0000FF), false);
        rig.writer->OnAudioSample(k * kFrame + 7, pcm.data(), int32_t(pcm.size()));
    }
    ASSERT_TRUE(rig.writer->EndWrite());
    for (const auto* e : rig.sounds())
        EXPECT_EQ(e->pcm.size() % 4, 0u);
    EXPECT_EQ(rig.videos().size(), 5u);
}

TEST(WriterQueue, FrameAtTheFirstTimeIsWrittenAtOnceWithoutSound)
{
    WriterRig rig;
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->OnPicture(500'000, plain(64, 48, 0xFF123456), false);
    EXPECT_EQ(rig.videos().size(), 1u);
    // The next frame waits until the frame after it brings its silence.
    rig.writer->OnPicture(500'000 + kFrame, plain(64, 48, 0xFF123456), false);
    EXPECT_EQ(rig.videos().size(), 1u);
    rig.writer->OnPicture(500'000 + 2 * kFrame, plain(64, 48, 0xFF123456), false);
    EXPECT_EQ(rig.videos().size(), 2u);
}

// No frame is lost when a source ends: the rest of the queue goes out with
// silence, and the sound reaches the end of the last frame.
TEST(WriterQueue, NoFrameIsLostWhenASourceEnds)
{
    struct Row {
        const char* name;
        bool hasAudio;
        int soundFrames;  // chunks of 1/30 s from time 0; the clip has 10 frames
    };
    const Row rows[] = {
        {"clip without sound", false, 0},
        {"sound ends early", true, 4},
        {"sound as long as the pictures", true, 10},
        {"sound never comes", true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriterRig rig;
        rig.writer->NextSource();
        rig.writer->SetSourceStreams(true, r.hasAudio);
        const std::vector<uint8_t> chunk = ramp(5'880);
        for (int k = 0; k < 10; ++k) {
            if (k < r.soundFrames)
                rig.writer->OnAudioSample(k * kFrame, chunk.data(), int32_t(chunk.size()));
            rig.writer->OnPicture(k * kFrame, plain(64, 48, 0xFF000000u | uint32_t(k)), false);
        }
        // A second source follows: the first one's frames are all out first.
        rig.writer->NextSource();
        EXPECT_EQ(rig.videos().size(), 10u);
        EXPECT_EQ(rig.writer->outputPosition(), 10 * kFrame);  // 2,999,997 + 333,333, already even
        ASSERT_TRUE(rig.writer->EndWrite());
        for (size_t k = 0; k < 10; ++k)
            EXPECT_EQ(rig.videos()[k]->time, int64_t(k) * kFrame);
        // The sound covers the ten frames, 1/30 s each (within one sample frame).
        EXPECT_NEAR(double(rig.soundBytes()), 10 * 5'880.0, 4.0);
    }
}

// Frames that wait for sound that does not come are not held without end:
// past 3 s of pictures they go out with silence, and sound that turns up
// later is placed by its own time.
TEST(WriterQueue, WaitingForSoundIsBounded)
{
    struct Row {
        const char* name;
        int soundFrames;   // chunks of 1/30 s from time 0
        int resumeAt;      // frame at which the sound comes back; -1 never
    };
    const Row rows[] = {
        {"sound never comes", 0, -1},
        {"sound stops after 1 s", 30, -1},
        {"sound stops after 1 s and is back at 8 s", 30, 240},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriterRig rig;
        rig.writer->NextSource();
        rig.writer->SetSourceStreams(true, true);
        const std::vector<uint8_t> chunk = ramp(5'880, 1000);
        int64_t most = 0;
        for (int k = 0; k < 300; ++k) {
            if (k < r.soundFrames || (r.resumeAt >= 0 && k >= r.resumeAt))
                rig.writer->OnAudioSample(av::ticksOfFrameNumber(k), chunk.data(), int32_t(chunk.size()));
            rig.writer->OnPicture(av::ticksOfFrameNumber(k), plain(64, 48, 0xFF000000), false);
            most = std::max(most, rig.writer->CurrentSource()->queuedSpan());
        }
        EXPECT_LT(most, VideoManager::kMaxQueuedTicks);
        ASSERT_TRUE(rig.writer->EndWrite());
        ASSERT_EQ(rig.videos().size(), 300u);
        // The sound runs the whole 10 s.
        EXPECT_NEAR(double(rig.soundBytes()), 300 * 5'880.0, 8.0);
        if (r.resumeAt >= 0) {
            // The chunk of frame 240 (8 s) is heard at 8 s, not earlier.
            const std::vector<uint8_t> all = rig.lib.writtenSound();
            const size_t at = size_t(VideoManager::BytesOf(80'000'000) / 4);
            EXPECT_EQ(leftSample(all, at - 2), 0);
            EXPECT_NEAR(leftSample(all, at + 2), MusicMix::mixSample(int16_t(1002), 0, 1.0f, 1.0f), 1);  // within a sample
        }
    }
}

// The wait for sound is 3 s of the clip's own time at any frame rate: a
// 120 fps clip whose sound arrives 2 s behind its pictures keeps every bit
// of its real sound, none of it replaced by silence.
TEST(WriterQueue, LateSoundOfAFastClipIsKept)
{
    for (int fps : {60, 120}) {
        SCOPED_TRACE(fps);
        WriterRig rig;
        rig.writer->NextSource();
        rig.writer->SetSourceStreams(true, true);
        constexpr int64_t kLag = 20'000'000;  // the sound runs 2 s behind
        constexpr int64_t kChunk = 5'880;     // 1/30 s
        const std::vector<uint8_t> all = ramp(kChunk * 30 * 5, 1);
        int64_t soundSent = 0;  // chunks handed over
        const int frames = fps * 5;
        for (int k = 0; k < frames; ++k) {
            const int64_t t = int64_t(k) * av::kTicksPerSecond / fps;
            rig.writer->OnPicture(t, plain(64, 48, 0xFF000000), false);
            // Sound up to t - 2 s has arrived by now.
            while (soundSent * kFrame <= t - kLag && soundSent < 150) {
                rig.writer->OnAudioSample(soundSent * kFrame, all.data() + soundSent * kChunk, int32_t(kChunk));
                ++soundSent;
            }
        }
        while (soundSent < 150) {
            rig.writer->OnAudioSample(soundSent * kFrame, all.data() + soundSent * kChunk, int32_t(kChunk));
            ++soundSent;
        }
        ASSERT_TRUE(rig.writer->EndWrite());
        EXPECT_EQ(int(rig.videos().size()), frames);
        const std::vector<uint8_t> written = rig.lib.writtenSound();
        ASSERT_GE(written.size(), size_t(kChunk) * 149);
        // The clip's sound from its first sample on, mixed at 0.75.
        for (size_t i : {size_t(0), size_t(100), size_t(30'000), size_t(60'000), size_t(200'000)})
            EXPECT_EQ(leftSample(written, i), MusicMix::mixSample(int16_t((1 + i) % 30000), 0, 1.0f, 1.0f)) << i;
    }
}

TEST(WriterQueue, SourceWithoutPicturesWritesNothing)
{
    WriterRig rig;
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(false, true);
    const std::vector<uint8_t> chunk = ramp(5'880);
    for (int k = 0; k < 5; ++k)
        rig.writer->OnAudioSample(k * kFrame, chunk.data(), int32_t(chunk.size()));
    // A movie without a single picture is not finished.
    EXPECT_FALSE(rig.writer->EndWrite());
    EXPECT_TRUE(rig.writer->failed());
    EXPECT_TRUE(rig.videos().empty());
    EXPECT_TRUE(rig.sounds().empty());
}

TEST(WriterQueue, FramesBeforeTheInPointAreDropped)
{
    WriterRig rig;
    rig.writer->NextSource();
    rig.writer->SetSourceStreams(true, false);
    rig.writer->SetSourceRange(10'000'000, 20'000'000);
    rig.writer->OnPicture(9'666'667, plain(64, 48, 0xFFFF0000), false);
    rig.writer->OnPicture(10'000'000, plain(64, 48, 0xFF00FF00), false);
    ASSERT_TRUE(rig.writer->EndWrite());
    ASSERT_EQ(rig.videos().size(), 1u);
    EXPECT_EQ(rig.videos()[0]->frame.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(rig.writer->CurrentSource()->firstFrameTime(), 10'000'000);
}

// Overlay objects see clip time: a cut whose range starts at 10 s shows an
// object that starts at 10 s on its first frame, one at 10.5 s only later.
TEST(WriterQueue, OverlayObjectsSeeClipTime)
{
    constexpr int64_t kSecond = 10'000'000;
    WriterRig rig;
    FrameObjs objects;
    auto early = std::make_unique<BmpFrameObj>();
    early->start = 10 * kSecond;
    early->duration = kSecond;
    early->picture = plain(4, 4, 0xFFFFFFFF);
    early->rect = {0, 0, 4, 4};
    auto late = std::make_unique<BmpFrameObj>();
    late->start = 10 * kSecond + kSecond / 2;
    late->duration = kSecond;
    late->picture = plain(4, 4, 0xFF0000FF);
    late->rect = {10, 0, 14, 4};
    objects.AddObject(FrameObjList::Picture, std::move(early));
    objects.AddObject(FrameObjList::Picture, std::move(late));

    rig.writer->NextSource();
    rig.writer->CurrentSource()->SetOverlay(&objects);
    rig.writer->SetSourceStreams(true, false);
    rig.writer->SetSourceRange(10 * kSecond, 12 * kSecond);
    for (int k = 0; k < 32; ++k)
        rig.writer->OnPicture(10 * kSecond + av::ticksOfFrameNumber(k), plain(64, 48, 0xFF000000), false);
    ASSERT_TRUE(rig.writer->EndWrite());
    const auto v = rig.videos();
    ASSERT_EQ(v.size(), 32u);
    struct Row {
        size_t frame;
        Color32 early, late;
    };
    const Row rows[] = {
        {0, 0xFFFFFFFF, 0xFF000000},
        {14, 0xFFFFFFFF, 0xFF000000},  // 10.467 s
        {15, 0xFFFFFFFF, 0xFF0000FF},  // 10.5 s
        {30, 0xFFFFFFFF, 0xFF0000FF},  // 11 s: the early one's last instant
        {31, 0xFF000000, 0xFF0000FF},  // 11.033 s
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(v[r.frame]->frame.pixel(1, 1), r.early);
        EXPECT_EQ(v[r.frame]->frame.pixel(11, 1), r.late);
    }
}

}  // namespace
}  // namespace zib
