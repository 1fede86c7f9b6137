// The recording fake that the engine's tests use in place of FFmpeg.
#include "av/zibav_fake.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zib::av {
namespace {

TEST(FakeLibrary, PlaysScriptedClips)
{
    FakeLibrary lib;
    // The clip's sound starts later than its pictures, at kTicksPerSecond / 10, as checked below.
    lib.clips["a.avi"] = FakeClip::regular(kTicksPerSecond, 32, 24, true, true, kTicksPerSecond / 10);
    // A name with no scripted clip opens no reader.
    EXPECT_FALSE(lib.openReader("missing.avi"));
    auto r = lib.openReader("a.avi");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hasVideo());
    EXPECT_TRUE(r->hasAudio());
    std::vector<int64_t> frames, sounds;
    // Both ends are included: frames 3 through 10 give eight callbacks; callbacks return 0 to go
    // on.
    const Status st = r->copy(
        ticksOfFrameNumber(3), ticksOfFrameNumber(10),
        [&](int64_t t, const Bitmap32& f) {
            frames.push_back(t);
            // Each picture's colour is derived from its frame number, so a wrong time shows as a
            // wrong colour.
            EXPECT_EQ(f.pixel(0, 0), FakeClip::frameColour(frameNumberOfTicks(t)));
            return 0;
        },
        [&](int64_t t, const uint8_t*, int32_t n) {
            // Every sound chunk is 5880 bytes: 1470 sample frames of four bytes.
            EXPECT_EQ(n, 5880);
            sounds.push_back(t);
            return 0;
        });
    EXPECT_EQ(st, Status::Ok);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames.front(), ticksOfFrameNumber(3));
    EXPECT_EQ(sounds.front(), kTicksPerSecond / 10);  // the sound's own, later start
    // The last chunk reaches at least the start of frame 11, the end of the range.
    EXPECT_GE(sounds.back() + kTicksPerSecond / 30, ticksOfFrameNumber(11));

    // Abort from inside a callback, and a clip that breaks off.
    int n = 0;
    // setAbort during the first picture makes copy stop after that one callback and return
    // Aborted.
    EXPECT_EQ(r->copy(0, kMaxTicks, [&](int64_t, const Bitmap32&) { r->setAbort(); return ++n, 0; }, nullptr),
              Status::Aborted);
    EXPECT_EQ(n, 1);
    lib.clips["b.avi"] = FakeClip::regular(kTicksPerSecond);
    // The clip breaks off after four samples, and copy reports DecodeFailed.
    lib.clips["b.avi"].failAfterSamples = 4;
    auto b = lib.openReader("b.avi");
    EXPECT_EQ(b->copy(0, kMaxTicks, [](int64_t, const Bitmap32&) { return 0; }, nullptr), Status::DecodeFailed);
    // Three copies were recorded: two of a.avi and one of b.avi.
    EXPECT_EQ(lib.count(FakeEvent::Kind::Copy), 3);
}

TEST(FakeLibrary, RecordsTheEncoderAndInjectsFailures)
{
    FakeLibrary lib;
    EXPECT_FALSE(lib.createEncoder(7, "x", 320, 240, 1000));
    // 4 x 16 is refused as too small, 16 x 16 is accepted.
    auto enc = lib.createEncoder(0, "out.wmv", 4, 2 * 8, 1000);
    EXPECT_FALSE(enc);  // too small
    enc = lib.createEncoder(0, "out.wmv", 16, 16, 1000);
    ASSERT_TRUE(enc);
    // Refused before beginWrite, yet still recorded as a failed event.
    EXPECT_EQ(enc->writeVideoFrame(0, nullptr), Status::WrongState);
    ASSERT_EQ(enc->beginWrite(), Status::Ok);
    Bitmap32 f(16, 16, color32(255, 0, 0));
    f.fillRect(QRect(0, 8, 16, 8), color32(0, 0, 255));
    // Row 0 of the buffer is red, but given bottom-up it becomes the bottom row, so the recorded
    // upright frame starts with blue.
    ASSERT_EQ(enc->writeVideoFrame(0, f.bits(), true), Status::Ok);  // given bottom-up
    const uint8_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Six bytes are not a whole number of four-byte sample frames.
    EXPECT_EQ(enc->writeAudio(0, pcm, 6), Status::InvalidArgument);
    EXPECT_EQ(enc->writeAudio(0, pcm, 8), Status::Ok);
    ASSERT_EQ(lib.eventsOf(FakeEvent::Kind::WriteVideo).size(), 2u);  // the refused call is recorded too
    EXPECT_FALSE(lib.eventsOf(FakeEvent::Kind::WriteVideo)[0]->ok);
    const FakeEvent& v = *lib.eventsOf(FakeEvent::Kind::WriteVideo)[1];
    EXPECT_TRUE(v.bottomUp);
    EXPECT_EQ(v.frame.pixel(0, 0), color32(0, 0, 255));  // recorded upright
    // Only the accepted chunk reaches the written sound.
    EXPECT_EQ(lib.writtenSound(), std::vector<uint8_t>(pcm, pcm + 8));

    // The fault is set before enc2 is made: the second WriteAudio call fails with WriteFailed and
    // ENOSPC.
    lib.failOn = FakeEvent::Kind::WriteAudio;
    lib.failAfter = 1;
    lib.failStatus = Status::WriteFailed;
    lib.failErrno = ENOSPC;
    auto enc2 = lib.createEncoder(1, "out.flv", 16, 16, 1000);
    ASSERT_EQ(enc2->beginWrite(), Status::Ok);
    EXPECT_EQ(enc2->writeAudio(0, pcm, 8), Status::Ok);
    EXPECT_EQ(enc2->systemError(), 0);
    EXPECT_EQ(enc2->writeAudio(0, pcm, 8), Status::WriteFailed);
    // After the first failure every later call, of any kind, returns that failure.
    EXPECT_EQ(enc2->writeVideoFrame(0, f.bits()), Status::WriteFailed);  // the first failure stays
    EXPECT_EQ(enc2->endWrite(), Status::WriteFailed);
    EXPECT_EQ(enc2->status(), Status::WriteFailed);
    EXPECT_EQ(enc2->systemError(), ENOSPC);  // the disk is full
}

}  // namespace
}  // namespace zib::av
