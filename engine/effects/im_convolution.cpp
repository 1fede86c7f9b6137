#include "engine/effects/im_convolution.h"

#include "engine/effects/parallel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/effects/vectorize.h"

namespace zib {

namespace {

// ---- preset table -------------------------------------------------------

constexpr KernelRecord centred(std::initializer_list<int32_t> values, int size, int32_t divisor)
{
    KernelRecord k{};
    const int off = (7 - size) / 2;
    int i = 0;
    for (int32_t v : values) {
        const int row = off + i / size, col = off + i % size;
        k[size_t(row * 7 + col)] = v;
        ++i;
    }
    k[kKernelDivisorIndex] = divisor;
    return k;
}

constexpr KernelRecord bartlett()
{
    KernelRecord k{};
    constexpr int a[7] = {1, 2, 3, 4, 3, 2, 1};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            k[size_t(i * 7 + j)] = a[i] * a[j];
    k[kKernelDivisorIndex] = 256;
    return k;
}

constexpr KernelRecord waggle()
{
    KernelRecord k{};
    k[0 * 7 + 1] = 1;
    k[1 * 7 + 6] = 1;
    k[6 * 7 + 2] = 1;
    k[kKernelDivisorIndex] = 3;
    return k;
}

const std::array<ConvolutionPreset, kConvolutionPresetCount> kPresets = {{
    {"No filtering", nullptr, centred({1}, 1, 1)},
    {"Emboss Color", "EMBOSSCOLOR", centred({-1, -1, -1, 0, 1, 0, 1, 1, 1}, 3, 1)},
    {"Emboss Light", nullptr, centred({0, -1, 0, 0, 0, 0, 0, 1, 0}, 3, 1)},
    {"Emboss Medium", nullptr, centred({-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3, 1)},
    {"Emboss Dark", nullptr, centred({-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3, 1)},
    {"Edge Enhance", "EDGEENHANCE", centred({-1, -2, -1, -2, 16, -2, -1, -2, -1}, 3, 4)},
    {"Blur Bartlett", nullptr, bartlett()},
    {"Blur Gaussian", nullptr,
     centred({1,  4,  8,  10, 8,  4,  1,  4,  12, 25, 29, 25, 12, 4,  8,  25, 49,
              58, 49, 25, 8,  10, 29, 58, 67, 58, 29, 10, 8,  25, 49, 58, 49, 25,
              8,  4,  12, 25, 29, 25, 12, 4,  1,  4,  8,  10, 8,  4,  1},
             7, 999)},
    {"Average", "AVERAGE", centred({1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 9)},
    {"Blur", "BLUR", centred({1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 16)},
    {"Blur Softly", nullptr, centred({1, 3, 1, 3, 16, 3, 1, 3, 1}, 3, 1)},
    {"Blur More", "BLURMORE",
     centred({0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 8, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0}, 5, 64)},
    {"Prewitt", "PREWITT", centred({1, 1, 1, 1, -2, 1, -1, -1, -1}, 3, 1)},
    {"Trace contour", "TRACECOUNTOUR", centred({-6, -2, -6, -1, 32, -1, -6, -2, -6}, 3, 1)},
    {"Sharpen", "SHARPEN", centred({-1, -1, -1, -1, 16, -1, -1, -1, -1}, 3, 8)},
    {"Sharpen more", "SHARPENMORE", centred({-1, -1, -1, -1, 12, -1, -1, -1, -1}, 3, 4)},
    {"Sharpen less", nullptr, centred({-1, -1, -1, -1, 24, -1, -1, -1, -1}, 3, 16)},
    {"Unsharp mask", nullptr, centred({-1, -2, -1, -2, 16, -2, -1, -2, -1}, 3, 4)},
    {"Edges Strong", nullptr, centred({1, 3, 1, 3, -16, 3, 1, 3, 1}, 3, 1)},
    {"Edges Weak", nullptr, centred({0, 1, 0, 1, -4, 1, 0, 1, 0}, 3, 1)},
    {"Etch", "ETCH", centred({-6, 2, -6, -1, 32, -1, -6, -2, -6}, 3, 1)},
    {"Laplacian horz./vert.", nullptr, centred({0, -1, 0, -1, 4, -1, 0, -1, 0}, 3, 1)},
    {"Laplacian omnidir.", "LAPLACIANOMNIDIR", centred({-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 1)},
    {"Sharpen directional", nullptr, centred({-3, -3, -3, 0, 16, 0, 1, 1, 1}, 3, 10)},
    {"Sobel pass", "SOBELPASS", centred({1, 2, 1, 0, 0, 0, -1, -2, -1}, 3, 1)},
    {"Glow", nullptr,
     centred({1, 2, 2, 2, 1, 2, 0, 0, 0, 2, 2, 0, -20, 0, 2, 2, 0, 0, 0, 2, 1, 2, 2, 2, 1}, 5, 8)},
    {"Waggle", nullptr, waggle()},
    {"Pattern", nullptr,
     centred({0,   -4, -9, -4, 0,  -4, -24, -1, -24, -4, -9, -1, 168,
              -1,  -9, -4, -24, -1, -24, -4, 0,  -4,  -9, -4, 0},
             5, 1)},
}};

// ---- convolution core ---------------------------------------------------

// Scratch of the calling thread, kept between calls so that a frame-by-frame
// caller allocates once.
std::vector<Color32>& sourceCopy()
{
    thread_local std::vector<Color32> buf;
    return buf;
}

// acc[k] (+)= sum over the W taps of c[j] x src[k + 4j], over the bytes of a
// row (all four channels; the alpha lanes are dropped later).
template <int W>
ZIB_CLONES void accumulateTaps(int32_t* __restrict acc, const uint8_t* __restrict src,
                               const int32_t* __restrict c, int len, bool first)
{
    int32_t cc[W];
    for (int j = 0; j < W; ++j)
        cc[j] = c[j];
    if (first) {
        for (int k = 0; k < len; ++k) {
            int32_t v = 0;
            for (int j = 0; j < W; ++j)
                v += cc[j] * int32_t(src[k + 4 * j]);
            acc[k] = v;
        }
    } else {
        for (int k = 0; k < len; ++k) {
            int32_t v = acc[k];
            for (int j = 0; j < W; ++j)
                v += cc[j] * int32_t(src[k + 4 * j]);
            acc[k] = v;
        }
    }
}

using AccumulateFn = void (*)(int32_t*, const uint8_t*, const int32_t*, int, bool);
constexpr AccumulateFn kAccumulate[8] = {nullptr,           accumulateTaps<1>, accumulateTaps<2>,
                                         accumulateTaps<3>, accumulateTaps<4>, accumulateTaps<5>,
                                         accumulateTaps<6>, accumulateTaps<7>};

// Bytes of the destination row := sums limited to 0..255 (divisor 1).
ZIB_CLONES void storeClamped(uint8_t* __restrict dst, const int32_t* __restrict acc, int len)
{
    for (int k = 0; k < len; ++k)
        dst[k] = uint8_t(std::clamp(acc[k], 0, 255));
}

// sum div d limited to 0..255 for 0 < d <= 65536.  The sum is first limited
// to 0..256 d, where a float holds it exactly; the correctly rounded float
// quotient then truncates to the same integer as the exact quotient, since a
// quotient below 257 lies at least 1/d away from the next integer.
ZIB_CLONES void storeDivided(uint8_t* __restrict dst, const int32_t* __restrict acc, int len,
                             int32_t d)
{
    const float fd = float(d);
    const int32_t hi = 256 * d;
    for (int k = 0; k < len; ++k) {
        const int32_t s = std::clamp(acc[k], 0, hi);
        const int32_t q = int32_t(float(s) / fd);
        dst[k] = uint8_t(q > 255 ? 255 : q);
    }
}

void storeDividedWide(uint8_t* dst, const int32_t* acc, int len, int64_t d)
{
    for (int k = 0; k < len; ++k) {
        const int64_t q = int64_t(acc[k]) / d;
        dst[k] = uint8_t(std::clamp<int64_t>(q, 0, 255));
    }
}

ZIB_CLONES void setOpaque(Color32* __restrict p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] |= 0xFF000000u;
}

struct KernelRow {
    int row;       // kernel row i
    int col0;      // first column of the run of taps
    int width;     // taps in the run
    int32_t c[7];  // their coefficients (used when no int32 sum can overflow)
    int64_t c64[7];
};

void convolve(Bitmap32& bmp, const int32_t* coef, int n, int32_t divisor)
{
    const int w = bmp.width(), h = bmp.height();
    if (divisor == 0 || bmp.empty() || w < n || h < n)
        return;
    // sum div d = (-sum) div (-d) with truncation; work with d > 0.
    int64_t d = divisor;
    int sign = 1;
    if (d < 0) {
        d = -d;
        sign = -1;
    }
    // The kernel as runs of non-zero taps per row: the presets keep most of
    // their 7 x 7 record empty.  Sums of the int32 products cannot overflow:
    // each tap adds at most 255 x |coefficient|, checked below.
    std::vector<KernelRow> rows;
    int64_t bound = 0;
    for (int i = 0; i < n; ++i) {
        int j0 = n, j1 = -1;
        for (int j = 0; j < n; ++j) {
            const int64_t c = coef[i * n + j];
            if (c != 0) {
                j0 = std::min(j0, j);
                j1 = std::max(j1, j);
                bound += 255 * (c < 0 ? -c : c);
            }
        }
        if (j1 < 0)
            continue;
        KernelRow kr{i, j0, j1 - j0 + 1, {}, {}};
        for (int j = j0; j <= j1; ++j) {
            kr.c64[j - j0] = int64_t(sign) * coef[i * n + j];
            kr.c[j - j0] = int32_t(std::clamp<int64_t>(kr.c64[j - j0], INT32_MIN, INT32_MAX));
        }
        rows.push_back(kr);
    }
    const bool wide = bound > std::numeric_limits<int32_t>::max();

    const int r = n / 2;
    const int outW = w - 2 * r;
    const int len = outW * 4;
    std::vector<Color32>& copy = sourceCopy();
    copy.assign(bmp.bits(), bmp.bits() + size_t(w) * size_t(h));
    const Color32* src = copy.data();

    auto band = [&](int b0, int b1) {
        thread_local std::vector<int32_t> accBuf;
        accBuf.resize(size_t(len));
        int32_t* acc = accBuf.data();
        for (int yy = b0; yy < b1; ++yy) {
            const int y = yy + r;
            uint8_t* dst = reinterpret_cast<uint8_t*>(bmp.scanLine(y) + r);
            if (rows.empty()) {
                std::fill(acc, acc + len, 0);
            } else if (!wide) {
                bool first = true;
                for (const KernelRow& kr : rows) {
                    const uint8_t* s = reinterpret_cast<const uint8_t*>(
                        src + size_t(y - r + kr.row) * size_t(w) + size_t(kr.col0));
                    kAccumulate[kr.width](acc, s, kr.c, len, first);
                    first = false;
                }
            } else {
                // Coefficients so large that an int32 sum could overflow:
                // exact 64-bit sums, pixel by pixel.
                for (int k = 0; k < len; ++k) {
                    int64_t v = 0;
                    for (const KernelRow& kr : rows) {
                        const uint8_t* s = reinterpret_cast<const uint8_t*>(
                            src + size_t(y - r + kr.row) * size_t(w) + size_t(kr.col0));
                        for (int j = 0; j < kr.width; ++j)
                            v += kr.c64[j] * s[k + 4 * j];
                    }
                    const int64_t q = v / d;
                    dst[k] = uint8_t(std::clamp<int64_t>(q, 0, 255));
                }
                setOpaque(bmp.scanLine(y) + r, outW);
                continue;
            }
            if (d == 1)
                storeClamped(dst, acc, len);
            else if (d <= 65536)
                storeDivided(dst, acc, len, int32_t(d));
            else
                storeDividedWide(dst, acc, len, d);
            setOpaque(bmp.scanLine(y) + r, outW);
        }
    };
    int64_t taps = 0;
    for (const KernelRow& kr : rows)
        taps += kr.width;
    parallelRows(h - 2 * r, int64_t(outW) * std::max<int64_t>(taps, 1), band);
}

void convolveSpan(Bitmap32& bmp, std::span<const int32_t> kernel, int n, int divisor)
{
    if (kernel.size() < size_t(n) * size_t(n))
        return;
    convolve(bmp, kernel.data(), n, divisor);
}

// ---- Kuwahara -----------------------------------------------------------

// Writes the filter of src (w x h, read only) into bmp's inner pixels.
void kuwaharaFrom(Bitmap32& bmp, const Color32* src);

// Per channel plane of one source row: sums over two columns (x, x+1) and
// over three columns (x..x+2), of the values and of their squares.
struct PlaneRow {
    std::vector<int32_t> h2s[3], h2q[3], h3s[3], h3q[3];
    void resize(int w)
    {
        for (int c = 0; c < 3; ++c) {
            h2s[c].resize(size_t(w));
            h2q[c].resize(size_t(w));
            h3s[c].resize(size_t(w));
            h3q[c].resize(size_t(w));
        }
    }
};

// Sums of the regions, by their first source row k: pairs of three-column
// sums (rows k, k+1) for the wide regions, triples of two-column sums
// (rows k..k+2) for the tall ones.
struct RegionRow {
    std::vector<int32_t> s[3], q[3];
    void resize(int w)
    {
        for (int c = 0; c < 3; ++c) {
            s[c].resize(size_t(w));
            q[c].resize(size_t(w));
        }
    }
};

ZIB_CLONES void rowSums(const Color32* __restrict row, int w, int32_t* __restrict plane,
                        int32_t* __restrict sq, int shift, int32_t* __restrict h2s,
                        int32_t* __restrict h2q, int32_t* __restrict h3s, int32_t* __restrict h3q)
{
    for (int x = 0; x < w; ++x) {
        const int32_t v = int32_t((row[x] >> shift) & 0xFF);
        plane[x] = v;
        sq[x] = v * v;
    }
    for (int x = 0; x + 2 < w; ++x) {
        const int32_t s2 = plane[x] + plane[x + 1];
        const int32_t q2 = sq[x] + sq[x + 1];
        h2s[x] = s2;
        h2q[x] = q2;
        h3s[x] = s2 + plane[x + 2];
        h3q[x] = q2 + sq[x + 2];
    }
    if (w >= 2) {
        h2s[w - 2] = plane[w - 2] + plane[w - 1];
        h2q[w - 2] = sq[w - 2] + sq[w - 1];
    }
}

// Opaque pixels from three channel rows, columns from..to-1.
ZIB_CLONES void packRow(Color32* __restrict row, const int32_t* __restrict r, const int32_t* __restrict g,
                        const int32_t* __restrict b, int from, int to)
{
    for (int x = from; x < to; ++x)
        row[x] = 0xFF000000u | (Color32(r[x]) << 16) | (Color32(g[x]) << 8) | Color32(b[x]);
}

ZIB_CLONES void addRows2(int32_t* __restrict out, const int32_t* __restrict a,
                         const int32_t* __restrict b, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = a[x] + b[x];
}

ZIB_CLONES void addRows3(int32_t* __restrict out, const int32_t* __restrict a,
                         const int32_t* __restrict b, const int32_t* __restrict c, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = a[x] + b[x] + c[x];
}

// One channel of one output row, columns 2..w-3, from the region sums:
// A = wide(y-2) at x-2, B = tall(y-2) at x, C = tall(y) at x-1,
// D = wide(y+1) at x.
ZIB_CLONES void kuwaharaChannel(const int32_t* __restrict wAs, const int32_t* __restrict wAq,
                                const int32_t* __restrict tBs, const int32_t* __restrict tBq,
                                const int32_t* __restrict tCs, const int32_t* __restrict tCq,
                                const int32_t* __restrict wDs, const int32_t* __restrict wDq,
                                int w, int32_t* __restrict out)
{
    for (int x = 2; x < w - 2; ++x) {
        // Six values each; 6 x sum of squares - sum^2 orders the regions
        // exactly as their standard deviations do.
        const int32_t sA = wAs[x - 2], sB = tBs[x], sC = tCs[x - 1], sD = wDs[x];
        const int32_t vA = 6 * wAq[x - 2] - sA * sA;
        const int32_t vB = 6 * tBq[x] - sB * sB;
        const int32_t vC = 6 * tCq[x - 1] - sC * sC;
        const int32_t vD = 6 * wDq[x] - sD * sD;
        int32_t best = vA, s = sA;
        if (vB < best) {
            best = vB;
            s = sB;
        }
        if (vC < best) {
            best = vC;
            s = sC;
        }
        if (vD < best)
            s = sD;
        // Mean of six rounded to nearest, ties to even.
        const int32_t q = s / 6;
        const int32_t rem = s - 6 * q;
        out[x] = q + ((rem > 3 || (rem == 3 && (q & 1))) ? 1 : 0);
    }
}

}  // namespace

const std::array<ConvolutionPreset, kConvolutionPresetCount>& convolutionPresets()
{
    return kPresets;
}

void ApplyConvolution(Bitmap32& bmp, const KernelRecord& kernel, int size)
{
    if (size != 3 && size != 5 && size != 7)
        return;
    convolve(bmp, kernel.data(), size, kernel[kKernelDivisorIndex]);
}

void ApplyConvolution3x3(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor)
{
    convolveSpan(bmp, kernel, 3, divisor);
}

void ApplyConvolution5x5(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor)
{
    convolveSpan(bmp, kernel, 5, divisor);
}

void ApplyConvolution7x7(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor)
{
    convolveSpan(bmp, kernel, 7, divisor);
}

void Convolution(Bitmap32& bmp, std::string_view key)
{
    for (const ConvolutionPreset& p : kPresets) {
        if (p.key != nullptr && key == p.key) {
            ApplyConvolution(bmp, p.kernel, 7);
            return;
        }
    }
}

void Kuwahara5x5(Bitmap32& bmp)
{
    const int w = bmp.width(), h = bmp.height();
    if (bmp.empty() || w < 5 || h < 5)
        return;
    std::vector<Color32>& copy = sourceCopy();
    copy.assign(bmp.bits(), bmp.bits() + size_t(w) * size_t(h));
    kuwaharaFrom(bmp, copy.data());
}

void Kuwahara5x5(Bitmap32& dst, const Bitmap32& src)
{
    if (&dst == &src) {
        Kuwahara5x5(dst);
        return;
    }
    if (src.width() != dst.width() || src.height() != dst.height() || src.width() < 5 || src.height() < 5)
        return;
    kuwaharaFrom(dst, src.bits());
}

namespace {

void kuwaharaFrom(Bitmap32& bmp, const Color32* src)
{
    const int w = bmp.width(), h = bmp.height();

    auto band = [&](int b0, int b1) {
        // Rings by source row: column sums (3 rows), wide-region sums
        // (4 rows) and tall-region sums (3 rows); each source row is summed
        // once per band.
        thread_local PlaneRow hr[3];
        thread_local RegionRow wide[4], tall[3];
        thread_local std::vector<int32_t> plane, squares, out[3];
        plane.resize(size_t(w));
        squares.resize(size_t(w));
        for (auto& o : out)
            o.resize(size_t(w));
        for (auto& r : hr)
            r.resize(w);
        for (auto& r : wide)
            r.resize(w);
        for (auto& r : tall)
            r.resize(w);
        constexpr int kShift[3] = {16, 8, 0};  // red, green, blue
        const int first = b0 + 2, last = b1 + 1;  // output rows
        for (int k = first - 2; k <= last + 2; ++k) {
            PlaneRow& hk = hr[k % 3];
            for (int c = 0; c < 3; ++c)
                rowSums(src + size_t(k) * size_t(w), w, plane.data(), squares.data(), kShift[c], hk.h2s[c].data(),
                        hk.h2q[c].data(), hk.h3s[c].data(), hk.h3q[c].data());
            if (k >= first - 1) {
                // wide(k-1) = three-column sums of rows k-1 and k.
                const PlaneRow& hp = hr[(k - 1) % 3];
                RegionRow& wr = wide[(k - 1) % 4];
                for (int c = 0; c < 3; ++c) {
                    addRows2(wr.s[c].data(), hp.h3s[c].data(), hk.h3s[c].data(), w - 2);
                    addRows2(wr.q[c].data(), hp.h3q[c].data(), hk.h3q[c].data(), w - 2);
                }
            }
            if (k >= first) {
                // tall(k-2) = two-column sums of rows k-2..k.
                const PlaneRow& h0 = hr[(k - 2) % 3];
                const PlaneRow& h1 = hr[(k - 1) % 3];
                RegionRow& tr = tall[(k - 2) % 3];
                for (int c = 0; c < 3; ++c) {
                    addRows3(tr.s[c].data(), h0.h2s[c].data(), h1.h2s[c].data(), hk.h2s[c].data(), w - 1);
                    addRows3(tr.q[c].data(), h0.h2q[c].data(), h1.h2q[c].data(), hk.h2q[c].data(), w - 1);
                }
            }
            if (k < first + 2)
                continue;
            const int y = k - 2;
            const RegionRow& a = wide[(y - 2) % 4];
            const RegionRow& d = wide[(y + 1) % 4];
            const RegionRow& b = tall[(y - 2) % 3];
            const RegionRow& cc = tall[y % 3];
            for (int c = 0; c < 3; ++c)
                kuwaharaChannel(a.s[c].data(), a.q[c].data(), b.s[c].data(), b.q[c].data(),
                                cc.s[c].data(), cc.q[c].data(), d.s[c].data(), d.q[c].data(), w,
                                out[c].data());
            packRow(bmp.scanLine(y), out[0].data(), out[1].data(), out[2].data(), 2, w - 2);
        }
    };
    // Each band sums four rows more than it writes: keep bands long.
    parallelRows(h - 4, int64_t(w) * 8, band, 48);
}

}  // namespace

}  // namespace zib
