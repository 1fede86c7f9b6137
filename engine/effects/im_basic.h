// Point operations on 32-bit pictures: tone adjustments through 256-entry
// look-up tables, automatic contrast, rotation and mirroring, a colour count,
// a saturating colour add and two error-diffusion dithers.
//
// Every function works in place and never changes the picture's size.  The
// tone adjustments map red, green and blue through one table and make every
// pixel opaque.
#pragma once

#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <span>

namespace zib {

// Indexed by a channel value, gives the new value.
using Lut = std::array<uint8_t, 256>;

// Tables of the tone adjustments, for i = 0..255 with x = i / 255 in single
// precision: brightness x + b; contrast (1 + c)(x - 0.5) + 0.5; gamma x to
// the power g (g limited to 0..5, 0 to the power 0 is 1).  The result y,
// also single precision, becomes round(y x 255) (ties to even) limited to
// 0..255.
Lut brightnessLut(double b);
Lut contrastLut(double c);
Lut gammaLut(double g);
Lut identityLut();

void brightness(Bitmap32& bmp, double b);
void contrast(Bitmap32& bmp, double c);
void gamma(Bitmap32& bmp, double g);

// Linear stretch of lo..hi to 0..255: entries up to lo give 0, from hi on
// 255, between them ((i - lo) x 255) div (hi - lo).  Only when
// lo + 1 <= hi - 1 (and 0 <= lo, hi <= 256); otherwise nothing changes.
void StretchIntensity(Bitmap32& bmp, int lo, int hi);

// Fills the table with 0.
void BuildLUT(std::span<uint8_t> table);
// Straight ramp from (x1, y1) to (x2, y2) in 16.16 fixed point: entries
// x1..x2-1 from the ramp, entry x2 := y2; nothing when x1 = x2, and nothing
// outside x1..x2 or outside the table.
void FillLut(std::span<uint8_t> table, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

// Per-channel minimum and maximum of red, green and blue.
struct ChannelRange {
    std::array<int, 3> min{255, 255, 255};  // red, green, blue
    std::array<int, 3> max{0, 0, 0};
};
ChannelRange channelRange(const Bitmap32& bmp);
// The tables that stretch each channel's range to 0..255.  False when every
// channel already spans 0..255 (then nothing is to be done).  A channel that
// holds one value only keeps its values (identity table).
bool autoContrastLuts(const ChannelRange& range, Lut& red, Lut& green, Lut& blue);
// Per-channel stretch of the used range to 0..255, alpha 255; a picture that
// spans 0..255 in every channel is left exactly as it is.
void AutoContrast(Bitmap32& bmp);

// Pixel i of the destination := opaque (red[R], green[G], blue[B]) of
// source pixel i.  Destination and source may be the same bitmap; only as
// many pixels as both hold are written.
void ApplyLUTRGB(Bitmap32& dst, const Bitmap32& src, const Lut& red, const Lut& green,
                 const Lut& blue);

// Rotation about the centre by an angle in degrees (counter-clockwise on the
// screen for positive angles), nearest neighbour; what falls outside the
// source becomes opaque black, the corners that turn outside are lost.
void imagerotate(Bitmap32& bmp, long double angle);
void ImageFlipHoriz(Bitmap32& bmp);
void ImageFlipVert(Bitmap32& bmp);

// Number of distinct RGB colours (alpha ignored).
int CountColors32(const Bitmap32& bmp);

// Per-channel saturating sum of the colours; alpha of a.
constexpr Color32 ColorAddKeepAlpha(Color32 a, Color32 b)
{
    auto add = [](int x, int y) { return x + y > 255 ? 255 : x + y; };
    return color32(add(redOf(a), redOf(b)), add(greenOf(a), greenOf(b)), add(blueOf(a), blueOf(b)),
                   alphaOf(a));
}

// Serpentine Floyd-Steinberg dither that drops the low `bits` bits (0..8) of
// each channel; only the dropped remainders are diffused, so the picture is
// never darkened.  Alpha stays.
void Bitmap32FloydSteinbergDither(Bitmap32& bmp, int bits);
// The same scan to pure black and white by intensity; alpha stays.
void Bitmap32FloydSteinbergDitherBW(Bitmap32& bmp);

}  // namespace zib
