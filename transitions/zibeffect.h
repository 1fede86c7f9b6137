// EffectEngine: the transition engine.  It renders the passage from one
// picture (the "older") to the next (the "newest") at a progress given in
// thousandths, for the movie writer and the transition dialog's preview.
//
// Use:
//   EffectInit(w, h)          the engine works at w x h until released or
//                             initialised again; both pictures start cleared
//                             to 0 (all four channels); their memory is taken
//                             when a picture is first set or rendered.
//   EffectSetPicture(pic, n)  the engine copies pic as its newest picture;
//                             the newest one before becomes the older one.
//                             n selects the transition from older to newest.
//   EffectRender(out, p)      out is sized to w x h (only when its size
//                             differs) and receives the transition at
//                             progress p thousandths; p is clamped to
//                             0..1000.  p = 0 gives the older picture and
//                             p = 1000 the newest, exactly, for every number
//                             but 0 (no transition: always the newest).
//   EffectRelease()           frees the pictures and tables.
//
// Pixels are copied whole (all four channels, alpha included); only the
// crossfade mixes values.  The engine never keeps a reference to a caller's
// bitmap, so out may be the very bitmap that was just set.
//
// Transition numbers (the user is offered 1, 3, 5, 7, 9, 13 to 17, 21, 25
// and 29).  "Shows newest" means the pixel is copied from the newest picture,
// otherwise from the older one; W x H is the engine's frame size and all
// divisions truncate.
//   0  none: every progress shows the newest picture.
//   1  crossfade: w = (p * 256 + 500) / 1000 (0..256); each byte of a pixel
//      becomes (older * (256 - w) + newest * w + 128) >> 8.
//   3  wipe to the right: columns x < W * p / 1000 show newest.
//   5  wipe to the left: columns x >= W - W * p / 1000 show newest.
//   7  wipe downwards: rows y < H * p / 1000 show newest.
//   9  wipe upwards: rows y >= H - H * p / 1000 show newest.
//  13  push to the left: with s = W * p / 1000, columns x < W - s show
//      older column x + s, the others newest column x - (W - s).
//  14  iris: a circle grows from the centre.  With d the distance of the
//      pixel's centre from the frame's centre and dmax that of the corner
//      pixels, the pixel shows newest once p >= 1 + floor(999 * d / dmax).
//  15  box: a rectangle of the frame's proportions grows from the centre;
//      as 14 with d = max(|dx| / (W / 2), |dy| / (H / 2)).
//  16  blinds: ten horizontal slats of S = ceil(H / 10) rows close
//      downwards; row y shows newest when y mod S < S * p / 1000.
//  17  checkerboard: cells of ceil(W / 8) x ceil(H / 6) pixels; the cells
//      with an even column + row wipe left to right in the first half
//      (pixel shows newest once p >= 1 + floor(499 * ox / (cw - 1))), the
//      others in the second half (501 + the same), where ox is the pixel's
//      column inside its cell and cw that cell's width (a cell one pixel
//      wide counts cw - 1 as 1).
//  21  dissolve: pixel i (row-major index) shows newest once
//      p >= 1 + splitmix64(0x5A1BEFFEC7 + i) mod 1000 -- the same pattern
//      on every run and machine.
//  25  clock: a hand sweeps clockwise from twelve o'clock around the centre;
//      with a the clockwise angle of the pixel's centre from straight up,
//      in [0, 2 pi), the pixel shows newest once
//      p >= 1 + floor(999 * a / (2 pi)).
//  29  zoom: the newest picture grows from the centre over the older one:
//      a rectangle of W * p / 1000 x H * p / 1000 pixels, centred (left
//      = (W - zw) / 2, top = (H - zh) / 2), shows the whole newest picture
//      shrunk nearest-neighbour (pixel centre sampling).
//  any other number (negative, 2, 777, ...): treated as 1, the crossfade.
//
// Pictures of another size than W x H are stretched to it nearest-neighbour
// (source pixel under the destination pixel's centre); an empty picture
// counts as one cleared to 0.  An engine without a frame size (before
// EffectInit, after EffectRelease, or after EffectInit with a size that is
// not positive or too large for a Bitmap32) ignores pictures and leaves
// render targets untouched.
//
// Per-pixel tables (14, 15, 17, 21, 25) are built when a picture is set with
// that number for the first time after EffectInit and kept until release, so
// rendering is a single pass of copies or compares.  One engine belongs to
// one thread at a time.
#pragma once

#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zib {

class EffectEngine {
public:
    // Transition numbers with a look of their own.
    enum Effect : int32_t {
        kNone = 0,
        kCrossfade = 1,
        kWipeRight = 3,
        kWipeLeft = 5,
        kWipeDown = 7,
        kWipeUp = 9,
        kPushLeft = 13,
        kIris = 14,
        kBox = 15,
        kBlinds = 16,
        kCheckerboard = 17,
        kDissolve = 21,
        kClock = 25,
        kZoom = 29,
    };
    // The numbers offered to the user, in ascending order.
    static constexpr std::array<int32_t, 13> kOfferedEffects = {1, 3, 5, 7, 9, 13, 14, 15, 16, 17, 21, 25, 29};
    static constexpr int32_t kMaxProgress = 1000;

    EffectEngine() = default;

    void EffectInit(int32_t width, int32_t height);
    void EffectSetPicture(const Bitmap32& picture, int32_t effect);
    void EffectRender(Bitmap32& target, int32_t progress);
    void EffectRelease();

    int width() const { return width_; }
    int height() const { return height_; }
    bool ready() const { return width_ > 0 && height_ > 0; }
    // The number given with the newest picture, as given.
    int32_t effect() const { return effect_; }

private:
    // The looks; every number maps to one of these.
    enum class Look : uint8_t {
        None, Crossfade, WipeRight, WipeLeft, WipeDown, WipeUp, PushLeft, Blinds, Zoom,
        // Looks rendered through a per-pixel threshold table:
        Iris, Box, Checkerboard, Dissolve, Clock,
    };
    static constexpr int kTableLooks = 5;
    static Look lookOf(int32_t effect);
    static int tableIndex(Look look) { return int(look) - int(Look::Iris); }

    void buildTable(Look look);
    // The two pictures, cleared to 0, when they are not there yet.
    void ensurePictures();
    void copyInto(std::vector<Color32>& dst, const Bitmap32& picture) const;

    void renderCrossfade(Color32* out, int progress) const;
    void renderWipe(Color32* out, Look look, int progress) const;
    void renderPush(Color32* out, int progress) const;
    void renderBlinds(Color32* out, int progress) const;
    void renderZoom(Color32* out, int progress);
    void renderThreshold(Color32* out, const std::vector<uint16_t>& table, int progress) const;

    int width_ = 0;
    int height_ = 0;
    int32_t effect_ = kNone;
    Look look_ = Look::None;
    std::vector<Color32> older_;
    std::vector<Color32> newest_;
    // For each pixel the first progress at which it shows the newest picture
    // (1..1000); empty until the look is first used.
    std::array<std::vector<uint16_t>, kTableLooks> tables_;
    // Scratch for the zoom's column map (one entry per column).
    std::vector<int32_t> columnMap_;
};

}  // namespace zib
