/*
 * Implements the per-pixel colour effects, the noise effects, the mosaic, the dither and the
 * integer HSL conversions they use. Most effects hand a per-pixel function to mapPixels, which
 * splits the rows into bands through parallelRows and rewrites each pixel from its own value only,
 * so band order cannot change the result. The noise effects go through noisyRows, which takes one
 * run of draw states for the whole picture and lets each band skip to its own rows. The dither
 * runs serially because each pixel's error feeds later pixels and the next row.
 */
#include "engine/effects/im_effects.h"

#include "engine/effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zib {

namespace {

// Applies f to every pixel, row bands in parallel.
template <typename F>
void mapPixels(Bitmap32& bmp, F f)
{
    const int w = bmp.width();
    if (bmp.empty())
        return;
    parallelRows(bmp.height(), w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Color32* row = bmp.scanLine(y);
            for (int x = 0; x < w; ++x)
                row[x] = f(row[x]);
        }
    });
}

// Takes int64 so that callers can add an int delta to a channel without overflowing before the
// limit is applied.
constexpr int clampByte(int64_t v) { return v > 255 ? 255 : (v < 0 ? 0 : int(v)); }

// IntToByte(random(amount) - amount shr 1) of a draw's state (a logical
// shift of the 32-bit amount).
inline int noiseValue(uint32_t state, int amount)
{
    // Both terms are widened before subtracting; with amount 100 the code subtracts 50, so a draw
    // of 30 gives -20, which is limited to 0.
    const int64_t v = int64_t(RandomSequence::value(state, amount)) - int64_t(uint32_t(amount) >> 1);
    return clampByte(v);
}

// Rows in bands, each band starting at its own place in one run of draws
// taken from the generator: the same numbers as one pass from the top.
// rowFn(row, width, states of the row's draws).
template <typename RowFn>
void noisyRows(Bitmap32& bmp, Random& rng, int drawsPerPixel, RowFn rowFn)
{
    const int w = bmp.width();
    if (bmp.empty())
        return;
    // The whole picture's draws are taken at once, so the generator advances by width x height x
    // draws per pixel however the rows are banded.
    const uint64_t perRow = uint64_t(w) * uint64_t(drawsPerPixel);
    const RandomSequence first = rng.take(perRow * uint64_t(bmp.height()));
    parallelRows(bmp.height(), w, [&](int y0, int y1) {
        RandomSequence seq = first;
        // Jumping past the rows above the band gives this band exactly the states a single
        // top-down pass would give its rows.
        seq.skip(perRow * uint64_t(y0));
        // One buffer per worker thread, reused across bands; every row needs the same number of
        // states.
        thread_local std::vector<uint32_t> states;
        states.resize(size_t(perRow));
        for (int y = y0; y < y1; ++y) {
            seq.nextStates(states.data(), states.size());
            rowFn(bmp.scanLine(y), w, states.data());
        }
    });
}

}  // namespace

void Effect_addmononoise(Bitmap32& bmp, int amount, Random& rng)
{
    noisyRows(bmp, rng, 1, [amount](Color32* row, int w, const uint32_t* st) {
        for (int x = 0; x < w; ++x) {
            const int n = noiseValue(st[x], amount);
            const Color32 p = row[x];
            row[x] = color32(std::min(redOf(p) + n, 255), std::min(greenOf(p) + n, 255),
                             std::min(blueOf(p) + n, 255));
        }
    });
}

void Effect_addcolornoise(Bitmap32& bmp, int amount, Random& rng)
{
    noisyRows(bmp, rng, 3, [amount](Color32* row, int w, const uint32_t* st) {
        for (int x = 0; x < w; ++x) {
            // The draws for a pixel are used blue, green, red, matching the order in which they
            // were taken.
            const int nb = noiseValue(st[3 * x], amount);
            const int ng = noiseValue(st[3 * x + 1], amount);
            const int nr = noiseValue(st[3 * x + 2], amount);
            const Color32 p = row[x];
            // Wraps instead of limiting: a channel of 250 plus noise of 10 gives 260 & 0xFF = 4.
            row[x] = color32((redOf(p) + nr) & 0xFF, (greenOf(p) + ng) & 0xFF, (blueOf(p) + nb) & 0xFF);
        }
    });
}

void Effect_Posterize(Bitmap32& bmp, int step)
{
    // Returns before the division by step below can divide by zero.
    if (step == 0)
        return;
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) {
        // A multiple above 255 is limited to 255 rather than cut to its low
        // byte, which would turn bright colours dark.
        const double q = std::nearbyint(double(i) / double(step)) * double(step);
        t[i] = uint8_t(q > 255.0 ? 255 : (q < 0.0 ? 0 : int(q)));
    }
    // The table is built once, so each pixel costs three lookups.
    mapPixels(bmp, [&t](Color32 p) { return color32(t[redOf(p)], t[greenOf(p)], t[blueOf(p)]); });
}

void Effect_Solarize(Bitmap32& bmp, int level)
{
    mapPixels(bmp, [level](Color32 p) {
        if ((redOf(p) + greenOf(p) + blueOf(p)) / 3 > level)
            return color32(255 - redOf(p), 255 - greenOf(p), 255 - blueOf(p));
        // A pixel at or below the level keeps its colour and only gets full alpha.
        return p | 0xFF000000u;
    });
}

void Effect_ToBinary(Bitmap32& bmp, int threshold)
{
    mapPixels(bmp, [threshold](Color32 p) {
        return (redOf(p) + greenOf(p) + blueOf(p)) / 3 > threshold ? 0xFFFFFFFFu : 0xFF000000u;
    });
}

void Effect_Mosaic(Bitmap32& bmp, int size)
{
    if (size <= 1) {
        mapPixels(bmp, [](Color32 p) { return p | 0xFF000000u; });
        return;
    }
    const int w = bmp.width(), h = bmp.height();
    if (bmp.empty())
        return;
    // A block larger than the picture is the picture's size (and keeps the
    // arithmetic below from overflowing).
    size = std::min(size, std::max(w, h));
    const int bands = (h + size - 1) / size;
    // Work is split by bands of size rows, not single rows, so that each block is filled by one
    // thread; the cost hint is the pixels per band.
    parallelRows(bands, int64_t(w) * size, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int top = b * size;
            const int bottom = std::min(h, top + size);
            // The band's first row holds the block colours; write it last.
            Color32* first = bmp.scanLine(top);
            for (int x = 0; x < w; x += size) {
                // The block colour is the block's top-left pixel, made opaque.
                const Color32 c = first[x] | 0xFF000000u;
                const int end = std::min(w, x + size);
                for (int y = top + 1; y < bottom; ++y)
                    std::fill(bmp.scanLine(y) + x, bmp.scanLine(y) + end, c);
                std::fill(first + x, first + end, c);
            }
        }
    });
}

void Effect_Saturation(Bitmap32& bmp, int amount)
{
    mapPixels(bmp, [amount](Color32 p) {
        const int grey = (redOf(p) + greenOf(p) + blueOf(p)) / 3;
        // The truncating division works toward zero: amount 128, grey 100 and channel 200 give 128
        // x 100 / 255 = 50, so 150; channel 0 gives -50, so 50.
        auto ch = [&](int c) { return clampByte(int64_t(amount) * (c - grey) / 255 + grey); };
        return color32(ch(redOf(p)), ch(greenOf(p)), ch(blueOf(p)));
    });
}

void Effect_SplitColors(Bitmap32& bmp, int which)
{
    Color32 mask;
    switch (which) {
    // Each mask keeps alpha and one channel; the other channels become 0.
    case 0: mask = 0xFFFF0000u; break;
    case 1: mask = 0xFF00FF00u; break;
    case 2: mask = 0xFF0000FFu; break;
    default: mask = 0xFFFFFFFFu; break;
    }
    mapPixels(bmp, [mask](Color32 p) { return (p & mask) | 0xFF000000u; });
}

void Effect_IncDecRGB(Bitmap32& bmp, int dR, int dG, int dB)
{
    mapPixels(bmp, [=](Color32 p) {
        return color32(clampByte(int64_t(redOf(p)) + dR), clampByte(int64_t(greenOf(p)) + dG),
                       clampByte(int64_t(blueOf(p)) + dB));
    });
}

void RGBtoHSL(Color32 c, uint8_t& h, uint8_t& s, uint8_t& l)
{
    const int r = redOf(c), g = greenOf(c), b = blueOf(c);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Lightness is the integer midpoint of the largest and smallest channel; a grey colour has no
    // hue or saturation.
    const int lum = (mx + mn) / 2;
    l = uint8_t(lum);
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    s = uint8_t(((mx - mn) * 255) / (lum > 127 ? 510 - mx - mn : mx + mn));
    // 65025 is 255 x 255 and 1530 is 6 x 255, so the hue is measured in 255ths of a circle: a
    // third of the circle is 85, so pure red gives 0 and pure green gives 85.
    const int d = (mx - mn) * 1530;
    int hue;
    if (mx == r)
        hue = ((g - b) * 65025) / d;
    else if (mx == g)
        hue = ((b - r) * 65025) / d + 85;
    else
        hue = ((r - g) * 65025) / d + 170;
    if (hue < 0)
        hue += 510;
    h = uint8_t(hue & 0xFF);
}

Color32 HSLtoRGB(int h, int s, int l)
{
    const int v = l > 127 ? l + s - (l * s) / 255 : (l * (256 + s)) >> 8;
    if (v <= 0)
        return 0;
    const int m = 2 * l - v;
    // h is 0..255, so 6h >> 8 gives a sextant of 0..5, and the low byte of 6h is the position
    // within that sextant.
    const int sextant = (6 * h) >> 8;
    const int f = (6 * h) & 255;
    const int vs = ((2 * v - 2 * l) * f) >> 8;
    const int mid1 = m + vs, mid2 = v - vs;
    int r, g, b;
    switch (sextant) {
    case 0: r = v; g = mid1; b = m; break;
    case 1: r = mid2; g = v; b = m; break;
    case 2: r = m; g = v; b = mid1; break;
    case 3: r = m; g = mid2; b = v; break;
    case 4: r = mid1; g = m; b = v; break;
    default: r = v; g = m; b = mid2; break;
    }
    return color32(clampByte(r), clampByte(g), clampByte(b), 0);
}

void Effect_IncDecHSL(Bitmap32& bmp, int dH, int dS, int dL)
{
    // The hue turns around the circle in both directions.
    const int turn = int(((int64_t(dH) % 256) + 256) % 256);
    mapPixels(bmp, [=](Color32 p) {
        uint8_t h, s, l;
        RGBtoHSL(p, h, s, l);
        return HSLtoRGB((h + turn) & 0xFF, clampByte(int64_t(s) + dS), clampByte(int64_t(l) + dL));
    });
}

void Effect_IncDecCMYK(Bitmap32& bmp, int dC, int dM, int dY, int dK)
{
    mapPixels(bmp, [=](Color32 p) {
        int c = 255 - redOf(p), m = 255 - greenOf(p), y = 255 - blueOf(p);
        // The black part is the smallest of C, M and Y, taken out of all three before the deltas
        // are added.
        int k = std::min({c, m, y});
        if (k > 0) {
            c -= k;
            m -= k;
            y -= k;
        }
        c = clampByte(int64_t(c) + dC);
        m = clampByte(int64_t(m) + dM);
        y = clampByte(int64_t(y) + dY);
        k = clampByte(int64_t(k) + dK);
        // Each channel is rebuilt as 255 minus its colour part plus black, and is 0 once that sum
        // reaches 255.
        auto back = [k](int part) { return part + k < 255 ? 255 - (part + k) : 0; };
        return color32(back(c), back(m), back(y));
    });
}

void Effect_Dither(Bitmap32& bmp)
{
    const int w = bmp.width(), h = bmp.height();
    if (bmp.empty())
        return;
    // Two rows of error, each two entries wider than the picture, so that writing at x + 2 stays
    // inside; swapping makes last row's next the current one.
    std::vector<int> current(size_t(w) + 2, 0), next(size_t(w) + 2, 0);
    for (int y = 0; y < h; ++y) {
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
        Color32* row = bmp.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const Color32 p = row[x];
            int v = int(std::trunc(0.2989L * redOf(p) + 0.5866L * greenOf(p) + 0.1145L * blueOf(p))) +
                    current[size_t(x)];
            if (v > 255) {
                row[x] = 0xFFFFFFFFu;
                // A pixel above 255 turns white and carries the excess; otherwise it turns black
                // and carries its whole value.
                v -= 255;
            } else {
                row[x] = 0xFF000000u;
            }
            // The error is spread in quarters: for v = 10, index x + 1 of this row gets 2, indices
            // x and x + 1 of the next row get 2 each, and index x + 2 gets the remainder, 4.
            const int q = v / 4;
            current[size_t(x) + 1] += q;
            next[size_t(x)] += q;
            next[size_t(x) + 1] += q;
            next[size_t(x) + 2] += v - 3 * q;
        }
    }
}

void Effect_Heightmap(Bitmap32& bmp, int factor)
{
    const int f = factor % 256;
    mapPixels(bmp, [f](Color32 p) {
        const int g = (redOf(p) + greenOf(p) + blueOf(p)) / 3;
        // With factor 3 and grey 100: 300 mod 256 gives 44.
        const int v = ((f * g) % 256) & 0xFF;
        return color32(v, v, v);
    });
}

}  // namespace zib
