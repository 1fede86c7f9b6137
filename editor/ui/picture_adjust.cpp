/*
 * Applies the still-picture commands to a Bitmap32 in place. The per-pixel commands go through
 * mapColours, which splits the rows among threads with parallelRows and rewrites red, green and
 * blue while keeping alpha. Blur and sharpen copy the colour channels into float planes and filter
 * them with a row pass and a column pass. They then round and clamp the results back into the
 * bitmap. ChangeIntensity hands the work to an effect function and restores alpha around it.
 */
#include "editor/ui/picture_adjust.h"

#include "engine/effects/im_effects.h"
#include "engine/effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zib {

namespace {

constexpr double kEps = 1e-7;

int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Truncation toward zero of a value limited to 0..255.
int truncByte(double v)
{
    // The limits are checked before the epsilon is added, so values outside 0..255 never reach the
    // conversion.
    if (v > 255)
        return 255;
    if (v < 0)
        return 0;
    return std::min(255, int(v + kEps));
}

// Runs fn on every pixel's colour, keeping the alpha.
template <class Fn>
void mapColours(Bitmap32& bmp, Fn fn)
{
    if (bmp.empty())
        return;
    // Each call covers rows y0 up to but not including y1, so no two threads write the same row.
    parallelRows(bmp.height(), bmp.width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Color32* row = bmp.scanLine(y);
            for (int x = 0; x < bmp.width(); ++x) {
                int r = redOf(row[x]), g = greenOf(row[x]), b = blueOf(row[x]);
                fn(r, g, b);
                row[x] = color32(r, g, b, alphaOf(row[x]));
            }
        }
    });
}

// The colour planes of a picture as floats, for the neighbourhood filters.
struct Planes {
    int w = 0, h = 0;
    // Red, green and blue planes, each holding w × h floats in row order.
    std::vector<float> c[3];

    explicit Planes(const Bitmap32& bmp) : w(bmp.width()), h(bmp.height())
    {
        for (auto& p : c)
            p.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const Color32* row = bmp.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                c[0][i] = float(redOf(row[x]));
                c[1][i] = float(greenOf(row[x]));
                c[2][i] = float(blueOf(row[x]));
            }
        }
    }
};

// One separable pass of a symmetric kernel (weights[0] the centre) along rows
// (horizontal) or columns, edges repeating their outermost pixel.
void convolve(const std::vector<float>& src, std::vector<float>& dst, int w, int h,
              const std::vector<float>& weights, bool horizontal)
{
    // weights holds the centre plus one weight per distance, so three weights reach two pixels on
    // each side.
    const int r = int(weights.size()) - 1;
    parallelRows(h, int64_t(w) * (2 * r + 1), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -r; k <= r; ++k) {
                    // Clamping repeats the edge pixel: at x = 0 with k = -2, the sample is taken
                    // at x = 0.
                    const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
                    // One weight serves both sides, looked up by |k|.
                    sum += weights[size_t(std::abs(k))] * src[size_t(sy) * size_t(w) + size_t(sx)];
                }
                dst[size_t(y) * size_t(w) + size_t(x)] = sum;
            }
    });
}

void filterPlanes(Planes& p, const std::vector<float>& weights)
{
    // One scratch buffer serves all three planes: the row pass writes into tmp, then the column
    // pass writes from tmp back into the plane.
    std::vector<float> tmp(size_t(p.w) * size_t(p.h));
    for (auto& plane : p.c) {
        convolve(plane, tmp, p.w, p.h, weights, true);
        convolve(tmp, plane, p.w, p.h, weights, false);
    }
}

}  // namespace

void ChangeIntensity(Bitmap32& bmp, int delta)
{
    if (bmp.empty())
        return;
    // The effect makes its pixels opaque; the picture keeps its own alpha.
    std::vector<uint8_t> alpha(size_t(bmp.width()) * size_t(bmp.height()));
    // Index i runs through bits() in the same order used to write the alpha back below.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(alphaOf(bmp.bits()[i]));
    Effect_IncDecRGB(bmp, delta, delta, delta);
    for (size_t i = 0; i < alpha.size(); ++i)
        bmp.bits()[i] = (bmp.bits()[i] & 0x00FFFFFFu) | uint32_t(alpha[i]) << 24;
}

void ConvertToGray(Bitmap32& bmp)
{
    mapColours(bmp, [](int& r, int& g, int& b) {
        const int y = clampByte(int(std::lround(0.299 * r + 0.587 * g + 0.114 * b)));
        r = g = b = y;
    });
}

void BlurPicture(Bitmap32& bmp, double radius)
{
    // !(radius > 0) also rejects NaN.
    if (bmp.empty() || !(radius > 0))
        return;
    const double sigma = radius / 2;
    // For radius 4.0, sigma is 2 and reach is 6, giving seven weights.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> weights(size_t(reach) + 1);
    double total = 0;
    for (int k = 0; k <= reach; ++k) {
        weights[size_t(k)] = float(std::exp(-double(k * k) / (2 * sigma * sigma)));
        // Off-centre weights count twice because each one stands for both sides, so after dividing
        // by total the full kernel sums to 1.
        total += (k == 0 ? 1 : 2) * double(weights[size_t(k)]);
    }
    for (float& wgt : weights)
        wgt = float(wgt / total);
    Planes p(bmp);
    filterPlanes(p, weights);
    for (int y = 0; y < bmp.height(); ++y) {
        Color32* row = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x) {
            const size_t i = size_t(y) * size_t(bmp.width()) + size_t(x);
            row[x] = color32(clampByte(int(std::lround(p.c[0][i]))), clampByte(int(std::lround(p.c[1][i]))),
                             clampByte(int(std::lround(p.c[2][i]))), alphaOf(row[x]));
        }
    }
}

void SharpenPicture(Bitmap32& bmp, int intensity, int neighbourhood)
{
    if (bmp.empty() || intensity == 0)
        return;
    // Neighbourhood 4 gives r = 2, a 5 × 5 box with weight 1/5 per pass; odd sizes round down, so
    // 5 gives the same box.
    const int r = std::max(1, neighbourhood / 2);
    const std::vector<float> box(size_t(r) + 1, 1.0f / float(2 * r + 1));
    Planes mean(bmp);
    filterPlanes(mean, box);
    // Intensity 10 gives amount 1: a pixel 20 above its mean moves 20 further away.
    const float amount = float(intensity) / 10.0f;
    for (int y = 0; y < bmp.height(); ++y) {
        Color32* row = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x) {
            const size_t i = size_t(y) * size_t(bmp.width()) + size_t(x);
            // For c = 120, mean 100 and amount 1, the result is 140.
            auto sharp = [&](int c, float m) { return clampByte(int(std::lround(c + (c - m) * amount))); };
            row[x] = color32(sharp(redOf(row[x]), mean.c[0][i]), sharp(greenOf(row[x]), mean.c[1][i]),
                             sharp(blueOf(row[x]), mean.c[2][i]), alphaOf(row[x]));
        }
    }
}

void PosterizeColors(Bitmap32& bmp, int n)
{
    // n of 1 leaves every value unchanged, since (c / 1) × 1 + 0 = c.
    if (n <= 0)
        return;
    mapColours(bmp, [n](int& r, int& g, int& b) {
        // With n = 64, 100 becomes 64 + 63 = 127, and 250 becomes 192 + 63 = 255.
        auto top = [n](int c) { return std::min(255, (c / n) * n + n - 1); };
        r = top(r);
        g = top(g);
        b = top(b);
    });
}

void BrightenLumaWeighted(Bitmap32& bmp, int n)
{
    mapColours(bmp, [n](int& r, int& g, int& b) {
        // With n = 10 the channels get 2.99, 5.87 and 1.14 added, truncated to +2, +5 and +1.
        r = truncByte(r + n * 0.299);
        g = truncByte(g + n * 0.587);
        b = truncByte(b + n * 0.114);
    });
}

void ShiftLuma(Bitmap32& bmp, int n)
{
    mapColours(bmp, [n](int& r, int& g, int& b) {
        // Only Y gets n; Cb and Cr keep the pixel's colour differences.
        const double Y = 0.299 * r + 0.587 * g + 0.114 * b + n;
        const double Cb = -0.16874 * r - 0.33126 * g + 0.5 * b;
        const double Cr = 0.5 * r - 0.41869 * g - 0.08131 * b;
        r = truncByte(Y + 1.402 * Cr);
        g = truncByte(Y - 0.34414 * Cb - 0.71414 * Cr);
        b = truncByte(Y + 1.772 * Cb);
    });
}

}  // namespace zib
