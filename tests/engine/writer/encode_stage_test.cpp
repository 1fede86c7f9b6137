// The encoder's own thread: frames are let go of as soon as the encoder has
// converted them, and a failed encoder still takes every frame handed over.
#include "engine/writer/encode_stage.h"

#include "tests/common/event_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace zib {
namespace {

// Converts (lets go of the pixels), then waits inside the encode until the
// test opens the gate; or fails every frame.
class HeldEncoder : public av::Encoder {
public:
    explicit HeldEncoder(bool failing = false) : failing_(failing) {}
    int width() const override { return 8; }
    int height() const override { return 6; }
    int format() const override { return 1; }
    av::Status beginWrite() override { return av::Status::Ok; }
    av::Status writeVideoFrame(int64_t time, const Color32* pixels, bool bottomUp) override
    {
        return writeVideoFrameFreeing(time, pixels, bottomUp, {});
    }
    av::Status writeVideoFrameFreeing(int64_t time, const Color32* pixels, bool,
                                      const std::function<void()>& pixelsFree) override
    {
        const Color32 first = pixels[0];
        if (pixelsFree)
            pixelsFree();
        if (failing_)
            return av::Status::EncodeFailed;
        std::unique_lock lock(mutex_);
        firstPixels_.push_back(first);
        times_.push_back(time);
        encoding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        encoding_ = false;
        return av::Status::Ok;
    }
    av::Status writeAudio(int64_t, const uint8_t*, int64_t) override { return av::Status::Ok; }
    av::Status endWrite() override { return av::Status::Ok; }
    av::Status status() const override { return av::Status::Ok; }
    std::string lastError() const override { return failing_ ? "refused" : ""; }

    bool waitUntilEncoding()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(test::kEventTimeoutMs), [&] { return encoding_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<int64_t> times()
    {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::vector<Color32> firstPixels()
    {
        std::lock_guard lock(mutex_);
        return firstPixels_;
    }

private:
    const bool failing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool encoding_ = false, open_ = false;
    std::vector<int64_t> times_;
    std::vector<Color32> firstPixels_;
};

TEST(EncodeStage, AFrameIsLetGoOfWhileItIsEncoded)
{
    HeldEncoder encoder;
    EncodeStage stage(encoder, 1);
    auto first = std::make_shared<const Bitmap32>(8, 6, 0xFF0000FFu);
    std::weak_ptr<const Bitmap32> firstSeen = first;
    stage.video(0, std::move(first));
    ASSERT_TRUE(encoder.waitUntilEncoding());
    // Encoding, but no longer holding the frame: its buffer can go round
    // again, and the next frame finds room at once.
    const bool letGo = firstSeen.expired();
    EXPECT_TRUE(letGo);
    if (letGo)
        stage.video(333333, std::make_shared<const Bitmap32>(8, 6, 0xFF00FF00u));
    encoder.open();
    stage.finish();
    EXPECT_EQ(stage.status(), av::Status::Ok);
    if (letGo) {
        EXPECT_EQ(encoder.times(), (std::vector<int64_t>{0, 333333}));
        EXPECT_EQ(encoder.firstPixels(), (std::vector<Color32>{0xFF0000FFu, 0xFF00FF00u}));
    }
}

TEST(EncodeStage, AFailedEncoderStillTakesEveryFrame)
{
    HeldEncoder encoder(true);
    EncodeStage stage(encoder, 1);
    for (int i = 0; i < 6; ++i)
        stage.video(int64_t(i) * 333333, std::make_shared<const Bitmap32>(8, 6, 0xFF000000u));
    stage.finish();
    EXPECT_EQ(stage.status(), av::Status::EncodeFailed);
    EXPECT_EQ(stage.what(), "writing a frame");
    EXPECT_EQ(stage.error(), "refused");
}

}  // namespace
}  // namespace zib
