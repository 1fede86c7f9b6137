// Time per 1024 x 768 frame of the neighbourhood effects, the geometric
// effects and generated pictures, and the blend modes.
#include "engine/effects/im_blending.h"
#include "engine/effects/im_geometric.h"
#include "engine/effects/im_neighbourhood.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zib;

namespace {

// Fills a w x h bitmap with noise from one running value v, so the same salt always gives the same
// picture and salts 1 and 2 give different ones.
Bitmap32 picture(int w, int h, uint32_t salt)
{
    Bitmap32 b(w, h);
    uint32_t v = salt * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three shift-and-xor steps scramble v before each pixel, one pixel at a time in row
            // order.
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            // The top byte is forced to all ones; only the lower three bytes vary.
            b.setPixel(x, y, v | 0xFF000000u);
        }
    return b;
}

}  // namespace

int main()
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    const Bitmap32 source = picture(kWidth, kHeight, 1);
    const Bitmap32 other = picture(kWidth, kHeight, 2);

    // Each entry changes the bitmap in place; lambdas fix the extra parameters, and the merge
    // entries blend the second noise picture into the frame.
    const std::vector<std::pair<std::string, std::function<void(Bitmap32&)>>> effects = {
        {"Emboss", Effect_Emboss},
        {"Splitblur 3", [](Bitmap32& b) { Effect_Splitblur(b, 3); }},
        {"GaussianBlur 0", [](Bitmap32& b) { Effect_GaussianBlur(b, 0); }},
        {"Median", Effect_Median},
        {"ErosionDilation 0", [](Bitmap32& b) { Effect_ErosionDilation(b, 0, 0); }},
        {"Average", Effect_Average},
        {"FreiChen", Effect_FreiChen},
        {"GreyScaleDilation", Effect_GreyScaleDilation},
        {"GreyScaleOpening", Effect_GreyScaleOpening},
        {"GreyScaleItandMiss", Effect_GreyScaleItandMiss},
        {"Outline", Effect_Outline},
        {"WaveH", [](Bitmap32& b) { Effect_WaveH(b, 20, 3, 2); }},
        {"WaveV", [](Bitmap32& b) { Effect_WaveV(b, 20, 3, 0); }},
        {"Wave2", [](Bitmap32& b) { Effect_Wave2(b, 20, 30, 2); }},
        {"Twist", [](Bitmap32& b) { Effect_Twist(b, 200); }},
        {"FishEye", [](Bitmap32& b) { Effect_FishEye(b, 5.0); }},
        {"ConvertToPolar", Effect_ConvertToPolar},
        {"ShiftXY", [](Bitmap32& b) { Effect_ShiftXY(b, 100, 50); }},
        {"Test", Effect_Test},
        {"MandelBrot", [](Bitmap32& b) { Effect_MandelBrot(b, 0); }},
        {"Gradient", [](Bitmap32& b) { Effect_Gradient(b, 0, 255, 3); }},
        {"tile 4", [](Bitmap32& b) { Effect_tile(b, 4); }},
        {"Addborder", [](Bitmap32& b) { Effect_Addborder(b, 1280, 800); }},
        {"merge additive", [&](Bitmap32& b) { Arithmetic_MergeBitmaps(other, b, "additive"); }},
        {"merge divide", [&](Bitmap32& b) { Arithmetic_MergeBitmaps(other, b, "divide"); }},
    };

    std::printf("effects at %d x %d\n%-20s %10s\n", kWidth, kHeight, "effect", "ms/frame");
    uint64_t checksum = 0;
    for (const auto& [name, fn] : effects) {
        int frames = 0;
        double total = 0;
        // At least 3 frames, then more while under 300 ms in total, up to 50: at 10 ms a frame it
        // stops after 30, at 5 ms after 50 (250 ms).
        while (frames < 3 || (total < 300 && frames < 50)) {
            // A fresh copy each time, so every timed call starts from the same source rather than
            // the last call's result.
            Bitmap32 b = source;
            const auto t0 = std::chrono::steady_clock::now();
            fn(b);
            total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // Reading one pixel of every result into a printed sum makes each call's output used.
            checksum += b.pixel(b.width() / 2, b.height() / 3);
            ++frames;
        }
        std::printf("%-20s %10.2f\n", name.c_str(), total / frames);
    }
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
    return 0;
}
