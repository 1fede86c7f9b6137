// Pixel and colour effects: each pixel changes by its own value (or, for the
// mosaic, by its block), with the integer colour-model conversions they use.
//
// Every effect works in place; an empty picture stays as it is.  The written
// pixel is opaque unless a function says otherwise.  The noise effects draw
// from a generator (the shared one unless another is given), one value per
// pixel, or three, row by row from the top, left to right.
#pragma once

#include "engine/effects/random.h"
#include "platform/bitmap32.h"

#include <cstdint>

namespace zib {

constexpr uint8_t IntToByte(int v) { return uint8_t(v > 255 ? 255 : (v < 0 ? 0 : v)); }
constexpr int ByteToInt(uint8_t v) { return v; }

// n := IntToByte(random(amount) - amount shr 1), one n per pixel, added to
// red, green and blue (each limited to 255).  Negative noise values become 0,
// so the noise only lightens.
void Effect_addmononoise(Bitmap32& bmp, int amount, Random& rng = sharedRandom());
// Per channel its own n as above, drawn blue, green, red; channel :=
// (channel + n) mod 256, so a bright channel can wrap to dark.
void Effect_addcolornoise(Bitmap32& bmp, int amount, Random& rng = sharedRandom());
// Each channel := round(channel / step) x step (ties to even), limited to
// 255.  Step 0 leaves the picture exactly as it is.
void Effect_Posterize(Bitmap32& bmp, int step);
// (R + G + B) div 3 > level: each channel := 255 - channel.
void Effect_Solarize(Bitmap32& bmp, int level);
// (R + G + B) div 3 > threshold: white, else black.
void Effect_ToBinary(Bitmap32& bmp, int threshold);
// Blocks of size x size from the top left (the last ones may be smaller)
// take the colour of their top-left pixel; size 1 or less only makes every
// pixel opaque.
void Effect_Mosaic(Bitmap32& bmp, int size);
// Each channel := IntToByte(amount x (channel - grey) div 255 + grey) with
// grey := (R + G + B) div 3: 255 keeps the colours, 0 gives grey.
void Effect_Saturation(Bitmap32& bmp, int amount);
// 0: red only, 1: green only, 2: blue only; other values keep the colours.
void Effect_SplitColors(Bitmap32& bmp, int which);
void Effect_IncDecRGB(Bitmap32& bmp, int dR, int dG, int dB);
// Through integer HSL: H wraps around 0..255, S and L are limited to 0..255.
// The written pixel has alpha 0 (the conversion back gives no alpha).
void Effect_IncDecHSL(Bitmap32& bmp, int dH, int dS, int dL);
// Through CMYK with the black part taken out; each part limited to 0..255.
void Effect_IncDecCMYK(Bitmap32& bmp, int dC, int dM, int dY, int dK);

// Integer HSL (each 0..255) to RGB; the colour's alpha is 0.
Color32 HSLtoRGB(int h, int s, int l);
void RGBtoHSL(Color32 c, uint8_t& h, uint8_t& s, uint8_t& l);

// Two-level error diffusion of the luminance.
void Effect_Dither(Bitmap32& bmp);
// Opaque grey of ((factor mod 256) x grey mean) mod 256.
void Effect_Heightmap(Bitmap32& bmp, int factor);

}  // namespace zib
