#include "engine/effects/im_geometric.h"

#include "engine/effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zib {

namespace {

constexpr Color32 kOpaque = 0xFF000000u;
constexpr double kHalfPi = std::numbers::pi / 2;

// To nearest, ties to even (the default floating-point rounding mode).  The
// callers' values stay far inside the int64 range.
inline int64_t roundEven(double v) { return int64_t(std::nearbyint(v)); }

inline int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

// One axis of the bilinear sample: the index at or below the coordinate and
// the next one, both wrapped around the size n, with their weights.  Taking
// the floor (not the truncation) keeps the mix continuous across 0: a point
// a hair left of column 0 mixes the last column with column 0, as every
// other point left of the picture does, instead of jumping to column 1.
// Coordinates far outside are first brought back by a whole number of
// periods (exact in floating point), so that the index fits an integer; a
// coordinate that is not a number reads index 0.
struct Taps {
    int i0, i1;
    double w0, w1;
};

inline Taps axisTaps(double s, int n)
{
    if (!std::isfinite(s))
        s = 0;
    else if (std::fabs(s) >= 1073741824.0)
        s = std::fmod(s, double(n));
    const double fl = std::floor(s);
    const double f = s - fl;
    int64_t i = int64_t(fl) % n;
    if (i < 0)
        i += n;
    Taps t;
    t.i0 = int(i);
    t.i1 = t.i0 + 1 == n ? 0 : t.i0 + 1;
    t.w0 = 1 - f;
    t.w1 = f;
    return t;
}

inline int mixChannel(double v)
{
    return int(std::clamp<int64_t>(roundEven(v), 0, 255));
}

// Bilinear sample of src at (sx, sy) with wrap-around at every edge; opaque.
Color32 sampleWrap(const Bitmap32& src, double sx, double sy)
{
    const Taps tx = axisTaps(sx, src.width());
    const Taps ty = axisTaps(sy, src.height());
    const Color32* r0 = src.scanLine(ty.i0);
    const Color32* r1 = src.scanLine(ty.i1);
    const Color32 p00 = r0[tx.i0], p01 = r0[tx.i1], p10 = r1[tx.i0], p11 = r1[tx.i1];
    const double a = ty.w0 * tx.w0, b = ty.w0 * tx.w1, c = ty.w1 * tx.w0, d = ty.w1 * tx.w1;
    auto ch = [&](int shift) {
        return mixChannel(a * ((p00 >> shift) & 0xFF) + b * ((p01 >> shift) & 0xFF) +
                          c * ((p10 >> shift) & 0xFF) + d * ((p11 >> shift) & 0xFF));
    };
    return color32(ch(16), ch(8), ch(0));
}

// Fills the bitmap from a copy of itself: every pixel becomes the wrapped
// bilinear sample at the source point that map(x, y) gives.
template <typename Map>
void resampleFromCopy(Bitmap32& bmp, Map map)
{
    const Bitmap32 src = bmp;
    const int w = bmp.width();
    parallelRows(bmp.height(), int64_t(w) * 40, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Color32* out = bmp.scanLine(y);
            for (int x = 0; x < w; ++x) {
                double sx, sy;
                map(x, y, sx, sy);
                out[x] = sampleWrap(src, sx, sy);
            }
        }
    });
}

}  // namespace

float ArcTan2(float x, float y)
{
    constexpr float kHalfPiF = std::numbers::pi_v<float> / 2;
    if (x == 0)
        return y > 0 ? kHalfPiF : -kHalfPiF;
    float a = std::atan(y / x);
    if (x < 0)
        a += std::numbers::pi_v<float>;
    return a;
}

void Effect_Addborder(Bitmap32& bmp, int width, int height)
{
    const int w = bmp.width(), h = bmp.height();
    if (width < w || height < h || (width == w && height == h))
        return;
    Bitmap32 out(width, height);  // transparent black; throws before any change
    const int ox = int(roundEven((double(width) - w) / 2));
    const int oy = int(roundEven((double(height) - h) / 2));
    for (int y = 0; y < h; ++y)
        std::copy_n(bmp.scanLine(y), w, out.scanLine(oy + y) + ox);
    out.setDrawMode(bmp.drawMode());
    out.setMasterAlpha(bmp.masterAlpha());
    bmp = std::move(out);
}

void Effect_WaveH(Bitmap32& bmp, int amplitude, int factor, int mode)
{
    if (amplitude <= 0 || mode < 0 || mode > 2 || bmp.empty())
        return;
    const int64_t a = amplitude;
    const int64_t w = bmp.width(), h = bmp.height();
    const int64_t top = h - 1 - 2 * a;  // the lowest source row
    if (top < a)
        return;
    const double k = kHalfPi / double(a);
    // Each pixel uses the offset computed for the pixel before it; the
    // offsets are the same for every row.  |offset| <= a, so targets stay in
    // rows y .. y + 2a.
    std::vector<int64_t> offset(size_t(w), 0);
    for (int64_t x = 0; x + 1 < w; ++x) {
        const double s = std::sin(k * double(x));
        double f = s;
        if (mode == 1)
            f = s * std::cos(k * double(x));
        else if (mode == 2)
            f = s * std::sin(double(factor) * k * double(x));
        offset[size_t(x + 1)] = roundEven(double(a) * f);
    }
    // Rows are taken from the bottom up and every target lies at or below
    // its source row, so each column can be moved in place: a source pixel
    // is always read before anything is written over it.
    for (int64_t y = top; y >= a; --y) {
        const Color32* src = bmp.scanLine(int(y));
        for (int64_t x = 0; x < w; ++x) {
            const Color32 c = src[x];
            bmp.scanLine(int(y + a + offset[size_t(x)]))[x] = c;
        }
    }
}

void Effect_WaveV(Bitmap32& bmp, int amplitude, int factor, int)
{
    if (amplitude <= 0 || bmp.empty())
        return;
    const int64_t a = amplitude;
    const int64_t w = bmp.width(), h = bmp.height();
    if (w - 1 - a < 2 * a)
        return;
    const int64_t o = roundEven(double(a) * std::sin(double(factor) * kHalfPi / double(a)));
    // |o| <= a, so every read column x + o lies in a .. width-1.
    std::vector<Color32> row(static_cast<size_t>(w));
    for (int64_t y = 0; y < h; ++y) {
        Color32* line = bmp.scanLine(int(y));
        std::copy_n(line, w, row.data());
        for (int64_t x = 2 * a; x <= w - 1 - a; ++x)
            line[x] = row[size_t(x + o)];
    }
}

void Effect_Wave2(Bitmap32& bmp, int amplitude, int period, int mode)
{
    if (bmp.empty())
        return;
    const Bitmap32 src = bmp;
    const int64_t w = bmp.width(), h = bmp.height();
    const double p = double(std::max(period, 1));
    for (int64_t y = 0; y < h; ++y) {
        const double angle = double(y) / p;
        const int64_t sx = roundEven(std::sin(angle) * amplitude);
        const int64_t sy = roundEven(std::cos(angle) * amplitude);
        int64_t ny = y;
        if (mode == 1 || mode == 2)
            ny += sy;
        if (ny > h - 1)
            ny -= h - 1;
        ny = clampTo(ny, 0, h - 1);
        const Color32* in = src.scanLine(int(y));
        Color32* out = bmp.scanLine(int(ny));
        for (int64_t x = 0; x < w; ++x) {
            int64_t nx = x;
            if (mode == 0 || mode == 2)
                nx += sx;
            if (nx > w - 1)
                nx -= w - 1;
            nx = clampTo(nx, 0, w - 1);
            out[nx] = in[x] | kOpaque;
        }
    }
}

void Effect_Twist(Bitmap32& bmp, int amount)
{
    if (amount == 0 || bmp.empty())
        return;
    const double cx = (bmp.width() - 1) / 2.0, cy = (bmp.height() - 1) / 2.0;
    resampleFromCopy(bmp, [&](int x, int y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r == 0) {
            sx = cx;
            sy = cy;
            return;
        }
        const double angle = double(ArcTan2(float(dx), float(dy))) - r / amount + kHalfPi;
        sx = cx + r * std::cos(angle);
        sy = cy + r * std::sin(angle);
    });
}

void Effect_FishEye(Bitmap32& bmp, double amount)
{
    const double a = amount / 10;
    if (a == 0 || !std::isfinite(a) || bmp.empty())
        return;
    const double cx = bmp.width() / 2.0, cy = bmp.height() / 2.0;
    double ww = bmp.width() * a;
    if (ww == 0)
        ww = 1;
    resampleFromCopy(bmp, [&](int x, int y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r == 0) {
            sx = cx;
            sy = cy;
            return;
        }
        const double t = -r / ww;
        const double s = (ww / 2) / t;
        sx = cx + dx * s / r;
        sy = cy + dy * s / r;
    });
}

void Effect_ConvertToPolar(Bitmap32& bmp)
{
    if (bmp.empty())
        return;
    const int w = bmp.width(), h = bmp.height();
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double hw = w / 2.0, hh = h / 2.0;
    // The targets are computed in bands; the pixels are then moved in
    // source order, so that later sources overwrite earlier ones.
    std::vector<uint32_t> target(size_t(w) * size_t(h));
    parallelRows(h, int64_t(w) * 40, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double angle = double(ArcTan2(float(dx), float(dy))) - r;
                const int64_t tx = clampTo(roundEven(r * std::cos(angle) + hw), 0, w - 1);
                const int64_t ty = clampTo(roundEven(r * std::sin(angle) + hh), 0, h - 1);
                target[size_t(y) * size_t(w) + size_t(x)] = uint32_t(ty * w + tx);
            }
    });
    const Bitmap32 src = bmp;
    const Color32* in = src.bits();
    Color32* out = bmp.bits();
    for (size_t i = 0; i < target.size(); ++i)
        out[target[i]] = in[i] | kOpaque;
}

void Effect_ShiftXY(Bitmap32& bmp, int dx, int dy)
{
    if (bmp.empty())
        return;
    const Bitmap32 src = bmp;
    const int64_t w = bmp.width(), h = bmp.height();
    // Target columns are the same for every row.
    std::vector<int> col(static_cast<size_t>(w));
    for (int64_t x = 0; x < w; ++x) {
        int64_t t = x + dx;
        if (t > w - 1)
            t -= w;
        col[size_t(x)] = int(clampTo(t, 0, w - 1));
    }
    for (int64_t y = 0; y < h; ++y) {
        int64_t ty = y + dy;
        if (ty > h - 1)
            ty -= h;
        ty = clampTo(ty, 0, h - 1);
        const Color32* in = src.scanLine(int(y));
        Color32* out = bmp.scanLine(int(ty));
        for (int64_t x = 0; x < w; ++x)
            out[col[size_t(x)]] = in[x] | kOpaque;
    }
}

void Effect_Test(Bitmap32& bmp)
{
    const int w = bmp.width(), h = bmp.height();
    for (int y = 0; y < h; ++y) {
        Color32* row = bmp.scanLine(y);
        std::reverse(row, row + w);
        for (int x = 0; x < w; ++x)
            row[x] = (row[x] ^ 0x00FFFFFFu) | kOpaque;
    }
}

void Effect_MandelBrot(Bitmap32& bmp, int)
{
    const int w = bmp.width(), h = bmp.height();
    parallelRows(h, int64_t(w) * 200, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double ci = -1.25 + y * 2.5 / h;
            Color32* row = bmp.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const double cr = -2.0 + x * 3.25 / w;
                double zr = 0, zi = 0;
                int n = 0;
                do {
                    const double t = zr * zr - zi * zi + cr;
                    zi = 2 * zr * zi + ci;
                    zr = t;
                    ++n;
                } while (zr * zr + zi * zi < 4 && n <= 64);
                row[x] = color32(255 - ((7 * n) & 0xFF), 255 - ((12 * n) & 0xFF),
                                 255 - ((25 * n) & 0xFF));
            }
        }
    });
}

void Effect_Gradient(Bitmap32& bmp, int from, int to, int mode)
{
    const int w = bmp.width(), h = bmp.height();
    if (w < 2 || h < 2)
        return;
    const bool reversed = to < from;
    const double span = double(to) - double(from);
    auto pos = [reversed](int i, int n) {
        return reversed ? double(n - 1 - i) / (n - 1) : double(i) / (n - 1);
    };
    auto tent = [](double f) { return f < 0.5 ? f / 2 : (1 - f) / 2; };
    for (int y = 0; y < h; ++y) {
        const double fy = pos(y, h);
        Color32* row = bmp.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double fx = pos(x, w);
            double t = 0;
            switch (mode) {
            case 0: t = fx; break;
            case 1: t = fy; break;
            case 2: t = fx / 2 + fy / 2; break;
            case 3: t = tent(fx) + tent(fy); break;
            default: break;
            }
            const uint32_t v = uint32_t(roundEven(t * span + from)) & 0xFF;
            row[x] = kOpaque | (v << 16) | (v << 8) | v;
        }
    }
}

void Effect_tile(Bitmap32& bmp, int count)
{
    if (count < 1)
        return;
    const int w = bmp.width(), h = bmp.height();
    const int tw = w / count, th = h / count;
    if (tw < 5 || th < 5)
        return;
    const Bitmap32 pic = bmp;
    if (pic.drawMode() == DrawMode::Blend) {
        // Each draw blends over what the earlier ones left.
        for (int j = 0; j < count; ++j)
            for (int i = 0; i < count; ++i)
                bmp.draw(i * tw, j * th, pic);
        return;
    }
    // Drawn opaquely, the last draw that covers a pixel decides: column X
    // shows column X - i tw of the picture for the last tile i that starts at
    // or before X.
    std::vector<int> col(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        col[size_t(x)] = x - std::min(x / tw, count - 1) * tw;
    for (int y = 0; y < h; ++y) {
        const Color32* in = pic.scanLine(y - std::min(y / th, count - 1) * th);
        Color32* out = bmp.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = in[col[size_t(x)]];
    }
}

}  // namespace zib
