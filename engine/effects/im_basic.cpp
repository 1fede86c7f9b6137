/*
 * Builds 256-entry tone tables and runs them over pictures; also stretches contrast from the
 * measured channel range, rotates and mirrors, counts colours and dithers. The tables from
 * brightnessLut, contrastLut, gammaLut, StretchIntensity and autoContrastLuts all go to
 * ApplyLUTRGB. It maps each pixel's red, green and blue through them in parallel bands and sets
 * alpha to 255. AutoContrast first folds the per-band byte extremes from byteExtremes into a
 * ChannelRange under a mutex, then turns that range into ramps with FillLut. Both dithers share
 * the serpentine scan and push each pixel's error into its unvisited neighbours in place.
 */
#include "engine/effects/im_basic.h"

#include "engine/effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/effects/vectorize.h"

namespace zib {

namespace {

// Byte-wise minimum and maximum over n pixels: mn and mx hold 64 bytes, so
// lane j collects byte j % 4 of the pixels (blue, green, red, alpha).
ZIB_CLONES void byteExtremes(const uint8_t* __restrict p, size_t n, uint8_t* __restrict mn,
                             uint8_t* __restrict mx)
{
    // mn and mx are folded into, not reset, so the caller starts them at 255 and 0; they must not
    // overlap p.
    const size_t bytes = n * 4;
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64)
        for (size_t j = 0; j < 64; ++j) {
            mn[j] = std::min(mn[j], p[i + j]);
            mx[j] = std::max(mx[j], p[i + j]);
        }
    // The tail, under 64 bytes, restarts at lane 0; since i is a multiple of 64, lane j still
    // meets byte j % 4 of a pixel.
    for (size_t j = 0; i + j < bytes; ++j) {
        mn[j] = std::min(mn[j], p[i + j]);
        mx[j] = std::max(mx[j], p[i + j]);
    }
}

// The tables are computed as the tone functions are defined: x and y held in
// single precision, the arithmetic between them in extended precision.
float unitValue(int i) { return float((long double)i / 255.0L); }

// Rounds y x 255 in extended precision and limits it to 0..255. For contrastLut(1) at i = 0, y =
// -0.5 gives nearbyint(-127.5) = -128, so 0; at i = 255, y = 1.5 gives 382.5, rounded to 382, so
// 255.
uint8_t tableEntry(float y)
{
    const long double v = std::nearbyint((long double)y * 255.0L);  // ties to even
    if (!(v > 0.0L))
        return 0;  // also NaN
    if (v > 255.0L)
        return 255;
    return uint8_t(v);
}

}  // namespace

// Entry i is i; autoContrastLuts starts every channel from this table.
Lut identityLut()
{
    Lut t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint8_t(i);
    return t;
}

Lut brightnessLut(double b)
{
    Lut t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = tableEntry(float((long double)unitValue(i) + (long double)b));
    return t;
}

Lut contrastLut(double c)
{
    Lut t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] =
            tableEntry(float((1.0L + (long double)c) * ((long double)unitValue(i) - 0.5L) + 0.5L));
    return t;
}

Lut gammaLut(double g)
{
    // The exponent is limited to 0..5 first. For g = 2 and i = 128: x = 0.50196, y = 0.25196, and
    // y x 255 = 64.25, so the entry is 64.
    long double e = (long double)g;
    if (!(e >= 0.0L))
        e = 0.0L;  // also NaN
    if (e > 5.0L)
        e = 5.0L;
    Lut t{};
    for (int i = 0; i < 256; ++i) {
        const long double x = std::clamp((long double)unitValue(i), 0.0L, 1.0L);
        // 0 to the power 0 is taken as 1, so g = 0 maps every entry to 255.
        const long double y = (x == 0.0L && e == 0.0L) ? 1.0L : std::pow(x, e);
        t[size_t(i)] = tableEntry(float(y));
    }
    return t;
}

void ApplyLUTRGB(Bitmap32& dst, const Bitmap32& src, const Lut& red, const Lut& green,
                 const Lut& blue)
{
    // Only the first n pixels in index order are mapped, n being the smaller pixel count. dst may
    // be src because each pixel is read before it is written and no other index is touched.
    const int64_t n = std::min<int64_t>(int64_t(src.width()) * src.height(),
                                        int64_t(dst.width()) * dst.height());
    if (n <= 0)
        return;
    const Color32* s = src.bits();
    Color32* d = dst.bits();
    // Bands of 4096 pixels each, in pixel-index order (the two bitmaps may
    // differ in width).
    constexpr int64_t kChunk = 4096;
    // Rounds up: n = 10000 gives 3 chunks, and end cuts the last one to 1808 pixels.
    const int chunks = int((n + kChunk - 1) / kChunk);
    parallelRows(chunks, kChunk, [&](int c0, int c1) {
        const int64_t end = std::min(n, int64_t(c1) * kChunk);
        for (int64_t i = int64_t(c0) * kChunk; i < end; ++i) {
            const Color32 p = s[i];
            // Red comes from bits 16..23, green from 8..15 and blue from 0..7; the result's alpha
            // is always 0xFF.
            d[i] = 0xFF000000u | (Color32(red[(p >> 16) & 0xFF]) << 16) |
                   (Color32(green[(p >> 8) & 0xFF]) << 8) | Color32(blue[p & 0xFF]);
        }
    });
}

void brightness(Bitmap32& bmp, double b)
{
    const Lut t = brightnessLut(b);
    // One table serves red, green and blue, and the call also makes every pixel opaque.
    ApplyLUTRGB(bmp, bmp, t, t, t);
}

void contrast(Bitmap32& bmp, double c)
{
    const Lut t = contrastLut(c);
    ApplyLUTRGB(bmp, bmp, t, t, t);
}

void gamma(Bitmap32& bmp, double g)
{
    const Lut t = gammaLut(g);
    ApplyLUTRGB(bmp, bmp, t, t, t);
}

void StretchIntensity(Bitmap32& bmp, int lo, int hi)
{
    // Needs at least one entry strictly between lo and hi; the int64 sums keep lo + 1 and hi - 1
    // from overflowing. With lo = 10 and hi = 20, entry 15 is (5 x 255) div 10 = 127.
    if (lo < 0 || hi > 256 || int64_t(lo) + 1 > int64_t(hi) - 1)
        return;
    Lut t{};
    for (int i = 0; i < 256; ++i) {
        if (i <= lo)
            t[size_t(i)] = 0;
        else if (i >= hi)
            t[size_t(i)] = 255;
        else
            t[size_t(i)] = uint8_t(((i - lo) * 255) / (hi - lo));
    }
    ApplyLUTRGB(bmp, bmp, t, t, t);
}

void BuildLUT(std::span<uint8_t> table) { std::fill(table.begin(), table.end(), uint8_t(0)); }

void FillLut(std::span<uint8_t> table, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2)
{
    if (x2 == x1)
        return;
    // The slope is in 16.16 fixed point with y2 - y1 + 1 as the rise. For x1 = 50, y1 = 0, x2 =
    // 200, y2 = 255: step = 16777216 / 150 = 111848, so entry 199 gets (149 x 111848) >> 16 = 254
    // and entry 200 then gets 255.
    const int32_t step = ((int32_t(y2) - int32_t(y1) + 1) * 65536) / (int32_t(x2) - int32_t(x1));
    int32_t v = int32_t(y1) * 65536;
    // A ramp that runs backwards (x2 < x1) writes nothing but its end entry.
    for (int i = x1; i < x2; ++i) {
        if (size_t(i) < table.size())
            table[size_t(i)] = uint8_t(v >> 16);
        v += step;
    }
    if (size_t(x2) < table.size())
        table[x2] = y2;
}

ChannelRange channelRange(const Bitmap32& bmp)
{
    ChannelRange total;
    const int w = bmp.width(), h = bmp.height();
    // An empty picture gives min 255 and max 0 in every channel.
    if (bmp.empty())
        return total;
    std::mutex m;
    // Bands of rows run in parallel. Each band reads its rows as one run of (y1 - y0) x w pixels
    // from scanLine(y0) and keeps its own 64 lanes, so only the fold into total needs the lock.
    parallelRows(h, w, [&](int y0, int y1) {
        // Per-band extremes, folded together at the end.
        uint8_t mn[64], mx[64];
        std::fill(mn, mn + 64, uint8_t(255));
        std::fill(mx, mx + 64, uint8_t(0));
        byteExtremes(reinterpret_cast<const uint8_t*>(bmp.scanLine(y0)), size_t(y1 - y0) * size_t(w), mn, mx);
        std::lock_guard<std::mutex> lock(m);
        for (int j = 0; j < 64; ++j) {
            // Lane j % 4 maps as 0 (blue) to index 2, 1 (green) to 1, 2 (red) to 0, and 3 (alpha)
            // to -1, which is skipped.
            const int c = 2 - (j % 4);  // bytes blue, green, red, alpha
            if (c < 0)
                continue;
            total.min[size_t(c)] = std::min(total.min[size_t(c)], int(mn[j]));
            total.max[size_t(c)] = std::max(total.max[size_t(c)], int(mx[j]));
        }
    });
    return total;
}

bool autoContrastLuts(const ChannelRange& range, Lut& red, Lut& green, Lut& blue)
{
    // Only exactly 0 and 255 in all three channels counts as full; otherwise every channel gets a
    // table.
    bool full = true;
    for (int c = 0; c < 3; ++c)
        full = full && range.min[size_t(c)] == 0 && range.max[size_t(c)] == 255;
    if (full)
        return false;
    Lut* tables[3] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c) {
        // Starting from the identity keeps a channel that holds one value
        // only (the ramp then writes nothing) as it is.
        *tables[c] = identityLut();
        const int lo = range.min[size_t(c)], hi = range.max[size_t(c)];
        // lo > hi, as an empty range gives, also keeps the identity table.
        if (lo < hi)
            FillLut(*tables[c], uint8_t(lo), 0, uint8_t(hi), 255);
    }
    return true;
}

void AutoContrast(Bitmap32& bmp)
{
    if (bmp.empty())
        return;
    Lut r, g, b;
    // Nothing is written when every channel already spans 0..255, so alpha then stays as it was
    // too.
    if (!autoContrastLuts(channelRange(bmp), r, g, b))
        return;
    ApplyLUTRGB(bmp, bmp, r, g, b);
}

void imagerotate(Bitmap32& bmp, long double angle)
{
    const int w = bmp.width(), h = bmp.height();
    if (bmp.empty())
        return;
    // Destination pixels that get no source pixel keep this opaque black fill.
    Bitmap32 work(w, h, 0xFF000000u);
    const long double rad = angle * 3.14159265358979323846264338327950288L / 180.0L;
    // cos and sin are taken in long double, then used in double for the per-pixel arithmetic.
    const double c = double(std::cos(rad)), s = double(std::sin(rad));
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    parallelRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Color32* out = work.scanLine(y);
            const double dy = y - cy;
            for (int x = 0; x < w; ++x) {
                // Inverse of the rotation: the source point under this pixel.
                const double dx = x - cx;
                const double sx = c * dx - s * dy + cx;
                const double sy = s * dx + c * dy + cy;
                // floor(v + 0.5) rounds halves up: 2.5 gives 3 and -0.5 gives 0.
                const double fx = std::floor(sx + 0.5), fy = std::floor(sy + 0.5);
                if (fx >= 0 && fx < w && fy >= 0 && fy < h)
                    out[x] = bmp.pixel(int(fx), int(fy));
            }
        }
    });
    // Copied back only after parallelRows returns, because the bands read bmp and must see it
    // unrotated.
    for (int y = 0; y < h; ++y)
        std::copy_n(work.scanLine(y), w, bmp.scanLine(y));
}

void ImageFlipHoriz(Bitmap32& bmp)
{
    const int w = bmp.width();
    for (int y = 0; y < bmp.height(); ++y)
        std::reverse(bmp.scanLine(y), bmp.scanLine(y) + w);
}

void ImageFlipVert(Bitmap32& bmp)
{
    const int w = bmp.width(), h = bmp.height();
    // Swaps row y with row h - 1 - y over the top half; the middle row of an odd height stays
    // where it is.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(bmp.scanLine(y), bmp.scanLine(y) + w, bmp.scanLine(h - 1 - y));
}

int CountColors32(const Bitmap32& bmp)
{
    // Groups by the top 16 bits of the colour, each a 256-bit set made when
    // first needed; freed on return.
    std::vector<std::unique_ptr<std::array<uint64_t, 4>>> groups(65536);
    int count = 0;
    // Alpha is masked off below. Red and green pick one of 65536 groups, and blue picks one bit of
    // that group's 256: rgb 0x1234AB goes to group 0x1234, word 171 >> 6 = 2, bit 171 & 63 = 43.
    const int64_t n = int64_t(bmp.width()) * bmp.height();
    const Color32* p = bmp.bits();
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t rgb = p[i] & 0x00FFFFFFu;
        auto& g = groups[rgb >> 8];
        // A group is allocated only for a red-green pair that occurs, 32 bytes each.
        if (!g)
            g = std::make_unique<std::array<uint64_t, 4>>(std::array<uint64_t, 4>{});
        const uint32_t lo = rgb & 0xFF;
        uint64_t& word = (*g)[lo >> 6];
        const uint64_t bit = uint64_t(1) << (lo & 63);
        // A colour is counted once, when its bit is first set.
        if (!(word & bit)) {
            word |= bit;
            ++count;
        }
    }
    return count;
}

namespace {

// The serpentine scan shared by both dithers: rows top to bottom, the first
// right to left, then alternating.  visit(x, y, d, last, firstInRow, bottom).
template <typename Visit>
void serpentine(int w, int h, Visit visit)
{
    for (int y = 0; y < h; ++y) {
        // Even rows run right to left (d = -1, from w - 1) and odd rows left to right. first and
        // last refer to scan order, so x + d is the next pixel of the row and x - d the previous
        // one.
        const int d = (y % 2 == 0) ? -1 : 1;
        const int start = d > 0 ? 0 : w - 1;
        for (int i = 0; i < w; ++i) {
            const int x = start + i * d;
            visit(x, y, d, i == w - 1, i == 0, y == h - 1);
        }
    }
}

}  // namespace

void Bitmap32FloydSteinbergDither(Bitmap32& bmp, int bits)
{
    if (bmp.empty())
        return;
    bits = std::clamp(bits, 0, 8);
    // With bits = 3, keep = (255 >> 3) << 3 = 248 and rest = 7. bits = 0 gives rest 0, so nothing
    // is diffused; bits = 8 gives keep 0, so each channel becomes 0 and passes on all of its
    // value.
    const int keep = (255 >> bits) << bits;
    const int rest = 255 & ~keep;
    uint8_t share[4][256];
    const int weights[4] = {1, 3, 5, 7};
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 256; ++r)
            share[k][r] = uint8_t((r * weights[k]) >> 4);
    auto part = [&](int rr, int rg, int rb, int k) {
        // The share's alpha is 0, so ColorAddKeepAlpha adds colour only, with sums above 255 held
        // at 255.
        return color32(share[k][rr], share[k][rg], share[k][rb], 0);
    };
    // Keeps the alpha byte and the high bits of each channel.
    const Color32 keepMask = 0xFF000000u | (Color32(keep) << 16) | (Color32(keep) << 8) | Color32(keep);
    serpentine(bmp.width(), bmp.height(), [&](int x, int y, int d, bool last, bool first, bool bottom) {
        const Color32 p = bmp.pixel(x, y);
        const int rr = redOf(p) & rest, rg = greenOf(p) & rest, rb = blueOf(p) & rest;
        bmp.setPixel(x, y, p & keepMask);
        // The next pixel in the row gets 7/16, the pixel below it 1/16, the pixel straight below
        // 5/16 and the one below the previous pixel 3/16, each only where that pixel exists.
        if (!last) {
            bmp.setPixel(x + d, y, ColorAddKeepAlpha(bmp.pixel(x + d, y), part(rr, rg, rb, 3)));
            if (!bottom)
                bmp.setPixel(x + d, y + 1,
                             ColorAddKeepAlpha(bmp.pixel(x + d, y + 1), part(rr, rg, rb, 0)));
        }
        if (!bottom) {
            bmp.setPixel(x, y + 1, ColorAddKeepAlpha(bmp.pixel(x, y + 1), part(rr, rg, rb, 2)));
            if (!first)
                bmp.setPixel(x - d, y + 1,
                             ColorAddKeepAlpha(bmp.pixel(x - d, y + 1), part(rr, rg, rb, 1)));
        }
    });
}

void Bitmap32FloydSteinbergDitherBW(Bitmap32& bmp)
{
    if (bmp.empty())
        return;
    // Shares of errors -255..255: round(e x k / 16), ties to even.
    int share[4][511];
    const int weights[4] = {1, 3, 5, 7};
    for (int k = 0; k < 4; ++k)
        for (int e = -255; e <= 255; ++e)
            share[k][e + 255] = int(std::nearbyint(double(e * weights[k]) / 16.0));
    auto add = [&](int x, int y, const int err[3], int k) {
        const Color32 p = bmp.pixel(x, y);
        // Each channel gets its own share, limited to 0..255, and the pixel's alpha is kept.
        const int r = std::clamp(redOf(p) + share[k][err[0] + 255], 0, 255);
        const int g = std::clamp(greenOf(p) + share[k][err[1] + 255], 0, 255);
        const int b = std::clamp(blueOf(p) + share[k][err[2] + 255], 0, 255);
        bmp.setPixel(x, y, color32(r, g, b, alphaOf(p)));
    };
    serpentine(bmp.width(), bmp.height(), [&](int x, int y, int d, bool last, bool first, bool bottom) {
        const Color32 p = bmp.pixel(x, y);
        // The pixel is judged after earlier errors have reached it, and its error is taken per
        // channel against the chosen level.
        const int target = intensityOf(p) < 128 ? 0 : 255;
        const int err[3] = {redOf(p) - target, greenOf(p) - target, blueOf(p) - target};
        bmp.setPixel(x, y, color32(target, target, target, alphaOf(p)));
        if (!last) {
            add(x + d, y, err, 3);
            if (!bottom)
                add(x + d, y + 1, err, 0);
        }
        if (!bottom) {
            add(x, y + 1, err, 2);
            if (!first)
                add(x - d, y + 1, err, 1);
        }
    });
}

}  // namespace zib
