#include "platform/bitmap32.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zib {

// ---- blending runs -------------------------------------------------------------

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// Built for AVX-512, AVX2 and plain x86-64, picked when the program starts,
// with the full vectoriser.
#define ZIB_RUN_LOOP __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("O3")))
#else
#define ZIB_RUN_LOOP
#endif

namespace {

// (v + 127) / 255 for 0 <= v <= 65025, without a division.
inline int div255Rounded(int v) { return (v + 128 + ((v + 127) >> 8)) >> 8; }

// blendPixel with the effective alpha a (source alpha times master, already
// rounded): the same formulas, whose cases a = 0 and a = 255 come out as
// blendPixel's shortcuts (the destination, the opaque source) by themselves.
inline Color32 blendWithAlpha(Color32 src, Color32 dst, int a)
{
    auto mix = [a](int s, int d) {
        const int diff = (s - d) * a;
        const int q = div255Rounded(diff < 0 ? -diff : diff);
        return d + (diff < 0 ? -q : q);
    };
    const int outA = a + div255Rounded(int(dst >> 24) * (255 - a));
    return (Color32(outA) << 24) | (Color32(mix(redOf(src), redOf(dst))) << 16) |
           (Color32(mix(greenOf(src), greenOf(dst))) << 8) | Color32(mix(blueOf(src), blueOf(dst)));
}

}  // namespace

ZIB_RUN_LOOP void blendRun(Color32* dst, const Color32* src, size_t n, int master)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = blendWithAlpha(src[i], dst[i], div255Rounded(int(src[i] >> 24) * master));
}

ZIB_RUN_LOOP void blendCoverageRun(Color32* __restrict dst, const uint8_t* __restrict coverage, size_t n,
                                   Color32 colour)
{
    const int alpha = int(colour >> 24);
    for (size_t i = 0; i < n; ++i)
        dst[i] = blendWithAlpha(colour, dst[i], div255Rounded(alpha * coverage[i]));
}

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
    // Blending runs over whole rows: it reads the source row straight when
    // the columns run one to one inside the source, else through a row of
    // picked pixels in which a column outside the source is transparent (it
    // leaves the pixel).  A bitmap drawn onto itself goes pixel by pixel, so
    // that what one pixel writes is what a later one reads, as always.
    const bool runs = blend && &src != this;
    bool straight = true;
    for (int i = 0; i < clip.width(); ++i)
        straight = straight && cols[size_t(i)] == cols[0] + i;
    straight = straight && cols[0] >= s.left() && cols.back() <= s.right();
    thread_local std::vector<Color32> picked;
    if (runs && !straight)
        picked.resize(size_t(clip.width()));
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        const int64_t sy = srcRect.top() + ((2 * int64_t(y - dstRect.top()) + 1) * sh) / (2 * dh);
        if (sy < s.top() || sy > s.bottom())
            continue;
        const Color32* srow = src.scanLine(int(sy));
        Color32* drow = scanLine(y);
        if (runs) {
            const Color32* run = picked.data();
            if (straight) {
                run = srow + cols[0];
            } else {
                for (int i = 0; i < clip.width(); ++i) {
                    const int sx = cols[size_t(i)];
                    picked[size_t(i)] = sx < s.left() || sx > s.right() ? 0u : srow[sx];
                }
            }
            blendRun(drow + clip.left(), run, size_t(clip.width()), master);
            continue;
        }
        for (int i = 0; i < clip.width(); ++i) {
            const int sx = cols[size_t(i)];
            if (sx < s.left() || sx > s.right())
                continue;
            Color32& d = drow[clip.left() + i];
            d = blend ? blendPixel(srow[sx], d, master) : srow[sx];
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
