// Time per frame of every transition at the largest output size, 1024 x 768:
// the render alone, and a whole frame as the movie writer drives the engine
// (previous picture set and rendered into a scratch bitmap, the composed
// frame set and rendered into itself, the scratch rendered again).
#include "transitions/zibeffect.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace zib;

namespace {

Bitmap32 picture(int w, int h, uint32_t salt)
{
    Bitmap32 b(w, h);
    uint32_t v = salt * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            b.setPixel(x, y, v | 0xFF000000u);
        }
    return b;
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr int kFrames = 120;
    const Bitmap32 previous = picture(kWidth, kHeight, 1);
    const Bitmap32 composed = picture(kWidth, kHeight, 2);

    std::vector<int32_t> numbers = {0};
    numbers.insert(numbers.end(), EffectEngine::kOfferedEffects.begin(), EffectEngine::kOfferedEffects.end());

    std::printf("transitions at %d x %d, %d frames each\n", kWidth, kHeight, kFrames);
    std::printf("%6s %12s %14s %16s\n", "effect", "first set ms", "render ms/frame", "writer ms/frame");
    double checksum = 0;
    for (int32_t n : numbers) {
        EffectEngine e;
        e.EffectInit(kWidth, kHeight);
        e.EffectSetPicture(previous, 1);
        auto t0 = std::chrono::steady_clock::now();
        e.EffectSetPicture(composed, n);  // builds the effect's tables, if any
        const double firstSet = msSince(t0);

        Bitmap32 out;
        t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            e.EffectRender(out, 1 + f * 998 / (kFrames - 1));
            checksum += out.pixel(f % kWidth, f % kHeight) & 0xFF;
        }
        const double render = msSince(t0) / kFrames;

        double writerMs = 0;
        for (int f = 0; f < kFrames; ++f) {
            out = composed;  // stands for the frame just composed; not timed
            t0 = std::chrono::steady_clock::now();
            Bitmap32 temp;
            e.EffectSetPicture(previous, 1);
            e.EffectRender(temp, 0);
            e.EffectSetPicture(out, n);
            e.EffectRender(out, 1 + f * 998 / (kFrames - 1));
            e.EffectRender(temp, 0);
            writerMs += msSince(t0);
            checksum += out.pixel(f % kWidth, f % kHeight) & 0xFF;
        }
        const double writer = writerMs / kFrames;
        e.EffectRelease();
        std::printf("%6d %12.2f %14.3f %16.3f\n", n, firstSet, render, writer);
    }
    std::printf("(checksum %.0f)\n", checksum);
    return 0;
}
