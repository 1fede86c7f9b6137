/*
 * Holds two frames of one fixed size, the older and the newest picture, and renders transitions
 * between them. EffectInit fixes the size and must come first, since every other call does nothing
 * until ready() holds. Each EffectSetPicture turns the current newest picture into the older one,
 * copies the new picture in (rescaled if its size differs) and picks a look from the effect
 * number. EffectRender then writes one mix of the two into a target for a progress from 0 to
 * kMaxProgress. Pattern looks use a cached per-pixel table of thresholds 1..1000: a pixel shows
 * the newest picture once progress reaches its value.
 */
#include "transitions/zibeffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace zib {

namespace {

// Rows are copied with memcpy; the compilers turn these into wide moves.
inline void copyPixels(Color32* dst, const Color32* src, size_t count)
{
    // The guard skips memcpy for zero counts, since an empty vector's data() may be null and
    // memcpy with a null pointer is undefined even for zero bytes.
    if (count > 0)
        std::memcpy(dst, src, count * sizeof(Color32));
}

// 64-bit mixer of splitmix64: a fixed, well-spread hash of the pixel index,
// so the dissolve looks the same on every run.
uint64_t splitmix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Added to each pixel index before hashing: every run gives the same dissolve order.
constexpr uint64_t kDissolveSeed = 0x5A1BEFFEC7ull;

// 1 + floor(999 * d / dmax), kept inside 1..1000 against rounding.
uint16_t thresholdOf(double d, double dmax)
{
    // Also catches NaN. For example, a 1 x 1 iris has dmax = 0, so its only pixel gets threshold
    // 1.
    if (!(dmax > 0.0))
        return 1;
    // For example, d = dmax / 2 gives 1 + floor(499.5) = 500, and d = dmax gives 1000.
    const double t = 1.0 + std::floor(999.0 * d / dmax);
    return uint16_t(std::clamp(t, 1.0, 1000.0));
}

}  // namespace

// Only kNone maps to Look::None, which shows the newest picture at once. Any unknown number
// crossfades.
EffectEngine::Look EffectEngine::lookOf(int32_t effect)
{
    switch (effect) {
    case kNone: return Look::None;
    case kCrossfade: return Look::Crossfade;
    case kWipeRight: return Look::WipeRight;
    case kWipeLeft: return Look::WipeLeft;
    case kWipeDown: return Look::WipeDown;
    case kWipeUp: return Look::WipeUp;
    case kPushLeft: return Look::PushLeft;
    case kIris: return Look::Iris;
    case kBox: return Look::Box;
    case kBlinds: return Look::Blinds;
    case kCheckerboard: return Look::Checkerboard;
    case kDissolve: return Look::Dissolve;
    case kClock: return Look::Clock;
    case kZoom: return Look::Zoom;
    default: return Look::Crossfade;  // numbers without a look of their own
    }
}

void EffectEngine::EffectInit(int32_t width, int32_t height)
{
    // Releasing first means a rejected size leaves width_ at 0, so ready() fails and later calls
    // are no-ops.
    EffectRelease();
    if (width <= 0 || height <= 0 || !Bitmap32::sizeAllowed(width, height))
        return;
    columnMap_.assign(size_t(width), 0);
    width_ = width;
    height_ = height;
}

void EffectEngine::ensurePictures()
{
    // Made when first used: a writer whose cuts have no transition never
    // holds them.
    if (!newest_.empty())
        return;
    // Both buffers are allocated into locals before either member is assigned. If the second
    // allocation throws, older_ and newest_ stay empty together.
    const size_t n = size_t(width_) * size_t(height_);
    std::vector<Color32> older(n, 0), newest(n, 0);
    older_ = std::move(older);
    newest_ = std::move(newest);
}

void EffectEngine::EffectRelease()
{
    // The tables depend on the old size, so they are dropped along with the pictures.
    width_ = 0;
    height_ = 0;
    effect_ = kNone;
    look_ = Look::None;
    // swap with empties so the memory is really returned
    std::vector<Color32>().swap(older_);
    std::vector<Color32>().swap(newest_);
    std::vector<int32_t>().swap(columnMap_);
    for (auto& t : tables_)
        std::vector<uint16_t>().swap(t);
}

void EffectEngine::EffectSetPicture(const Bitmap32& picture, int32_t effect)
{
    if (!ready())
        return;
    const Look look = lookOf(effect);
    if (look >= Look::Iris && tables_[size_t(tableIndex(look))].empty())
        buildTable(look);  // before any change, so a failed build leaves the state whole
    ensurePictures();
    // The swap reuses the former older buffer as the destination, so no allocation happens per
    // picture. After the first picture, older_ is still all zero.
    std::swap(older_, newest_);
    copyInto(newest_, picture);
    effect_ = effect;
    look_ = look;
}

void EffectEngine::copyInto(std::vector<Color32>& dst, const Bitmap32& picture) const
{
    if (picture.width() == width_ && picture.height() == height_) {
        // Equal sizes make dst.size() equal the picture's pixel count, so one flat copy suffices.
        copyPixels(dst.data(), picture.bits(), dst.size());
        return;
    }
    if (picture.empty()) {
        std::fill(dst.begin(), dst.end(), Color32(0));
        return;
    }
    // Nearest-neighbour: the source pixel under each destination pixel's centre.
    const int64_t sw = picture.width();
    const int64_t sh = picture.height();
    for (int y = 0; y < height_; ++y) {
        // Samples each row at its centre. For example, height_ = 4 and sh = 2 give rows 0, 0, 1,
        // 1. Since 2y + 1 is at most 2 * height_ - 1, sy always stays below sh.
        const int sy = int(((2 * int64_t(y) + 1) * sh) / (2 * int64_t(height_)));
        const Color32* src = picture.scanLine(sy);
        Color32* row = dst.data() + size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x)
            row[x] = src[((2 * int64_t(x) + 1) * sw) / (2 * int64_t(width_))];
    }
}

void EffectEngine::buildTable(Look look)
{
    const int w = width_;
    const int h = height_;
    std::vector<uint16_t> table(size_t(w) * size_t(h));
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    switch (look) {
    case Look::Iris: {
        // dmax is the distance from the centre to a corner pixel's centre. For example, at 4 x 4
        // pixel (0, 0) has hypot(1.5, 1.5) = dmax, so it gets 1000, while the four middle pixels
        // get the smallest values.
        const double dmax = std::hypot((w - 1) / 2.0, (h - 1) / 2.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                table[size_t(y) * size_t(w) + size_t(x)] = thresholdOf(std::hypot(x + 0.5 - cx, y + 0.5 - cy), dmax);
        break;
    }
    case Look::Box: {
        // Distances are normalised to the half width and half height, and a corner pixel reaches
        // exactly (w - 1) / w, so the outermost ring gets 1000.
        const double dmax = std::max((w - 1) / double(w), (h - 1) / double(h));
        for (int y = 0; y < h; ++y) {
            const double dy = std::abs(y + 0.5 - cy) / cy;
            for (int x = 0; x < w; ++x) {
                const double dx = std::abs(x + 0.5 - cx) / cx;
                table[size_t(y) * size_t(w) + size_t(x)] = thresholdOf(std::max(dx, dy), dmax);
            }
        }
        break;
    }
    case Look::Checkerboard: {
        // Sizes are rounded up so the grid has at most 8 columns and 6 rows. The last column may
        // be narrower, which cellWidth handles.
        const int cw = (w + 7) / 8;
        const int ch = (h + 5) / 6;
        for (int y = 0; y < h; ++y) {
            const int row = y / ch;
            for (int x = 0; x < w; ++x) {
                const int col = x / cw;
                const int ox = x - col * cw;
                const int cellWidth = std::min(cw, w - col * cw);
                const int span = std::max(cellWidth - 1, 1);
                // Alternate cells fill left to right: even ones during thresholds 1..500 and odd
                // ones during 501..1000. For example, with cw = 10, ox = 0 gives base and ox = 9
                // gives base + 499.
                const int base = ((col + row) % 2 == 0) ? 1 : 501;
                table[size_t(y) * size_t(w) + size_t(x)] = uint16_t(base + (499 * ox) / span);
            }
        }
        break;
    }
    case Look::Dissolve:
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = uint16_t(1 + splitmix64(kDissolveSeed + i) % 1000);
        break;
    case Look::Clock: {
        constexpr double kTurn = 2.0 * std::numbers::pi;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // clockwise from straight up: x grows to the right, y downwards
                double a = std::atan2(x + 0.5 - cx, cy - (y + 0.5));
                if (a < 0)
                    a += kTurn;
                table[size_t(y) * size_t(w) + size_t(x)] = thresholdOf(std::min(a, kTurn), kTurn);
            }
        }
        break;
    }
    default:
        // The other looks do not use a table, so tables_ is left unchanged.
        return;
    }
    tables_[size_t(tableIndex(look))] = std::move(table);
}

void EffectEngine::EffectRender(Bitmap32& target, int32_t progress)
{
    if (!ready())
        return;
    // Out-of-range progress is clamped rather than rejected.
    const int p = std::clamp<int32_t>(progress, 0, kMaxProgress);
    // Render may come before any picture. The zero-filled buffers then give an all-zero frame.
    ensurePictures();
    if (target.width() != width_ || target.height() != height_)
        target.setSize(width_, height_);
    Color32* out = target.bits();
    // Both ends are plain copies, so the per-look renderers only ever see 0 < p < kMaxProgress.
    if (look_ == Look::None || p == kMaxProgress) {
        copyPixels(out, newest_.data(), newest_.size());
        return;
    }
    if (p == 0) {
        copyPixels(out, older_.data(), older_.size());
        return;
    }
    switch (look_) {
    case Look::Crossfade: renderCrossfade(out, p); break;
    case Look::WipeRight:
    case Look::WipeLeft:
    case Look::WipeDown:
    case Look::WipeUp: renderWipe(out, look_, p); break;
    case Look::PushLeft: renderPush(out, p); break;
    case Look::Blinds: renderBlinds(out, p); break;
    case Look::Zoom: renderZoom(out, p); break;
    case Look::Iris:
    case Look::Box:
    case Look::Checkerboard:
    case Look::Dissolve:
    case Look::Clock: renderThreshold(out, tables_[size_t(tableIndex(look_))], p); break;
    case Look::None: break;  // handled above
    }
}

void EffectEngine::renderCrossfade(Color32* out, int progress) const
{
    // Byte by byte over the whole frame; channel order does not matter since
    // every channel gets the same weights.  The sum stays below 65536, so the
    // loop runs in 16-bit lanes.
    const uint16_t w = uint16_t((progress * 256 + 500) / 1000);
    const uint16_t iw = uint16_t(256 - w);
    const uint8_t* __restrict a = reinterpret_cast<const uint8_t*>(older_.data());
    const uint8_t* __restrict b = reinterpret_cast<const uint8_t*>(newest_.data());
    uint8_t* __restrict o = reinterpret_cast<uint8_t*>(out);
    const size_t n = older_.size() * sizeof(Color32);
    for (size_t i = 0; i < n; ++i)
        o[i] = uint8_t(uint16_t(uint16_t(a[i] * iw) + uint16_t(b[i] * w) + 128) >> 8);
}

void EffectEngine::renderWipe(Color32* out, Look look, int progress) const
{
    const size_t w = size_t(width_);
    const size_t h = size_t(height_);
    const Color32* a = older_.data();
    const Color32* b = newest_.data();
    switch (look) {
    case Look::WipeRight:
    case Look::WipeLeft: {
        // Truncates, so the new picture's first column appears only once progress covers a whole
        // column.
        const size_t moved = size_t(int64_t(width_) * progress / kMaxProgress);
        // columns [0, split) come from `first`, the rest from `second`
        const bool right = look == Look::WipeRight;
        const size_t split = right ? moved : w - moved;
        const Color32* first = right ? b : a;
        const Color32* second = right ? a : b;
        for (size_t y = 0; y < h; ++y) {
            const size_t r = y * w;
            copyPixels(out + r, first + r, split);
            copyPixels(out + r + split, second + r + split, w - split);
        }
        break;
    }
    case Look::WipeDown:
    case Look::WipeUp: {
        const size_t moved = size_t(int64_t(height_) * progress / kMaxProgress);
        const bool down = look == Look::WipeDown;
        // Rows are contiguous, so the split is counted in pixels and each side takes a single
        // copy.
        const size_t split = (down ? moved : h - moved) * w;
        copyPixels(out, (down ? b : a), split);
        copyPixels(out + split, (down ? a : b) + split, h * w - split);
        break;
    }
    default: break;
    }
}

void EffectEngine::renderPush(Color32* out, int progress) const
{
    const size_t w = size_t(width_);
    // The older picture slides left by s columns. Its columns s..w-1 fill the left part, and the
    // newest picture's first s columns fill the right.
    const size_t s = size_t(int64_t(width_) * progress / kMaxProgress);
    for (size_t y = 0; y < size_t(height_); ++y) {
        const size_t r = y * w;
        copyPixels(out + r, older_.data() + r + s, w - s);
        copyPixels(out + r + (w - s), newest_.data() + r, s);
    }
}

void EffectEngine::renderBlinds(Color32* out, int progress) const
{
    // Slats are a tenth of the height, rounded up. For example, height 100 gives slats of 10 rows,
    // and each slat's top `closed` rows show the newest picture.
    const int slat = std::max((height_ + 9) / 10, 1);
    const int closed = int(int64_t(slat) * progress / kMaxProgress);
    const size_t w = size_t(width_);
    for (int y = 0; y < height_; ++y) {
        const size_t r = size_t(y) * w;
        copyPixels(out + r, ((y % slat) < closed ? newest_.data() : older_.data()) + r, w);
    }
}

void EffectEngine::renderZoom(Color32* out, int progress)
{
    // The newest picture grows as a centred zw x zh rectangle over the older one. The method is
    // not const because it rewrites columnMap_.
    const int64_t zw = int64_t(width_) * progress / kMaxProgress;
    const int64_t zh = int64_t(height_) * progress / kMaxProgress;
    copyPixels(out, older_.data(), older_.size());
    if (zw <= 0 || zh <= 0)
        return;
    const int64_t left = (width_ - zw) / 2;
    const int64_t top = (height_ - zh) / 2;
    // Source columns use the same centre sampling as copyInto. They are computed once per frame
    // rather than once per row.
    for (int64_t x = 0; x < zw; ++x)
        columnMap_[size_t(x)] = int32_t(((2 * x + 1) * width_) / (2 * zw));
    const size_t w = size_t(width_);
    for (int64_t y = 0; y < zh; ++y) {
        const int64_t sy = ((2 * y + 1) * height_) / (2 * zh);
        const Color32* __restrict src = newest_.data() + size_t(sy) * w;
        Color32* __restrict dst = out + size_t(top + y) * w + size_t(left);
        const int32_t* __restrict map = columnMap_.data();
        for (int64_t x = 0; x < zw; ++x)
            dst[x] = src[map[x]];
    }
}

void EffectEngine::renderThreshold(Color32* out, const std::vector<uint16_t>& table, int progress) const
{
    const uint16_t p = uint16_t(progress);
    const Color32* __restrict a = older_.data();
    const Color32* __restrict b = newest_.data();
    const uint16_t* __restrict t = table.data();
    Color32* __restrict o = out;
    const size_t n = older_.size();
    // Branch-free select: a table such as the dissolve's is random, so a
    // branch per pixel would mispredict half the time.
    for (size_t i = 0; i < n; ++i) {
        // The mask is all ones when the pixel's threshold is reached and zero otherwise, selecting
        // b or a.
        const uint32_t mask = uint32_t(0) - uint32_t(t[i] <= p);
        o[i] = (b[i] & mask) | (a[i] & ~mask);
    }
}

}  // namespace zib
