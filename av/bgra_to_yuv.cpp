#include "av/bgra_to_yuv.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#define ZIB_AV_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ZIB_AV_CLONES
#endif

namespace zib::av {

namespace {

// Coefficients x 65536 / 255 (the factors above).
constexpr int32_t kYR = 16829, kYG = 33039, kYB = 6416;
constexpr int32_t kUR = -9714, kUG = -19070, kUB = 28784;
constexpr int32_t kVR = 28784, kVG = -24103, kVB = -4681;
constexpr int32_t kYOffset = (16 << 16) + (1 << 15);
constexpr int32_t kCOffset = (128 << 16) + (1 << 15);

inline int32_t red(Color32 p) { return int32_t((p >> 16) & 0xFF); }
inline int32_t green(Color32 p) { return int32_t((p >> 8) & 0xFF); }
inline int32_t blue(Color32 p) { return int32_t(p & 0xFF); }

// One row of luma.
ZIB_AV_CLONES void lumaRow(const Color32* __restrict px, int n, uint8_t* __restrict y)
{
    for (int x = 0; x < n; ++x) {
        const Color32 p = px[x];
        y[x] = uint8_t((kYR * red(p) + kYG * green(p) + kYB * blue(p) + kYOffset) >> 16);
    }
}

// One row of chroma from two rows of pixels, for the first 2 x pairs
// columns (each sample the mean of a 2 x 2 block).
ZIB_AV_CLONES void chromaRow(const Color32* __restrict a, const Color32* __restrict b, int pairs,
                             uint8_t* __restrict u, uint8_t* __restrict v)
{
    for (int x = 0; x < pairs; ++x) {
        const Color32 p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
        const int32_t r = red(p0) + red(p1) + red(p2) + red(p3);
        const int32_t g = green(p0) + green(p1) + green(p2) + green(p3);
        const int32_t bl = blue(p0) + blue(p1) + blue(p2) + blue(p3);
        // The sums are four times the mean: two more fraction bits.
        u[x] = uint8_t((kUR * r + kUG * g + kUB * bl + (kCOffset << 2)) >> 18);
        v[x] = uint8_t((kVR * r + kVG * g + kVB * bl + (kCOffset << 2)) >> 18);
    }
}

// The last chroma sample of a row of odd width: its one column twice.
void chromaTail(Color32 a, Color32 b, uint8_t* u, uint8_t* v)
{
    const int32_t r = 2 * (red(a) + red(b)), g = 2 * (green(a) + green(b)), bl = 2 * (blue(a) + blue(b));
    *u = uint8_t((kUR * r + kUG * g + kUB * bl + (kCOffset << 2)) >> 18);
    *v = uint8_t((kVR * r + kVG * g + kVB * bl + (kCOffset << 2)) >> 18);
}

}  // namespace

void convertBgraToYuv420(const Color32* pixels, int width, int height, ptrdiff_t stride, const YuvPlanes& out)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int pairs = width / 2;
    for (int row = 0; row < height; row += 2) {
        const Color32* a = pixels + ptrdiff_t(row) * stride;
        const Color32* b = row + 1 < height ? a + stride : a;  // an odd last row counts twice
        lumaRow(a, width, out.y + ptrdiff_t(row) * out.yStride);
        if (row + 1 < height)
            lumaRow(b, width, out.y + ptrdiff_t(row + 1) * out.yStride);
        uint8_t* u = out.u + ptrdiff_t(row / 2) * out.uStride;
        uint8_t* v = out.v + ptrdiff_t(row / 2) * out.vStride;
        chromaRow(a, b, pairs, u, v);
        if (width & 1)
            chromaTail(a[width - 1], b[width - 1], u + pairs, v + pairs);
    }
}

}  // namespace zib::av
