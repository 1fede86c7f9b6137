// The FFmpeg library object and the single-frame grabs.
#include "av/ff_internal.h"

#include <algorithm>

namespace zib::av {

namespace {

// The Library that the rest of zibav gets from ffmpegLibrary(): opening and encoder creation go
// straight to the ff functions, and both grabs go through one private helper built on a Reader.
class FfLibrary final : public Library {
public:
    std::unique_ptr<Reader> openReader(const std::string& path, std::string* error) override
    {
        return ff::openReader(path, error);
    }
    std::unique_ptr<Encoder> createEncoder(int format, const std::string& path, int width, int height, int kbps,
                                           int fps, std::string* error) override
    {
        return ff::createEncoder(format, path, width, height, kbps, fps, error);
    }
    bool grabFrame(const std::string& path, Bitmap32& out) override { return grab(path, 0, out); }
    bool grabFrameAt(const std::string& path, int64_t time, Bitmap32& out) override
    {
        return grab(path, time, out);
    }

private:
    // time is in ticks, and a negative one asks for the middle of the file. Example: a duration of
    // 95.5 s gives 477,500,000 ticks for half of it, which becomes 470,000,000 ticks (47 s). No
    // error text is asked for, so every failure only returns false with out empty.
    static bool grab(const std::string& path, int64_t time, Bitmap32& out)
    {
        out = Bitmap32();
        auto reader = ff::openReader(path, nullptr);
        if (!reader || !reader->hasVideo())
            return false;
        int64_t at = time;
        if (time < 0) {
            // The middle of the file, cut down to a whole second.
            at = reader->duration() / 2 / kTicksPerSecond * kTicksPerSecond;
        }
        bool got = false;
        reader->copy(at, kMaxTicks,
                     [&](int64_t, const Bitmap32& f) {
                         out = f;
                         got = true;
                         return 1;  // one is enough
                     },
                     nullptr);
        // A fallback that runs only when the first copy gave nothing and at is past 0. Example: at
        // 120 s with a 100 s file copies from 97 s, and out ends as the last frame delivered.
        if (!got && at > 0) {
            // Past the last frame: take the last one.
            const int64_t from = std::max<int64_t>(0, std::min(at, reader->duration()) - 3 * kTicksPerSecond);
            reader->copy(from, kMaxTicks,
                         [&](int64_t, const Bitmap32& f) {
                             out = f;
                             got = true;
                             // Returning 0 keeps the copy going, so each later frame overwrites
                             // out.
                             return 0;
                         },
                         nullptr);
        }
        if (!got)
            out = Bitmap32();
        return got;
    }
};

}  // namespace

// A function-local static, so every caller shares one instance, created on the first call.
Library& ffmpegLibrary()
{
    static FfLibrary lib;
    return lib;
}

}  // namespace zib::av
