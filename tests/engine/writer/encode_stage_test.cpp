// The encoder's own thread: frames converted ahead are written in the order
// they were handed over, and a failed encoder still takes every frame.
#include "engine/writer/encode_stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace zib {
namespace {

// Records the first pixel and time of each frame it is given; or fails
// every frame.
class RecordingEncoder : public av::Encoder {
public:
    explicit RecordingEncoder(bool failing = false) : failing_(failing) {}
    int width() const override { return 8; }
    int height() const override { return 6; }
    int format() const override { return 1; }
    av::Status beginWrite() override { return av::Status::Ok; }
    av::Status writeVideoFrame(int64_t time, const Color32* pixels, bool) override
    {
        if (failing_)
            return av::Status::EncodeFailed;
        std::lock_guard lock(mutex_);
        times_.push_back(time);
        firstPixels_.push_back(pixels[0]);
        lastPixels_.push_back(pixels[8 * 6 - 1]);
        return av::Status::Ok;
    }
    av::Status writeAudio(int64_t, const uint8_t*, int64_t) override { return av::Status::Ok; }
    av::Status endWrite() override { return av::Status::Ok; }
    av::Status status() const override { return av::Status::Ok; }
    std::string lastError() const override { return failing_ ? "refused" : ""; }

    const bool failing_;
    std::mutex mutex_;
    std::vector<int64_t> times_;
    std::vector<Color32> firstPixels_, lastPixels_;
};

TEST(EncodeStage, ConvertedFramesAreWrittenInTheirOrder)
{
    RecordingEncoder encoder;
    EncodeStage stage(encoder, 1);
    for (int i = 0; i < 5; ++i) {
        Bitmap32 frame(8, 6, 0xFF000000u + uint32_t(i));
        frame.setPixel(7, 5, 0xFF00FF00u + uint32_t(i));
        // Converted here, as the writer does, while the stage writes the one before.
        stage.video(int64_t(i) * 333333, encoder.convertPicture(frame.bits()));
    }
    stage.finish();
    EXPECT_EQ(stage.status(), av::Status::Ok);
    EXPECT_EQ(encoder.times_, (std::vector<int64_t>{0, 333333, 666666, 999999, 1333332}));
    EXPECT_EQ(encoder.firstPixels_,
              (std::vector<Color32>{0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}));
    EXPECT_EQ(encoder.lastPixels_,
              (std::vector<Color32>{0xFF00FF00u, 0xFF00FF01u, 0xFF00FF02u, 0xFF00FF03u, 0xFF00FF04u}));
}

TEST(EncodeStage, AFailedEncoderStillTakesEveryFrame)
{
    RecordingEncoder encoder(true);
    EncodeStage stage(encoder, 1);
    const Bitmap32 frame(8, 6, 0xFF000000u);
    for (int i = 0; i < 6; ++i)
        stage.video(int64_t(i) * 333333, encoder.convertPicture(frame.bits()));
    stage.finish();
    EXPECT_EQ(stage.status(), av::Status::EncodeFailed);
    EXPECT_EQ(stage.what(), "writing a frame");
    EXPECT_EQ(stage.error(), "refused");
}

}  // namespace
}  // namespace zib
