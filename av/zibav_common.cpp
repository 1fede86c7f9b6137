// The time conversions and names shared by the FFmpeg library and the fake.
#include "av/zibav.h"

#include "av/picture_pool.h"

#include <cstring>

#include <algorithm>
#include <vector>

namespace zib::av {

int64_t streamTicks(int64_t pts, int64_t startTime, int tbNum, int tbDen)
{
    if (pts == kNoTime || tbNum <= 0 || tbDen <= 0)
        return kNoTime;
    if (startTime == kNoTime)
        startTime = 0;
    // 128-bit arithmetic: neither the difference of two arbitrary 64-bit
    // timestamps nor its product with the time base can overflow.
    const __int128 diff = static_cast<__int128>(pts) - startTime;
    if (diff <= 0)
        return 0;
    const __int128 num = diff * tbNum * kTicksPerSecond;
    const __int128 ticks = (num + tbDen / 2) / tbDen;
    return ticks > kMaxTicks ? kMaxTicks : static_cast<int64_t>(ticks);
}

int64_t frameNumberOfTicks(int64_t ticks)
{
    const int64_t t = std::clamp<int64_t>(ticks, 0, kMaxTicks);
    return (t * kFramesPerSecond + kTicksPerSecond / 2) / kTicksPerSecond;
}

int64_t ticksOfFrameNumber(int64_t frame)
{
    const int64_t maxFrame = kMaxTicks / kTicksPerSecond * kFramesPerSecond;
    const int64_t n = std::clamp<int64_t>(frame, 0, maxFrame);
    return n * kTicksPerSecond / kFramesPerSecond;
}

Status Reader::copyPictures(int64_t start, int64_t end, PicturePool& pool, const PictureSink& video,
                            const SoundSink& sound, const PictureRoom& room)
{
    VideoSink copying;
    if (video) {
        copying = [&](int64_t t, const Bitmap32& frame) {
            if (room && !room())
                return 1;
            Bitmap32 b = pool.take(frame.width(), frame.height());
            if (!frame.empty())
                std::memcpy(b.bits(), frame.bits(), size_t(frame.width()) * size_t(frame.height()) * sizeof(Color32));
            const int r = video(t, b);
            pool.give(std::move(b));
            return r;
        };
    }
    return copy(start, end, copying, sound);
}

namespace {

struct CopiedPicture final : Encoder::ConvertedPicture {
    std::vector<Color32> pixels;
};

}  // namespace

std::unique_ptr<Encoder::ConvertedPicture> Encoder::convertPicture(const Color32* pixels, bool bottomUp) const
{
    auto p = std::make_unique<CopiedPicture>();
    const int w = width(), h = height();
    if (!pixels || w <= 0 || h <= 0)
        return p;
    p->pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const Color32* row = pixels + ptrdiff_t(bottomUp ? h - 1 - y : y) * w;
        std::copy(row, row + w, p->pixels.data() + size_t(y) * size_t(w));
    }
    return p;
}

Status Encoder::writeConvertedFrame(int64_t time, std::unique_ptr<ConvertedPicture> picture)
{
    const auto* p = dynamic_cast<const CopiedPicture*>(picture.get());
    if (!p)
        return Status::InvalidArgument;
    if (p->pixels.empty())
        return Status::OutOfMemory;
    return writeVideoFrame(time, p->pixels.data(), false);
}

const char* formatExtension(int format)
{
    switch (format) {
    case 0: return ".wmv";
    case 1: return ".flv";
    case 2: return ".avi";
    case 3: return ".mpg";
    case 4: return ".mp4";
    default: return "";
    }
}

const char* statusText(Status s)
{
    switch (s) {
    case Status::Ok: return "ok";
    case Status::Aborted: return "aborted";
    case Status::InvalidArgument: return "invalid argument";
    case Status::WrongState: return "wrong state";
    case Status::OpenFailed: return "open failed";
    case Status::NoStream: return "no stream";
    case Status::DecodeFailed: return "decode failed";
    case Status::EncodeFailed: return "encode failed";
    case Status::WriteFailed: return "write failed";
    case Status::OutOfMemory: return "out of memory";
    }
    return "unknown";
}

}  // namespace zib::av
