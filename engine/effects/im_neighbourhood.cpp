#include "engine/effects/im_neighbourhood.h"

#include "engine/effects/im_blending.h"
#include "engine/effects/im_convolution.h"
#include "engine/effects/parallel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zib {

namespace {

constexpr Color32 kOpaque = 0xFF000000u;

inline Color32 opaqueGrey(int g)
{
    const uint32_t v = uint32_t(g) & 0xFF;
    return kOpaque | (v << 16) | (v << 8) | v;
}

inline int greyOf(Color32 c) { return (redOf(c) + greenOf(c) + blueOf(c)) / 3; }

// Red and blue of a pixel in two 16-bit lanes, green in a third: sums of up
// to 257 pixels (or weighted sums below 65536 per channel) cannot carry from
// one lane into the next.
inline uint32_t rbLanes(Color32 c) { return c & 0x00FF00FFu; }
inline uint32_t gLane(Color32 c) { return (c >> 8) & 0xFFu; }

// Round v / 16 to nearest, ties to even.
inline int roundDiv16(int v)
{
    int q = v >> 4;
    const int r = v & 15;
    if (r > 8 || (r == 8 && (q & 1)))
        ++q;
    return q;
}

// Grey (R + G + B) / 3 of every pixel, row-major.
std::vector<uint8_t> greyPlane(const Bitmap32& bmp)
{
    const size_t n = size_t(bmp.width()) * size_t(bmp.height());
    std::vector<uint8_t> g(n);
    const Color32* p = bmp.bits();
    for (size_t i = 0; i < n; ++i)
        g[i] = uint8_t(greyOf(p[i]));
    return g;
}

// For the inner pixels: the grey that pick prefers (the larger or the
// smaller) over the 3 x 3 neighbourhood, computed as a row pass and a column
// pass.  The outer entries of the result are 0 and not used.
template <typename Pick>
std::vector<uint8_t> extremeOf3x3(const std::vector<uint8_t>& g, int w, int h, Pick pick)
{
    std::vector<uint8_t> rows(g.size()), out(g.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = g.data() + size_t(y) * size_t(w);
        uint8_t* d = rows.data() + size_t(y) * size_t(w);
        for (int x = 1; x < w - 1; ++x)
            d[x] = pick(pick(s[x - 1], s[x]), s[x + 1]);
    }
    for (int y = 1; y < h - 1; ++y) {
        const uint8_t* a = rows.data() + size_t(y - 1) * size_t(w);
        const uint8_t* b = a + w;
        const uint8_t* c = b + w;
        uint8_t* d = out.data() + size_t(y) * size_t(w);
        for (int x = 1; x < w - 1; ++x)
            d[x] = pick(pick(a[x], b[x]), c[x]);
    }
    return out;
}

// Writes the inner entries of a grey plane into the bitmap as opaque greys;
// the outer edge keeps its colours.
void writeInnerGreys(Bitmap32& bmp, const std::vector<uint8_t>& g)
{
    const int w = bmp.width(), h = bmp.height();
    for (int y = 1; y < h - 1; ++y) {
        Color32* row = bmp.scanLine(y);
        const uint8_t* s = g.data() + size_t(y) * size_t(w);
        for (int x = 1; x < w - 1; ++x)
            row[x] = opaqueGrey(s[x]);
    }
}

bool hasInner(const Bitmap32& bmp) { return bmp.width() >= 3 && bmp.height() >= 3; }

void greyExtreme(Bitmap32& bmp, bool largest)
{
    if (!hasInner(bmp))
        return;
    const std::vector<uint8_t> g = greyPlane(bmp);
    const int w = bmp.width(), h = bmp.height();
    if (largest)
        writeInnerGreys(bmp, extremeOf3x3(g, w, h, [](uint8_t a, uint8_t b) { return std::max(a, b); }));
    else
        writeInnerGreys(bmp, extremeOf3x3(g, w, h, [](uint8_t a, uint8_t b) { return std::min(a, b); }));
}

// Per-channel median of the 5 x 5 windows centred on columns 2 .. cols+1 of
// row y of one channel plane: the 13th smallest of 25 values, found bit by
// bit from the top as the largest m with at most 12 values below it.  The
// plane holds each value XOR 0x80, so that unsigned order becomes signed
// order for the vector compare; out receives plain values.
void medianOf25Row(const uint8_t* plane, size_t stride, int y, int cols, uint8_t* out)
{
    const uint8_t* tap[25];
    for (int dy = 0; dy < 5; ++dy)
        for (int dx = 0; dx < 5; ++dx)
            tap[dy * 5 + dx] = plane + size_t(y - 2 + dy) * stride + size_t(dx);
    int i = 0;
#if defined(__SSE2__)
    const __m128i twelve = _mm_set1_epi8(12);
    const __m128i bias = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= cols; i += 16) {
        __m128i best = _mm_setzero_si128();
        for (int bit = 128; bit != 0; bit >>= 1) {
            const __m128i cand = _mm_or_si128(best, _mm_set1_epi8(char(bit)));
            const __m128i candBiased = _mm_xor_si128(cand, bias);
            __m128i count = _mm_setzero_si128();
            for (int t = 0; t < 25; ++t) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tap[t] + i));
                count = _mm_sub_epi8(count, _mm_cmplt_epi8(v, candBiased));
            }
            const __m128i tooMany = _mm_cmpgt_epi8(count, twelve);
            best = _mm_or_si128(_mm_andnot_si128(tooMany, cand), _mm_and_si128(tooMany, best));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), best);
    }
#endif
    for (; i < cols; ++i) {
        int best = 0;
        for (int bit = 128; bit != 0; bit >>= 1) {
            const int cand = best | bit;
            int count = 0;
            for (int t = 0; t < 25; ++t)
                count += (tap[t][i] ^ 0x80) < cand ? 1 : 0;
            if (count <= 12)
                best = cand;
        }
        out[i] = uint8_t(best);
    }
}

}  // namespace

void Effect_Emboss(Bitmap32& bmp)
{
    const int w = bmp.width(), h = bmp.height();
    for (int y = 0; y + 1 < h; ++y) {
        Color32* row = bmp.scanLine(y);
        const Color32* below = bmp.scanLine(y + 1);
        for (int x = 0; x < w; ++x) {
            const Color32 c = row[x], b = below[x];
            const int r = (255 - redOf(b) + redOf(c)) >> 1;
            const int g = (255 - greenOf(b) + greenOf(c)) >> 1;
            const int bl = (255 - blueOf(b) + blueOf(c)) >> 1;
            row[x] = color32(r, g, bl);
        }
    }
}

void Effect_Splitblur(Bitmap32& bmp, int distance)
{
    const int w = bmp.width(), h = bmp.height();
    const int d = distance;
    if (d <= 0 || bmp.empty())
        return;
    // Column pairs are the same for every row.
    std::vector<int> left(static_cast<size_t>(w)), right(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        left[size_t(x)] = x < d ? x : x - d;
        right[size_t(x)] = d < w - x ? x + d : w - 1;
    }
    for (int y = 0; y < h; ++y) {
        // The bitmap is read as it is at this moment: rows above already hold
        // their blurred values.
        const Color32* up = bmp.scanLine(y < d ? y : y - d);
        const Color32* lo = bmp.scanLine(d < h - y ? y + d : h - 1);
        Color32* row = bmp.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = left[size_t(x)], r = right[size_t(x)];
            const Color32 a = up[l], b = lo[l], c = up[r], e = lo[r];
            const uint32_t rb = rbLanes(a) + rbLanes(b) + rbLanes(c) + rbLanes(e);
            const uint32_t g = gLane(a) + gLane(b) + gLane(c) + gLane(e);
            row[x] = kOpaque | ((rb >> 2) & 0x00FF00FFu) | (((g >> 2) & 0xFFu) << 8);
        }
    }
}

void Effect_GaussianBlur(Bitmap32& bmp, int passes)
{
    for (int i = 0; i <= passes; ++i)
        Effect_Splitblur(bmp, 1);
}

void Effect_Median(Bitmap32& bmp)
{
    if (bmp.empty())
        return;
    const Bitmap32 src = bmp;
    const int w = bmp.width(), h = bmp.height();

    // Pixels whose whole window lies inside, a row at a time.
    if (w >= 5 && h >= 5) {
        const size_t n = size_t(w) * size_t(h);
        std::vector<uint8_t> planes(3 * n);
        const Color32* px = src.bits();
        for (size_t i = 0; i < n; ++i) {
            planes[i] = uint8_t((px[i] >> 16) ^ 0x80);
            planes[n + i] = uint8_t((px[i] >> 8) ^ 0x80);
            planes[2 * n + i] = uint8_t(px[i] ^ 0x80);
        }
        const int iw = w - 4;
        parallelRows(h - 4, int64_t(w) * 150, [&](int band0, int band1) {
            std::vector<uint8_t> m(size_t(3) * size_t(iw));
            for (int y = band0 + 2; y < band1 + 2; ++y) {
                for (int ch = 0; ch < 3; ++ch)
                    medianOf25Row(planes.data() + size_t(ch) * n, size_t(w), y, iw,
                                  m.data() + size_t(ch) * size_t(iw));
                Color32* out = bmp.scanLine(y) + 2;
                for (int i = 0; i < iw; ++i)
                    out[i] = color32(m[size_t(i)], m[size_t(iw + i)], m[size_t(2 * iw + i)]);
            }
        });
    }

    // The two-pixel border: windows clipped to the picture, n of 9 to 20
    // pixels (or fewer in a small picture), value at index round(n / 2),
    // ties to even.
    uint8_t rs[25], gs[25], bs[25];
    auto clipped = [&](int x, int y) {
        const int y0 = std::max(y - 2, 0), y1 = std::min(y + 2, h - 1);
        const int x0 = std::max(x - 2, 0), x1 = std::min(x + 2, w - 1);
        int n = 0;
        for (int yy = y0; yy <= y1; ++yy) {
            const Color32* s = src.scanLine(yy);
            for (int xx = x0; xx <= x1; ++xx) {
                const Color32 c = s[xx];
                rs[n] = uint8_t(c >> 16);
                gs[n] = uint8_t(c >> 8);
                bs[n] = uint8_t(c);
                ++n;
            }
        }
        // n / 2 for even n; for odd n the even one of (n - 1) / 2 and
        // (n + 1) / 2.
        int k = n / 2;
        if ((n & 1) && (k & 1))
            ++k;
        std::nth_element(rs, rs + k, rs + n);
        std::nth_element(gs, gs + k, gs + n);
        std::nth_element(bs, bs + k, bs + n);
        bmp.setPixel(x, y, color32(rs[k], gs[k], bs[k]));
    };
    for (int y = 0; y < h; ++y) {
        const bool wholeRow = y < 2 || y >= h - 2 || w < 5 || h < 5;
        if (wholeRow) {
            for (int x = 0; x < w; ++x)
                clipped(x, y);
            continue;
        }
        clipped(0, y);
        clipped(1, y);
        clipped(w - 2, y);
        clipped(w - 1, y);
    }
}

void Effect_ErosionDilation(Bitmap32& bmp, int passes, int mode)
{
    if (!hasInner(bmp))
        return;
    const int w = bmp.width(), h = bmp.height();
    Bitmap32 src;
    // Inner rows 1 .. h-2 as bands [band0, band1) of h - 2 rows.
    auto rows = [&](int band0, int band1) {
        for (int y = band0 + 1; y <= band1; ++y) {
            const Color32* a = src.scanLine(y - 1);
            const Color32* b = src.scanLine(y);
            const Color32* c = src.scanLine(y + 1);
            Color32* out = bmp.scanLine(y);
            for (int x = 1; x < w - 1; ++x) {
                uint32_t rb = 0, g = 0;
                for (int i = -1; i <= 1; ++i) {
                    rb += rbLanes(a[x + i]) + rbLanes(b[x + i]) + rbLanes(c[x + i]);
                    g += gLane(a[x + i]) + gLane(b[x + i]) + gLane(c[x + i]);
                }
                const int mr = int(rb >> 16) / 9, mg = int(g) / 9, mb = int(rb & 0xFFFF) / 9;
                const int box = (mr + mg + mb) / 3;
                const int own = greyOf(b[x]);
                out[x] = opaqueGrey(mode == 1 ? std::max(box, own) : std::min(box, own));
            }
        }
    };
    for (int pass = 0; pass <= passes; ++pass) {
        src = bmp;
        parallelRows(h - 2, int64_t(w) * 12, rows);
    }
}

void Effect_Average(Bitmap32& bmp)
{
    if (!hasInner(bmp))
        return;
    const Bitmap32 src = bmp;
    const int w = bmp.width(), h = bmp.height();
    parallelRows(h - 2, int64_t(w) * 12, [&](int band0, int band1) {
        for (int y = band0 + 1; y <= band1; ++y) {
            const Color32* a = src.scanLine(y - 1);
            const Color32* b = src.scanLine(y);
            const Color32* c = src.scanLine(y + 1);
            Color32* out = bmp.scanLine(y);
            for (int x = 1; x < w - 1; ++x) {
                const uint32_t rb = rbLanes(a[x - 1]) + 2 * rbLanes(a[x]) + rbLanes(a[x + 1]) +
                                    2 * rbLanes(b[x - 1]) + 4 * rbLanes(b[x]) +
                                    2 * rbLanes(b[x + 1]) + rbLanes(c[x - 1]) +
                                    2 * rbLanes(c[x]) + rbLanes(c[x + 1]);
                const uint32_t g = gLane(a[x - 1]) + 2 * gLane(a[x]) + gLane(a[x + 1]) +
                                   2 * gLane(b[x - 1]) + 4 * gLane(b[x]) + 2 * gLane(b[x + 1]) +
                                   gLane(c[x - 1]) + 2 * gLane(c[x]) + gLane(c[x + 1]);
                out[x] = color32(roundDiv16(int(rb >> 16)), roundDiv16(int(g)),
                                 roundDiv16(int(rb & 0xFFFF)));
            }
        }
    });
}

void Effect_FreiChen(Bitmap32& bmp)
{
    if (bmp.empty())
        return;
    static constexpr int32_t kA[9] = {2, 3, 2, 0, 0, 0, -2, -3, -2};
    static constexpr int32_t kB[9] = {2, 0, -2, 3, 0, -3, 2, 0, -2};
    static constexpr int32_t kC[9] = {0, -2, -3, 2, 0, -2, -3, 2, 0};
    static constexpr int32_t kD[9] = {3, -2, 0, -2, 0, 2, 0, 2, -3};
    Bitmap32 a = bmp, b = bmp, c = bmp, d = bmp;
    ApplyConvolution3x3(a, kA, 9);
    ApplyConvolution3x3(b, kB, 9);
    ApplyConvolution3x3(c, kC, 9);
    ApplyConvolution3x3(d, kD, 9);
    Arithmetic_MergeBitmaps(a, b, "additive");
    Arithmetic_MergeBitmaps(c, d, "additive");
    Arithmetic_MergeBitmaps(b, d, "additive");
    // The picture takes the sum's pixels and keeps its own draw settings.
    d.setDrawMode(bmp.drawMode());
    d.setMasterAlpha(bmp.masterAlpha());
    bmp = std::move(d);
}

void Effect_GreyScaleDilation(Bitmap32& bmp) { greyExtreme(bmp, true); }

void Effect_GreyScaleErosion(Bitmap32& bmp) { greyExtreme(bmp, false); }

void Effect_GreyScaleOpening(Bitmap32& bmp)
{
    Effect_GreyScaleErosion(bmp);
    Effect_GreyScaleDilation(bmp);
}

void Effect_GreyScaleClosing(Bitmap32& bmp)
{
    Effect_GreyScaleDilation(bmp);
    Effect_GreyScaleErosion(bmp);
}

void Effect_GreyScaleItandMiss(Bitmap32& bmp)
{
    // The "difference" of a dilated and an eroded copy.  Both copies keep the
    // outer edge's old colours, so the edge becomes opaque black; the inner
    // pixels become the grey dilation minus the grey erosion.
    if (bmp.empty())
        return;
    const int w = bmp.width(), h = bmp.height();
    std::vector<uint8_t> diff;
    if (hasInner(bmp)) {
        const std::vector<uint8_t> g = greyPlane(bmp);
        diff = extremeOf3x3(g, w, h, [](uint8_t a, uint8_t b) { return std::max(a, b); });
        const std::vector<uint8_t> lo =
            extremeOf3x3(g, w, h, [](uint8_t a, uint8_t b) { return std::min(a, b); });
        for (size_t i = 0; i < diff.size(); ++i)
            diff[i] = uint8_t(diff[i] - lo[i]);
    }
    for (int y = 0; y < h; ++y) {
        Color32* row = bmp.scanLine(y);
        const bool edgeRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x)
            row[x] = (edgeRow || x == 0 || x == w - 1)
                         ? kOpaque
                         : opaqueGrey(diff[size_t(y) * size_t(w) + size_t(x)]);
    }
}

void Effect_Outline(Bitmap32& bmp)
{
    if (!hasInner(bmp))
        return;
    const int w = bmp.width(), h = bmp.height();
    const std::vector<uint8_t> g = greyPlane(bmp);
    for (int y = 1; y < h - 1; ++y) {
        const uint8_t* a = g.data() + size_t(y - 1) * size_t(w);
        const uint8_t* b = a + w;
        const uint8_t* c = b + w;
        Color32* out = bmp.scanLine(y);
        for (int x = 1; x < w - 1; ++x) {
            int v = b[x];
            if (v == 255) {
                const bool touchesBlack = a[x - 1] == 0 || a[x] == 0 || a[x + 1] == 0 ||
                                          b[x - 1] == 0 || b[x + 1] == 0 || c[x - 1] == 0 ||
                                          c[x] == 0 || c[x + 1] == 0;
                v = touchesBlack ? 255 : 0;
            }
            out[x] = opaqueGrey(v);
        }
    }
}

}  // namespace zib
