#include "engine/objects/obj_filter.h"

#include "engine/effects/byte_tables.h"
#include "engine/effects/im_basic.h"
#include "engine/effects/im_convolution.h"
#include "engine/effects/im_effects.h"
#include "engine/effects/parallel.h"
#include "platform/stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/effects/vectorize.h"

namespace zib {

namespace {

// The step between two settings in the record: factor 0.01 in extended
// precision, the product handed on as a double.
double setting(int32_t v) { return double((long double)v * 0.01L); }

Lut offsetLut(int d)
{
    Lut t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint8_t(ClampInt(i + d, 0, 255));
    return t;
}

// The steps that map a pixel by its own value, as byte tables: a whole row
// runs through them on the byte-table loops, a single pixel through apply.
struct PixelKernel {
    enum class Mode { Packed, PackedKeepAlpha, Gray, GrayDirect, Sum };
    Mode mode = Mode::Packed;
    // Packed, Sum: the channels' tables.  Gray: the tables before the grey
    // step.
    uint8_t tr[256], tg[256], tb[256];
    // Gray, GrayDirect: the pixel of a grey value v is (zr[v], zg[v], zb[v]),
    // opaque.
    uint8_t zr[256], zg[256], zb[256];
    int32_t limit = 0;  // Sum: white above this channel sum

    Color32 apply(Color32 v) const
    {
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        switch (mode) {
        case Mode::Packed: return color32(tr[r], tg[g], tb[b]);
        case Mode::PackedKeepAlpha: return (v & 0xFF000000u) | (color32(tr[r], tg[g], tb[b]) & 0x00FFFFFFu);
        case Mode::Gray:
        case Mode::GrayDirect: {
            const int y = mode == Mode::Gray ? (61 * tr[r] + 174 * tg[g] + 21 * tb[b]) >> 8 : intensityOf(v);
            return color32(zr[y], zg[y], zb[y]);
        }
        case Mode::Sum: return tr[r] + tg[g] + tb[b] > limit ? 0xFFFFFFFFu : 0xFF000000u;
        }
        return v;
    }

    void applyRow(Color32* p, size_t n) const
    {
        switch (mode) {
        case Mode::Packed: MapChannels(p, p, n, tr, tg, tb, true); break;
        case Mode::PackedKeepAlpha: MapChannels(p, p, n, tr, tg, tb, false); break;
        case Mode::Gray: MapGrey(p, n, tr, tg, tb, zr, zg, zb); break;
        case Mode::GrayDirect: MapGrey(p, n, nullptr, nullptr, nullptr, zr, zg, zb); break;
        case Mode::Sum: MapChannelSum(p, n, tr, tg, tb, limit); break;
        }
    }
};

// The filters that map a pixel by its own value, gathered so that they run
// as one pass: tables before the grey step, the grey step, tables after it,
// then the two-level step.  The colour of every step depends only on the
// colours before it, never on alpha, so the pass can also ride along with
// the mosaic, spray and noise passes, which only copy pixels or add to them.
class PointOps {
public:
    PointOps() { reset(); }

    bool any() const { return any_; }

    void reset()
    {
        for (auto& t : pre_)
            t = identityLut();
        for (auto& t : post_)
            t = identityLut();
        any_ = gray_ = bin_ = forceAlpha_ = false;
        threshold_ = 0;
    }

    // Composes per-channel tables after what is gathered so far.
    void addLuts(const Lut& r, const Lut& g, const Lut& b, bool opaque)
    {
        std::array<Lut, 3>& dst = gray_ ? post_ : pre_;
        const Lut* step[3] = {&r, &g, &b};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                dst[size_t(c)][size_t(i)] = (*step[c])[dst[size_t(c)][size_t(i)]];
        forceAlpha_ = forceAlpha_ || opaque;
        any_ = true;
    }
    void addLut(const Lut& t, bool opaque) { addLuts(t, t, t, opaque); }

    void setGray()
    {
        gray_ = true;
        forceAlpha_ = true;
        any_ = true;
    }
    void setBin(int threshold)
    {
        bin_ = true;
        threshold_ = threshold;
        forceAlpha_ = true;
        any_ = true;
    }

    // The channel ranges of the picture as the gathered tables would leave
    // it (used before the grey step only).
    ChannelRange rangeAfter(const Bitmap32& bmp) const
    {
        // Rising tables (brightness, contrast up to -100 and gamma all
        // rise) map the extremes to the extremes.
        bool rising = true;
        for (const Lut& t : pre_)
            for (int i = 1; i < 256; ++i)
                rising = rising && t[size_t(i)] >= t[size_t(i - 1)];
        if (rising) {
            ChannelRange r = channelRange(bmp);
            if (!bmp.empty())
                for (int c = 0; c < 3; ++c) {
                    r.min[size_t(c)] = pre_[size_t(c)][size_t(r.min[size_t(c)])];
                    r.max[size_t(c)] = pre_[size_t(c)][size_t(r.max[size_t(c)])];
                }
            return r;
        }
        // Otherwise the values that occur, through the tables.
        std::array<std::array<bool, 256>, 3> seen{};
        std::mutex m;
        const int w = bmp.width();
        parallelRows(bmp.height(), w, [&](int y0, int y1) {
            std::array<std::array<bool, 256>, 3> local{};
            for (int y = y0; y < y1; ++y) {
                const Color32* row = bmp.scanLine(y);
                for (int x = 0; x < w; ++x) {
                    local[0][(row[x] >> 16) & 0xFF] = true;
                    local[1][(row[x] >> 8) & 0xFF] = true;
                    local[2][row[x] & 0xFF] = true;
                }
            }
            std::lock_guard<std::mutex> lock(m);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i)
                    seen[size_t(c)][size_t(i)] = seen[size_t(c)][size_t(i)] || local[size_t(c)][size_t(i)];
        });
        ChannelRange r;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                if (seen[size_t(c)][size_t(i)]) {
                    const int v = pre_[size_t(c)][size_t(i)];
                    r.min[size_t(c)] = std::min(r.min[size_t(c)], v);
                    r.max[size_t(c)] = std::max(r.max[size_t(c)], v);
                }
        return r;
    }

    // The gathered steps as byte tables, so that a pixel costs three to six
    // look-ups.
    std::unique_ptr<PixelKernel> compile() const
    {
        auto k = std::make_unique<PixelKernel>();
        if (gray_) {
            // grey v := (61 r + 174 g + 21 b) shr 8 of the first tables'
            // output; everything after it depends on v alone.
            bool direct = true;
            for (const Lut& t : pre_)
                direct = direct && t == identityLut();
            k->mode = direct ? PixelKernel::Mode::GrayDirect : PixelKernel::Mode::Gray;
            for (int i = 0; i < 256; ++i) {
                k->tr[i] = pre_[0][size_t(i)];
                k->tg[i] = pre_[1][size_t(i)];
                k->tb[i] = pre_[2][size_t(i)];
                const int r = post_[0][size_t(i)], g = post_[1][size_t(i)], b = post_[2][size_t(i)];
                if (bin_) {
                    const uint8_t level = (r + g + b) / 3 > threshold_ ? 255 : 0;
                    k->zr[i] = k->zg[i] = k->zb[i] = level;
                } else {
                    k->zr[i] = uint8_t(r);
                    k->zg[i] = uint8_t(g);
                    k->zb[i] = uint8_t(b);
                }
            }
        } else {
            // Two levels: (r + g + b) div 3 > t exactly when r + g + b > 3t + 2.
            if (bin_)
                k->mode = PixelKernel::Mode::Sum;
            else
                k->mode = forceAlpha_ ? PixelKernel::Mode::Packed : PixelKernel::Mode::PackedKeepAlpha;
            for (int i = 0; i < 256; ++i) {
                k->tr[i] = post_[0][pre_[0][size_t(i)]];
                k->tg[i] = post_[1][pre_[1][size_t(i)]];
                k->tb[i] = post_[2][pre_[2][size_t(i)]];
            }
            // Sums lie in 0..765, so the limit can be held to -1..765.
            if (bin_)
                k->limit = int32_t(std::clamp<int64_t>(3 * int64_t(threshold_) + 2, -1, 765));
        }
        return k;
    }

private:
    std::array<Lut, 3> pre_, post_;
    bool any_ = false, gray_ = false, bin_ = false, forceAlpha_ = false;
    int threshold_ = 0;
};

// Work units of a row of w pixels in a pass of the byte tables alone: on the
// vector loops a pixel costs a small part of what the other passes spend on
// one, so a frame of preview size stays on the calling thread instead of
// paying for the hand-over to the workers.
int64_t tablePassUnits(int w) { return ByteTablesLoops() != VectorLoops::Plain ? std::max(1, w / 8) : w; }

void flush(Bitmap32& bmp, PointOps& ops)
{
    if (!ops.any() || bmp.empty())
        return;
    const auto k = ops.compile();
    ops.reset();
    const int w = bmp.width();
    Color32* const bits = bmp.bits();
    const PixelKernel* kp = k.get();
    parallelRows(bmp.height(), tablePassUnits(w), [bits, w, kp](int y0, int y1) {
        kp->applyRow(bits + size_t(y0) * size_t(w), size_t(y1 - y0) * size_t(w));
    });
}

// Mosaic after the gathered steps: the steps only need to run on each
// block's top-left pixel.
void mosaicWith(Bitmap32& bmp, int size, PointOps& ops)
{
    if (!ops.any()) {
        Effect_Mosaic(bmp, size);
        return;
    }
    if (size <= 1) {
        flush(bmp, ops);
        Effect_Mosaic(bmp, size);
        return;
    }
    const auto k = ops.compile();
    ops.reset();
    const int w = bmp.width(), h = bmp.height();
    size = std::min(size, std::max(w, h));  // no larger block than the picture
    const int bands = (h + size - 1) / size;
    parallelRows(bands, int64_t(w) * size, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int top = b * size, bottom = std::min(h, top + size);
            Color32* first = bmp.scanLine(top);
            for (int x = 0; x < w; x += size) {
                const Color32 c = k->apply(first[x]) | 0xFF000000u;
                const int end = std::min(w, x + size);
                for (int y = top; y < bottom; ++y)
                    std::fill(bmp.scanLine(y) + x, bmp.scanLine(y) + end, c);
            }
        }
    });
}

// The spray's offsets of one row from its draws: r := random(10),
// d := r - random(2r).
ZIB_CLONES void sprayOffsets(const uint32_t* __restrict st, int w, int32_t* __restrict d)
{
    for (int x = 0; x < w; ++x) {
        const uint32_t r = uint32_t((uint64_t(st[2 * x]) * 10u) >> 32);
        d[x] = int32_t(r) - int32_t((uint64_t(st[2 * x + 1]) * uint64_t(2 * r)) >> 32);
    }
}

// Row y of the spray: each pixel from (x + d, y + d), held to the picture.
ZIB_CLONES void sprayRow(Color32* __restrict row, const Color32* __restrict src, const int32_t* __restrict d,
                         int w, int h, int y)
{
    for (int x = 0; x < w; ++x) {
        const int sx = ClampInt(x + d[x], 0, w - 1);
        const int sy = ClampInt(y + d[x], 0, h - 1);
        row[x] = src[sy * w + sx];
    }
}

// Noise values of one row: IntToByte(random(amount) - amount shr 1).
ZIB_CLONES void noiseValues(const uint32_t* __restrict st, int w, int amount, int32_t* __restrict n)
{
    const uint64_t bound = amount <= 0 ? 0 : uint64_t(uint32_t(amount));
    const int32_t half = int32_t(uint32_t(amount) >> 1);
    for (int x = 0; x < w; ++x) {
        const int32_t v = int32_t((uint64_t(st[x]) * bound) >> 32) - half;
        n[x] = v < 0 ? 0 : (v > 255 ? 255 : v);
    }
}

// The same n on red, green and blue, each limited to 255; opaque.
ZIB_CLONES void addNoiseRow(Color32* __restrict row, const int32_t* __restrict n, int w)
{
    for (int x = 0; x < w; ++x) {
        const Color32 p = row[x];
        const int32_t v = n[x];
        const int32_t r = std::min(int32_t((p >> 16) & 0xFF) + v, 255);
        const int32_t g = std::min(int32_t((p >> 8) & 0xFF) + v, 255);
        const int32_t b = std::min(int32_t(p & 0xFF) + v, 255);
        row[x] = 0xFF000000u | (Color32(r) << 16) | (Color32(g) << 8) | Color32(b);
    }
}

// Spray, then the gathered steps on each copied pixel (the steps map each
// pixel by its own colour, so they may run after the copy).
void sprayWith(Bitmap32& bmp, Bitmap32& copy, Random& rng, PointOps& ops, bool sourceReady = false)
{
    if (bmp.empty())
        return;
    const int w = bmp.width(), h = bmp.height();
    const RandomSequence first = rng.take(uint64_t(w) * uint64_t(h) * 2);
    std::unique_ptr<PixelKernel> k;
    if (ops.any()) {
        k = ops.compile();
        ops.reset();
    }
    if (!sourceReady) {
        if (copy.width() != w || copy.height() != h)
            copy.setSize(w, h);
        parallelRows(h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::memcpy(copy.scanLine(y), bmp.scanLine(y), size_t(w) * sizeof(Color32));
        });
    }
    const Color32* const src = copy.bits();
    Color32* const dst = bmp.bits();
    const PixelKernel* kp = k.get();
    parallelRows(h, w * 2, [src, dst, w, h, first, kp](int y0, int y1) {
        RandomSequence seq = first;
        seq.skip(uint64_t(y0) * uint64_t(w) * 2);
        thread_local std::vector<uint32_t> states;
        thread_local std::vector<int32_t> offsets;
        states.resize(size_t(w) * 2);
        offsets.resize(size_t(w));
        for (int y = y0; y < y1; ++y) {
            seq.nextStates(states.data(), states.size());
            sprayOffsets(states.data(), w, offsets.data());
            Color32* row = dst + size_t(y) * size_t(w);
            sprayRow(row, src, offsets.data(), w, h, y);
            if (kp)
                kp->applyRow(row, size_t(w));
        }
    });
}

// Monochrome noise after the gathered steps, in the same pass.
void noiseWith(Bitmap32& bmp, int amount, Random& rng, PointOps& ops)
{
    if (bmp.empty())
        return;
    const int w = bmp.width();
    const RandomSequence first = rng.take(uint64_t(w) * uint64_t(bmp.height()));
    std::unique_ptr<PixelKernel> k;
    if (ops.any()) {
        k = ops.compile();
        ops.reset();
    }
    Color32* const bits = bmp.bits();
    const PixelKernel* kp = k.get();
    parallelRows(bmp.height(), w, [bits, w, amount, first, kp](int y0, int y1) {
        RandomSequence seq = first;
        seq.skip(uint64_t(y0) * uint64_t(w));
        thread_local std::vector<uint32_t> states;
        thread_local std::vector<int32_t> values;
        states.resize(size_t(w));
        values.resize(size_t(w));
        for (int y = y0; y < y1; ++y) {
            seq.nextStates(states.data(), states.size());
            noiseValues(states.data(), w, amount, values.data());
            Color32* row = bits + size_t(y) * size_t(w);
            if (kp)
                kp->applyRow(row, size_t(w));
            addNoiseRow(row, values.data(), w);
        }
    });
}

// Mosaic of `in` written into `out` (resized to match), with the gathered
// steps on each block's top-left pixel; `in` is not changed.
void mosaicInto(const Bitmap32& in, Bitmap32& out, int size, PointOps& ops)
{
    const int w = in.width(), h = in.height();
    if (out.width() != w || out.height() != h)
        out.setSize(w, h);
    std::unique_ptr<PixelKernel> k;
    if (ops.any()) {
        k = ops.compile();
        ops.reset();
    }
    const PixelKernel* kp = k.get();
    const int step = std::clamp(size, 1, std::max(std::max(w, h), 1));
    const int bands = (h + step - 1) / step;
    parallelRows(bands, int64_t(w) * step, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int top = b * step, bottom = std::min(h, top + step);
            const Color32* first = in.scanLine(top);
            for (int x = 0; x < w; x += step) {
                const Color32 c = (kp ? kp->apply(first[x]) : first[x]) | 0xFF000000u;
                const int end = std::min(w, x + step);
                for (int y = top; y < bottom; ++y)
                    std::fill(out.scanLine(y) + x, out.scanLine(y) + end, c);
            }
        }
    });
}

// The source of the oil-paint step: src := the gathered steps applied to
// bmp; bmp's two-pixel border, which the filter keeps, gets them too.
void kuwaharaSource(Bitmap32& bmp, Bitmap32& src, PointOps& ops)
{
    const int w = bmp.width(), h = bmp.height();
    if (src.width() != w || src.height() != h)
        src.setSize(w, h);
    std::unique_ptr<PixelKernel> k;
    if (ops.any()) {
        k = ops.compile();
        ops.reset();
    }
    const PixelKernel* kp = k.get();
    parallelRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Color32* s = src.scanLine(y);
            Color32* d = bmp.scanLine(y);
            std::memcpy(s, d, size_t(w) * sizeof(Color32));
            if (!kp)
                continue;
            kp->applyRow(s, size_t(w));
            if (y < 2 || y >= h - 2) {
                std::memcpy(d, s, size_t(w) * sizeof(Color32));
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[w - 2] = s[w - 2];
                d[w - 1] = s[w - 1];
            }
        }
    });
}

// Noise followed by tiling in one step: the tiles show only the pixels under
// their centres, so the gathered steps and the noise run on those pixels
// alone (each with the draw of its own place; the generator still moves past
// one draw per pixel).  Only when the tiles cover the whole picture; false
// (nothing done, nothing drawn) otherwise.
bool noiseTileWith(Bitmap32& bmp, int amount, int count, Random& rng, PointOps& ops, std::vector<Color32>& tileBuf)
{
    const int w = bmp.width(), h = bmp.height();
    if (bmp.empty() || count < 1)
        return false;
    const int tileW = w / count, tileH = h / count;
    if (tileW == 0 || tileH == 0 || (int64_t(count) + 1) * tileW < w || (int64_t(count) + 1) * tileH < h)
        return false;
    const RandomSequence first = rng.take(uint64_t(w) * uint64_t(h));
    std::unique_ptr<PixelKernel> k;
    if (ops.any()) {
        k = ops.compile();
        ops.reset();
    }
    const PixelKernel* kp = k.get();
    tileBuf.resize(size_t(tileW) * size_t(tileH));
    Color32* tilePx = tileBuf.data();
    std::vector<int> cols(static_cast<size_t>(tileW));
    for (int x = 0; x < tileW; ++x)
        cols[size_t(x)] = int(((2 * int64_t(x) + 1) * w) / (2 * int64_t(tileW)));
    parallelRows(tileH, w, [&](int t0, int t1) {
        thread_local std::vector<uint32_t> states;
        thread_local std::vector<int32_t> values;
        states.resize(size_t(w));
        values.resize(size_t(w));
        for (int ty = t0; ty < t1; ++ty) {
            const int sy = int(((2 * int64_t(ty) + 1) * h) / (2 * int64_t(tileH)));
            RandomSequence seq = first;
            seq.skip(uint64_t(sy) * uint64_t(w));
            seq.nextStates(states.data(), states.size());
            noiseValues(states.data(), w, amount, values.data());
            const Color32* src = bmp.scanLine(sy);
            Color32* dst = tilePx + size_t(ty) * size_t(tileW);
            for (int tx = 0; tx < tileW; ++tx) {
                const int sx = cols[size_t(tx)];
                const Color32 p = kp ? kp->apply(src[sx]) : src[sx];
                const int n = values[size_t(sx)];
                dst[tx] = color32(std::min(redOf(p) + n, 255), std::min(greenOf(p) + n, 255),
                                  std::min(blueOf(p) + n, 255));
            }
        }
    });
    parallelRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Color32* src = tilePx + size_t(y % tileH) * size_t(tileW);
            Color32* dst = bmp.scanLine(y);
            for (int x = 0; x < w; x += tileW)
                std::memcpy(dst + x, src, size_t(std::min(tileW, w - x)) * sizeof(Color32));
        }
    });
    return true;
}

}  // namespace

// ---- free functions ---------------------------------------------------------

void SprayBitmap(Bitmap32& bmp, Random& rng)
{
    thread_local Bitmap32 copy;
    PointOps none;
    sprayWith(bmp, copy, rng, none);
}

void OffsetRGB(Bitmap32& bmp, int dRed, int dGreen, int dBlue)
{
    if (bmp.empty())
        return;
    PointOps ops;
    ops.addLuts(offsetLut(dRed), offsetLut(dGreen), offsetLut(dBlue), false);
    flush(bmp, ops);
}

void TileBitmap(Bitmap32& bmp, int columns, int rows)
{
    if (columns < 1 || rows < 1 || bmp.empty())
        return;
    const int w = bmp.width(), h = bmp.height();
    const int tileW = w / columns, tileH = h / rows;
    if (tileW == 0 || tileH == 0)
        return;  // the shrunken picture is empty: nothing is drawn
    // The shrunken picture, nearest neighbour (the source pixel under the
    // centre of each tile pixel).
    thread_local std::vector<Color32> tileBuf;
    tileBuf.resize(size_t(tileW) * size_t(tileH));
    Color32* tilePx = tileBuf.data();
    std::vector<int> cols(static_cast<size_t>(tileW));
    for (int x = 0; x < tileW; ++x)
        cols[size_t(x)] = int(((2 * int64_t(x) + 1) * w) / (2 * int64_t(tileW)));
    parallelRows(tileH, tileW, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int sy = int(((2 * int64_t(y) + 1) * h) / (2 * int64_t(tileH)));
            const Color32* src = bmp.scanLine(sy);
            Color32* dst = tilePx + size_t(y) * size_t(tileW);
            for (int x = 0; x < tileW; ++x)
                dst[x] = src[cols[size_t(x)]];
        }
    });
    // Tiles at every multiple of the tile size, one more column and row
    // included; what lies beyond them stays as it was.
    const int coverW = int(std::min<int64_t>(w, (int64_t(columns) + 1) * tileW));
    const int coverH = int(std::min<int64_t>(h, (int64_t(rows) + 1) * tileH));
    parallelRows(coverH, coverW, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Color32* src = tilePx + size_t(y % tileH) * size_t(tileW);
            Color32* dst = bmp.scanLine(y);
            for (int x = 0; x < coverW; x += tileW)
                std::memcpy(dst + x, src, size_t(std::min(tileW, coverW - x)) * sizeof(Color32));
        }
    });
}

// ---- FrameFilterObj -------------------------------------------------------------

FrameFilterObj::FrameFilterObj()
{
    ResetSettings();
    region = IntRect{0, 0, 10, 10};
}

FrameFilterObj::~FrameFilterObj() { FrameFilterObj::Release(); }

void FrameFilterObj::Release()
{
    work_ = Bitmap32();
    mask_ = Bitmap32();
    scratch_ = Bitmap32();
    tileBuf_.clear();
    tileBuf_.shrink_to_fit();
    maskRegionW_ = maskRegionH_ = maskType_ = -1;
    maskVisible_ = QRect();
}

void FrameFilterObj::ResetSettings()
{
    contrast = 0;
    brightness = 0;
    gamma = 100;
    autoContrast = false;
    reserved = 0;
    mosaic = false;
    mosaicSize = 5;
    gray = false;
    blueTone = false;
    sepiaTone = false;
    spray = false;
    kuwahara = false;
    bin = false;
    binThreshold = 100;
    noise = false;
    noiseSize = 128;
    tile = false;
    tileSize = 2;
    rgnLocal = false;
    regionType = RegionRect;
}

bool FrameFilterObj::DrawEffect(Bitmap32& target, uint32_t, int64_t elapsed, int64_t, bool)
{
    return Draw(target, elapsed);
}

bool FrameFilterObj::Draw(Bitmap32& target, int64_t elapsed) { return Apply(target, elapsed); }

void FrameFilterObj::Assign(const FrameObj& other)
{
    if (&other == this)
        return;
    FrameObj::Assign(other);
    const auto* o = dynamic_cast<const FrameFilterObj*>(&other);
    if (o == nullptr)
        return;
    contrast = o->contrast;
    brightness = o->brightness;
    gamma = o->gamma;
    autoContrast = o->autoContrast;
    reserved = o->reserved;
    mosaic = o->mosaic;
    mosaicSize = o->mosaicSize;
    gray = o->gray;
    blueTone = o->blueTone;
    sepiaTone = o->sepiaTone;
    spray = o->spray;
    kuwahara = o->kuwahara;
    bin = o->bin;
    binThreshold = o->binThreshold;
    noise = o->noise;
    noiseSize = o->noiseSize;
    tile = o->tile;
    tileSize = o->tileSize;
    rgnLocal = o->rgnLocal;
    SetRegionType(o->regionType);
    region = o->region;
}

void FrameFilterObj::LoadFromStream(Stream& s, int32_t)
{
    const Header h = readHeader(s);
    s.require(kRecordSize - kHeaderSize, "filter object record");
    FrameFilterObj v;  // the new values, committed only when all are read
    v.contrast = s.readI32();
    v.brightness = s.readI32();
    v.gamma = s.readI32();
    v.autoContrast = s.readBool();
    v.reserved = s.readU8();
    v.mosaic = s.readBool();
    v.mosaicSize = s.readI32();
    v.gray = s.readBool();
    v.blueTone = s.readBool();
    v.sepiaTone = s.readBool();
    v.spray = s.readBool();
    v.kuwahara = s.readBool();
    v.bin = s.readBool();
    v.binThreshold = s.readI32();
    v.noise = s.readBool();
    v.noiseSize = s.readI32();
    v.tile = s.readBool();
    v.tileSize = s.readI32();
    v.rgnLocal = s.readBool();
    v.regionType = s.readI32();
    v.region.left = s.readI32();
    v.region.top = s.readI32();
    v.region.right = s.readI32();
    v.region.bottom = s.readI32();

    // Settings outside the dialog's ranges are kept as they are: the filters
    // take any value safely (a mosaic block below 2 keeps every pixel, a
    // tile count below 1 or wider than the frame tiles nothing), and the
    // record is written back as it was read.
    setHeader(h);
    contrast = v.contrast;
    brightness = v.brightness;
    gamma = v.gamma;
    autoContrast = v.autoContrast;
    reserved = v.reserved;
    mosaic = v.mosaic;
    mosaicSize = v.mosaicSize;
    gray = v.gray;
    blueTone = v.blueTone;
    sepiaTone = v.sepiaTone;
    spray = v.spray;
    kuwahara = v.kuwahara;
    bin = v.bin;
    binThreshold = v.binThreshold;
    noise = v.noise;
    noiseSize = v.noiseSize;
    tile = v.tile;
    tileSize = v.tileSize;
    rgnLocal = v.rgnLocal;
    regionType = v.regionType;
    region = v.region;
}

void FrameFilterObj::SaveToStream(Stream& s) const
{
    writeHeader(s);
    s.writeI32(contrast);
    s.writeI32(brightness);
    s.writeI32(gamma);
    s.writeBool(autoContrast);
    s.writeU8(reserved);
    s.writeBool(mosaic);
    s.writeI32(mosaicSize);
    s.writeBool(gray);
    s.writeBool(blueTone);
    s.writeBool(sepiaTone);
    s.writeBool(spray);
    s.writeBool(kuwahara);
    s.writeBool(bin);
    s.writeI32(binThreshold);
    s.writeBool(noise);
    s.writeI32(noiseSize);
    s.writeBool(tile);
    s.writeI32(tileSize);
    s.writeBool(rgnLocal);
    s.writeI32(regionType);
    s.writeI32(region.left);
    s.writeI32(region.top);
    s.writeI32(region.right);
    s.writeI32(region.bottom);
}

void FrameFilterObj::SetRegionType(int32_t type)
{
    regionType = type;
    if (!mask_.empty() || maskRegionW_ >= 0) {
        maskType_ = -1;  // make it anew for the new type
        updateMask(maskRegionW_, maskRegionH_, maskVisible_);
    }
}

void FrameFilterObj::updateMask(int regionW, int regionH, const QRect& visible)
{
    const int type = regionType == RegionEllipse ? RegionEllipse : RegionRect;
    if (regionW == maskRegionW_ && regionH == maskRegionH_ && visible == maskVisible_ &&
        type == maskType_ && mask_.width() == visible.width() && mask_.height() == visible.height())
        return;
    maskRegionW_ = regionW;
    maskRegionH_ = regionH;
    maskVisible_ = visible;
    maskType_ = type;
    if (visible.isEmpty()) {
        mask_ = Bitmap32();
        return;
    }
    mask_.setSize(visible.width(), visible.height());
    if (type != RegionEllipse)
        return;
    // The ellipse inscribed in the whole region, its one-pixel outline not
    // counted as inside: a pixel is inside when its centre lies within the
    // ellipse whose half-axes are one pixel short of the region's.
    const double cx = regionW / 2.0, cy = regionH / 2.0;
    const double rx = cx - 1.0, ry = cy - 1.0;
    if (rx <= 0.0 || ry <= 0.0)
        return;
    for (int y = 0; y < visible.height(); ++y) {
        const double dy = (visible.top() + y + 0.5 - cy) / ry;
        const double dy2 = dy * dy;
        if (dy2 >= 1.0)
            continue;
        Color32* row = mask_.scanLine(y);
        for (int x = 0; x < visible.width(); ++x) {
            const double dx = (visible.left() + x + 0.5 - cx) / rx;
            if (dx * dx + dy2 < 1.0)
                row[x] = 0xFFFFFFFFu;
        }
    }
}

bool FrameFilterObj::Apply(Bitmap32& target, int64_t)
{
    if (!rgnLocal) {
        runFilters(target);
        return true;
    }
    // The region is intersected with the frame: only pixels of the frame are
    // copied out, filtered and put back, each at its own place.
    const int64_t left = region.left, top = region.top;
    const int64_t rw = int64_t(region.right) - left, rh = int64_t(region.bottom) - top;
    if (rw <= 0 || rh <= 0 || target.empty())
        return true;
    const int64_t vl = std::max<int64_t>(left, 0), vt = std::max<int64_t>(top, 0);
    const int64_t vr = std::min<int64_t>(left + rw, target.width());
    const int64_t vb = std::min<int64_t>(top + rh, target.height());
    if (vr <= vl || vb <= vt)
        return true;
    const QRect vis(int(vl), int(vt), int(vr - vl), int(vb - vt));
    if (work_.width() != vis.width() || work_.height() != vis.height())
        work_.setSize(vis.width(), vis.height());
    for (int y = 0; y < vis.height(); ++y)
        std::memcpy(work_.scanLine(y), target.scanLine(vis.top() + y) + vis.left(),
                    size_t(vis.width()) * sizeof(Color32));
    const bool ellipse = regionType == RegionEllipse;
    if (ellipse) {
        // Region sizes beyond int range cannot be shown on a frame anyway.
        const int mw = int(std::min<int64_t>(rw, INT32_MAX)), mh = int(std::min<int64_t>(rh, INT32_MAX));
        updateMask(mw, mh, QRect(int(vl - left), int(vt - top), vis.width(), vis.height()));
    }

    runFilters(work_);

    for (int y = 0; y < vis.height(); ++y) {
        Color32* dst = target.scanLine(vis.top() + y) + vis.left();
        const Color32* src = work_.scanLine(y);
        if (!ellipse) {
            std::memcpy(dst, src, size_t(vis.width()) * sizeof(Color32));
            continue;
        }
        // The mask's intensity as the work pixel's alpha, blended: 255
        // inside replaces the frame pixel (opaque), 0 outside keeps it.
        const Color32* m = mask_.scanLine(y);
        for (int x = 0; x < vis.width(); ++x)
            if (intensityOf(m[x]) == 255)
                dst[x] = src[x] | 0xFF000000u;
    }
    return true;
}

void FrameFilterObj::runFilters(Bitmap32& work)
{
    if (work.empty())
        return;
    Random& rng = rng_ != nullptr ? *rng_ : sharedRandom();
    PointOps ops;
    if (brightness != 0 || contrast != 0 || gamma != 0) {
        // The three tone tables composed into one; made again only when one
        // of their settings changes (their entries take a few hundred
        // extended-precision operations each).
        if (!toneValid_ || toneKey_[0] != brightness || toneKey_[1] != contrast || toneKey_[2] != gamma) {
            Lut t = identityLut();
            auto then = [&t](const Lut& step) {
                for (uint8_t& v : t)
                    v = step[v];
            };
            if (brightness != 0)
                then(brightnessLut(setting(brightness)));
            if (contrast != 0)
                then(contrastLut(setting(contrast)));
            if (gamma != 0)
                then(gammaLut(setting(gamma)));
            toneLut_ = t;
            toneKey_ = {brightness, contrast, gamma};
            toneValid_ = true;
        }
        ops.addLut(toneLut_, true);
    }
    if (autoContrast) {
        Lut r, g, b;
        if (autoContrastLuts(ops.rangeAfter(work), r, g, b))
            ops.addLuts(r, g, b, true);
    }
    bool sprayReady = false;
    if (mosaic) {
        if (spray) {
            // The mosaic goes straight into the spray's source picture.
            mosaicInto(work, scratch_, mosaicSize, ops);
            sprayReady = true;
        } else {
            mosaicWith(work, mosaicSize, ops);
        }
    }
    if (spray)
        sprayWith(work, scratch_, rng, ops, sprayReady);
    if (gray)
        ops.setGray();
    if (blueTone)
        ops.addLuts(identityLut(), identityLut(), offsetLut(120), false);
    if (sepiaTone)
        ops.addLuts(offsetLut(40), identityLut(), offsetLut(-40), false);
    if (kuwahara) {
        if (work.width() >= 5 && work.height() >= 5) {
            kuwaharaSource(work, scratch_, ops);
            Kuwahara5x5(work, scratch_);
        } else {
            flush(work, ops);
        }
    }
    if (bin)
        ops.setBin(binThreshold);
    if (noise && tile && noiseTileWith(work, noiseSize, tileSize, rng, ops, tileBuf_)) {
        // done: both steps ran together
    } else {
        if (noise)
            noiseWith(work, noiseSize, rng, ops);
        if (tile) {
            flush(work, ops);
            TileBitmap(work, tileSize, tileSize);
        }
    }
    flush(work, ops);
}

}  // namespace zib
