#include "platform/bitmap32.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace zib {

// ---- blending runs -------------------------------------------------------------
//
// On processors with AVX-512 (BW, VL) eight pixels are blended at once in
// 16-bit lanes, one lane per channel.  The arithmetic is blendPixel's,
// rearranged so that it needs no branch and no division:
//   mix(s, d) = d + round(|s - d| a / 255) towards s; |s - d| a <= 65025
//     fits a 16-bit lane, and (v + 127) / 255 = (t + 1 + (t >> 8)) >> 8 with
//     t = v + 127 for every such v;
//   A' = a + round(A (255 - a) / 255) = mix(255, A): the alpha lane is mixed
//     like a colour whose source value is 255 (no rounding tie can occur);
//   a = 0 and a = 255 give blendPixel's shortcuts by themselves.
// Blocks whose source alpha or coverage is 0 throughout are passed over.
// With AVX2 the same runs four pixels at a time; elsewhere the pixels go
// through blendPixel one by one.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZIB_BLEND_WIDE 1
#define ZIB_BLEND_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
#define ZIB_BLEND_AVX2 __attribute__((target("avx2")))
#endif

namespace {

std::atomic<VectorLoops> g_blendLimit{VectorLoops::Avx512};

#ifdef ZIB_BLEND_WIDE

VectorLoops processorBlends()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return VectorLoops::Avx512;
    return __builtin_cpu_supports("avx2") ? VectorLoops::Avx2 : VectorLoops::Plain;
}

const VectorLoops g_blendProcessor = processorBlends();

// The masked forms with a full mask are the plain instructions; they keep
// GCC 12 from warning about the plain intrinsics' undefined merge value.
constexpr __mmask32 kAllWords = ~__mmask32(0);

// (v + 127) / 255 in every 16-bit lane, for v <= 65025.
ZIB_BLEND_TARGET inline __m512i div255Words(__m512i v)
{
    const __m512i t = _mm512_add_epi16(v, _mm512_set1_epi16(127));
    const __m512i u = _mm512_add_epi16(_mm512_add_epi16(t, _mm512_set1_epi16(1)), _mm512_maskz_srli_epi16(kAllWords, t, 8));
    return _mm512_maskz_srli_epi16(kAllWords, u, 8);
}

// d moved towards s by round(|s - d| a / 255), in every lane.
ZIB_BLEND_TARGET inline __m512i mixWords(__m512i s, __m512i d, __m512i a)
{
    const __m512i diff = _mm512_sub_epi16(_mm512_max_epu16(s, d), _mm512_min_epu16(s, d));
    const __m512i q = div255Words(_mm512_mullo_epi16(diff, a));
    const __mmask32 up = _mm512_cmpge_epu16_mask(s, d);
    return _mm512_mask_sub_epi16(_mm512_add_epi16(d, q), __mmask32(~up), d, q);
}

// Word 3 of every pixel (its alpha) copied to its four words.
ZIB_BLEND_TARGET inline __m512i spreadAlphaWord(__m512i w)
{
    return _mm512_maskz_shufflehi_epi16(kAllWords, _mm512_maskz_shufflelo_epi16(kAllWords, w, 0xFF), 0xFF);
}

// The alpha words of eight pixels.
constexpr __mmask32 kAlphaWords = 0x88888888u;

ZIB_BLEND_TARGET void blendRunWide(Color32* dst, const Color32* src, size_t n, int master)
{
    const __m512i m = _mm512_set1_epi16(int16_t(master));
    const __m512i full = _mm512_set1_epi16(255);
    for (size_t i = 0; i < n; i += 8) {
        const __mmask8 k = n - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (n - i)) - 1u);
        const __m256i s8 = _mm256_maskz_loadu_epi32(k, src + i);
        // Nothing to do where every source alpha is 0.
        if (_mm256_test_epi32_mask(s8, _mm256_set1_epi32(int(0xFF000000u))) == 0)
            continue;
        const __m256i d8 = _mm256_maskz_loadu_epi32(k, dst + i);
        const __m512i s = _mm512_maskz_cvtepu8_epi16(kAllWords, s8);
        const __m512i d = _mm512_maskz_cvtepu8_epi16(kAllWords, d8);
        const __m512i a = spreadAlphaWord(div255Words(_mm512_mullo_epi16(s, m)));
        const __m512i out = mixWords(_mm512_mask_mov_epi16(s, kAlphaWords, full), d, a);
        _mm256_mask_storeu_epi32(dst + i, k, _mm512_maskz_cvtepi16_epi8(kAllWords, out));
    }
}

ZIB_BLEND_TARGET void blendCoverageRunWide(Color32* dst, const uint8_t* coverage, size_t n, Color32 colour)
{
    // The colour in words, its alpha lane 255.
    const __m512i s = _mm512_mask_mov_epi16(
        _mm512_maskz_cvtepu8_epi16(kAllWords, _mm256_set1_epi32(int(colour))), kAlphaWords, _mm512_set1_epi16(255));
    const __m512i alpha = _mm512_set1_epi16(int16_t(colour >> 24));
    for (size_t i = 0; i < n; i += 8) {
        const size_t left = std::min<size_t>(8, n - i);
        uint64_t c8 = 0;
        std::memcpy(&c8, coverage + i, left);
        if (c8 == 0)
            continue;  // no ink here
        const __mmask8 k = left == 8 ? __mmask8(0xFF) : __mmask8((1u << left) - 1u);
        const __m512i d = _mm512_maskz_cvtepu8_epi16(kAllWords, _mm256_maskz_loadu_epi32(k, dst + i));
        // Each pixel's coverage in its four words, times the colour's alpha.
        const __m512i c = _mm512_maskz_cvtepu8_epi64(__mmask8(0xFF), _mm_cvtsi64_si128(int64_t(c8)));
        const __m512i cw = _mm512_maskz_shufflehi_epi16(kAllWords, _mm512_maskz_shufflelo_epi16(kAllWords, c, 0), 0);
        const __m512i a = div255Words(_mm512_mullo_epi16(cw, alpha));
        _mm256_mask_storeu_epi32(dst + i, k, _mm512_maskz_cvtepi16_epi8(kAllWords, mixWords(s, d, a)));
    }
}

// ---- the same on AVX2: four pixels in sixteen 16-bit lanes

ZIB_BLEND_AVX2 inline __m256i div255Words4(__m256i v)
{
    const __m256i t = _mm256_add_epi16(v, _mm256_set1_epi16(127));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
}

ZIB_BLEND_AVX2 inline __m256i mixWords4(__m256i s, __m256i d, __m256i a)
{
    const __m256i hi = _mm256_max_epu16(s, d);
    const __m256i q = div255Words4(_mm256_mullo_epi16(_mm256_sub_epi16(hi, _mm256_min_epu16(s, d)), a));
    const __m256i up = _mm256_cmpeq_epi16(hi, s);  // s >= d
    return _mm256_blendv_epi8(_mm256_sub_epi16(d, q), _mm256_add_epi16(d, q), up);
}

// Sixteen words back to four pixels.
ZIB_BLEND_AVX2 inline __m128i packWords4(__m256i w)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
}

ZIB_BLEND_AVX2 void blendRunAvx2(Color32* dst, const Color32* src, size_t n, int master)
{
    const __m256i m = _mm256_set1_epi16(int16_t(master));
    const __m256i full = _mm256_set1_epi16(255);
    const __m128i alphaBytes = _mm_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_testz_si128(s4, alphaBytes))
            continue;  // every source alpha 0
        const __m256i s = _mm256_cvtepu8_epi16(s4);
        const __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)));
        const __m256i a0 = div255Words4(_mm256_mullo_epi16(s, m));
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a0, 0xFF), 0xFF);
        const __m256i out = mixWords4(_mm256_blend_epi16(s, full, 0x88), d, a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), packWords4(out));
    }
    for (; i < n; ++i)
        dst[i] = blendPixel(src[i], dst[i], master);
}

ZIB_BLEND_AVX2 void blendCoverageRunAvx2(Color32* dst, const uint8_t* coverage, size_t n, Color32 colour)
{
    const __m256i s = _mm256_blend_epi16(_mm256_cvtepu8_epi16(_mm_set1_epi32(int(colour))), _mm256_set1_epi16(255), 0x88);
    const __m256i alpha = _mm256_set1_epi16(int16_t(colour >> 24));
    // Each of four coverage bytes into its pixel's four bytes.
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t c4 = 0;
        std::memcpy(&c4, coverage + i, 4);
        if (c4 == 0)
            continue;  // no ink here
        const __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)));
        const __m256i cw = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(int(c4)), spread));
        const __m256i a = div255Words4(_mm256_mullo_epi16(cw, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), packWords4(mixWords4(s, d, a)));
    }
    for (; i < n; ++i)
        if (coverage[i] != 0)
            dst[i] = blendPixel(colour, dst[i], coverage[i]);
}

VectorLoops blendLoops()
{
    const VectorLoops limit = g_blendLimit.load(std::memory_order_relaxed);
    return limit < g_blendProcessor ? limit : g_blendProcessor;
}

#else

VectorLoops blendLoops() { return VectorLoops::Plain; }

#endif

}  // namespace

void blendRun(Color32* dst, const Color32* src, size_t n, int master)
{
#ifdef ZIB_BLEND_WIDE
    const VectorLoops use = blendLoops();
    if (use == VectorLoops::Avx512) {
        blendRunWide(dst, src, n, master);
        return;
    }
    if (use == VectorLoops::Avx2) {
        blendRunAvx2(dst, src, n, master);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i)
        dst[i] = blendPixel(src[i], dst[i], master);
}

void blendCoverageRun(Color32* dst, const uint8_t* coverage, size_t n, Color32 colour)
{
#ifdef ZIB_BLEND_WIDE
    const VectorLoops use = blendLoops();
    if (use == VectorLoops::Avx512) {
        blendCoverageRunWide(dst, coverage, n, colour);
        return;
    }
    if (use == VectorLoops::Avx2) {
        blendCoverageRunAvx2(dst, coverage, n, colour);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i)
        if (coverage[i] != 0)
            dst[i] = blendPixel(colour, dst[i], coverage[i]);
}

VectorLoops blendRunsLoops() { return blendLoops(); }

void setBlendRunsLoopsLimit(VectorLoops limit) { g_blendLimit.store(limit, std::memory_order_relaxed); }

Bitmap32::Bitmap32(int width, int height, Color32 fill)
{
    setSize(width, height);
    if (fill != 0)
        clear(fill);
}

bool Bitmap32::sizeAllowed(int64_t width, int64_t height)
{
    if (width < 0 || height < 0)
        return false;
    if (width > kMaxSide || height > kMaxSide)
        return false;
    return width * height <= kMaxPixels;
}

void Bitmap32::setSize(int width, int height)
{
    if (!sizeAllowed(width, height))
        throw std::length_error("Bitmap32: size out of range");
    if (width == 0 || height == 0) {
        width = height = 0;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), 0);
}

void Bitmap32::clear(Color32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Bitmap32::fillRect(const QRect& r, Color32 c)
{
    const QRect cr = r.intersected(boundsRect());
    if (cr.isEmpty())
        return;
    for (int y = cr.top(); y <= cr.bottom(); ++y) {
        Color32* row = scanLine(y);
        std::fill(row + cr.left(), row + cr.left() + cr.width(), c);
    }
}

Color32 Bitmap32::pixelS(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixel(x, y);
}

void Bitmap32::setPixelS(int x, int y, Color32 c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    setPixel(x, y, c);
}

QImage Bitmap32::view()
{
    if (empty())
        return QImage();
    return QImage(reinterpret_cast<uchar*>(pixels_.data()), width_, height_, width_ * 4,
                  QImage::Format_ARGB32);
}

QImage Bitmap32::constView() const
{
    if (empty())
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(pixels_.data()), width_, height_, width_ * 4,
                  QImage::Format_ARGB32);
}

QImage Bitmap32::toImage() const { return constView().copy(); }

Bitmap32 Bitmap32::fromImage(const QImage& img)
{
    Bitmap32 b;
    if (img.isNull())
        return b;
    const QImage src = img.format() == QImage::Format_ARGB32
                           ? img
                           : img.convertToFormat(QImage::Format_ARGB32);
    b.setSize(src.width(), src.height());
    for (int y = 0; y < src.height(); ++y)
        std::copy_n(reinterpret_cast<const Color32*>(src.constScanLine(y)), src.width(),
                    b.scanLine(y));
    return b;
}

void Bitmap32::draw(const QRect& dstRect, const QRect& srcRect, const Bitmap32& src)
{
    if (empty() || src.empty() || dstRect.isEmpty() || srcRect.isEmpty())
        return;
    // Source rectangle limited to the source bitmap; the destination shrinks
    // in proportion so the picture keeps its place.
    const QRect s = srcRect.intersected(src.boundsRect());
    if (s.isEmpty())
        return;
    const int64_t sw = srcRect.width(), sh = srcRect.height();
    const int64_t dw = dstRect.width(), dh = dstRect.height();
    const QRect clip = dstRect.intersected(boundsRect());
    if (clip.isEmpty())
        return;
    const bool blend = src.drawMode() == DrawMode::Blend;
    const int master = src.masterAlpha();
    if (blend && master == 0)
        return;

    // Column map for the clipped span.
    std::vector<int> cols;
    cols.reserve(size_t(clip.width()));
    for (int x = clip.left(); x <= clip.right(); ++x) {
        const int64_t sx = srcRect.left() + ((2 * int64_t(x - dstRect.left()) + 1) * sw) / (2 * dw);
        cols.push_back(int(sx));
    }
    // The columns never decrease from left to right, so those inside the
    // source are one span [lo, hi) of the clipped row; the others leave
    // their pixels.
    size_t lo = 0, hi = cols.size();
    while (lo < hi && cols[lo] < s.left())
        ++lo;
    while (hi > lo && cols[hi - 1] > s.right())
        --hi;
    if (lo == hi)
        return;
    const size_t n = hi - lo;
    // Blending runs over whole rows: it reads the source row straight when
    // the columns run one to one, else through a row of picked pixels (made
    // again only when the source row changes).  A bitmap drawn onto itself
    // goes pixel by pixel, so that what one pixel writes is what a later one
    // reads, as always.
    const bool runs = blend && &src != this;
    bool straight = true;
    for (size_t i = lo; i < hi; ++i)
        straight = straight && cols[i] == cols[lo] + int(i - lo);
    thread_local std::vector<Color32> picked;
    if (runs && !straight)
        picked.resize(n);
    int64_t pickedRow = -1;
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        const int64_t sy = srcRect.top() + ((2 * int64_t(y - dstRect.top()) + 1) * sh) / (2 * dh);
        if (sy < s.top() || sy > s.bottom())
            continue;
        const Color32* srow = src.scanLine(int(sy));
        Color32* drow = scanLine(y) + clip.left();
        if (runs) {
            const Color32* run = picked.data();
            if (straight) {
                run = srow + cols[lo];
            } else if (sy != pickedRow) {
                Color32* out = picked.data();
                const int* at = cols.data() + lo;
                for (size_t i = 0; i < n; ++i)
                    out[i] = srow[at[i]];
                pickedRow = sy;
            }
            blendRun(drow + lo, run, n, master);
            continue;
        }
        for (size_t i = lo; i < hi; ++i) {
            Color32& d = drow[i];
            d = blend ? blendPixel(srow[cols[i]], d, master) : srow[cols[i]];
        }
    }
}

void Bitmap32::draw(int x, int y, const Bitmap32& src)
{
    draw(QRect(x, y, src.width(), src.height()), src.boundsRect(), src);
}

void Bitmap32::drawStretched(const QRect& dstRect, const Bitmap32& src)
{
    draw(dstRect, src.boundsRect(), src);
}

void Bitmap32::drawFiltered(const QRect& dstRect, const Bitmap32& src)
{
    // Never larger than src: an enlarged axis keeps its pixels and is
    // stretched afterwards.
    const QSize shrunk(std::min(dstRect.width(), src.width()), std::min(dstRect.height(), src.height()));
    if (src.empty() || shrunk.isEmpty() || shrunk == QSize(src.width(), src.height())) {
        drawStretched(dstRect, src);
        return;
    }
    // Qt's smooth scaling averages the covered area when it shrinks (on
    // premultiplied pixels, so transparent pixels lend no colour).
    Bitmap32 small = fromImage(src.constView().scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    small.setDrawMode(src.drawMode());
    small.setMasterAlpha(src.masterAlpha());
    drawStretched(dstRect, small);
}

Bitmap32 Bitmap32::copy(const QRect& r) const
{
    Bitmap32 out;
    const QRect cr = r.intersected(boundsRect());
    if (cr.isEmpty())
        return out;
    out.setSize(cr.width(), cr.height());
    for (int y = 0; y < cr.height(); ++y)
        std::copy_n(scanLine(cr.top() + y) + cr.left(), cr.width(), out.scanLine(y));
    return out;
}

void Bitmap32::setAlpha(int alpha)
{
    const Color32 a = Color32(alpha & 0xFF) << 24;
    for (auto& p : pixels_)
        p = (p & 0x00FFFFFFu) | a;
}

}  // namespace zib
