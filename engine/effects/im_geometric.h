// Effects that move pixels (waves, twist, fish-eye, polar warp, shifts,
// mirroring, tiling, a border) or fill the bitmap with a generated picture
// (Mandelbrot set, grey gradient).  All work in place on the bitmap they are
// given; written pixels are opaque unless said otherwise; angles are in
// radians.  Empty bitmaps are left as they are.
#pragma once

#include "platform/bitmap32.h"

namespace zib {

// Enlarges the canvas to width x height (only when both are at least the
// picture's size): transparent black around the old picture, which is copied
// unchanged to (round((width - w) / 2), round((height - h) / 2)), ties to
// even.  A size the bitmap cannot take throws std::length_error and leaves
// the bitmap as it was.
void Effect_Addborder(Bitmap32& bmp, int width, int height);

// Rows displaced along a sine of the column (mode 0: sin, 1: sin x cos,
// 2: sin x sin(factor x)), read from rows amplitude .. height-1-2 amplitude
// of a copy and written amplitude + offset rows lower, whole pixels.
// Nothing for an amplitude of 0 or less or another mode.
void Effect_WaveH(Bitmap32& bmp, int amplitude, int factor, int mode);

// Columns 2 amplitude .. width-1-amplitude of every row take the pixel
// round(amplitude x sin(factor x pi / (2 amplitude))) columns further right.
// Nothing for an amplitude of 0 or less or a picture too narrow.
void Effect_WaveV(Bitmap32& bmp, int amplitude, int factor, int unused);

// Pixels pushed sideways (mode 0), down (mode 1) or both (mode 2) by
// amplitude x sin / cos of row / period; targets past the far edge wrap back
// once, then stay inside the bitmap.
void Effect_Wave2(Bitmap32& bmp, int amplitude, int period, int mode);

// Angle of the vector (x, y) in single precision: pi/2 or -pi/2 for x = 0,
// else arctan(y / x), plus pi for x < 0.
float ArcTan2(float x, float y);

// Swirl around the centre: the source point of a pixel at distance r is
// turned by pi/2 - r / amount; bilinear sampling with wrap-around.  Nothing
// for an amount of 0; a very large amount turns the picture a quarter turn.
void Effect_Twist(Bitmap32& bmp, int amount);

// Inversion about a circle around the centre (radius width x amount / 10
// over the square root of 2, mirrored through the centre); bilinear sampling
// with wrap-around.  Nothing for an amount of 0.
void Effect_FishEye(Bitmap32& bmp, double amount);

// Every pixel moved (forward, from a copy) to its position turned by its
// distance from the centre; pixels that receive nothing keep their colours.
void Effect_ConvertToPolar(Bitmap32& bmp);

// Pixel (x, y) of a copy goes to (x + dx, y + dy); a target past the far edge
// loses the width (height) once, then stays inside the bitmap.
void Effect_ShiftXY(Bitmap32& bmp, int dx, int dy);

// Mirrored negative: (width-1-x, y) := inverted colour of (x, y).
void Effect_Test(Bitmap32& bmp);

// The Mandelbrot set over -2 .. 1.25 and -1.25i .. 1.25i, up to 65 steps.
void Effect_MandelBrot(Bitmap32& bmp, int unused);

// Grey gradient from `from` to `to` (low 8 bits): mode 0 across, 1 down,
// 2 diagonal, 3 a pyramid (from at the edges, halfway at the centre); other
// modes give `from` everywhere.  When to < from the positions run from the
// right and bottom instead.  Nothing for a width or height below 2.
void Effect_Gradient(Bitmap32& bmp, int from, int to, int mode);

// The picture's top-left (width / count) x (height / count) corner repeated
// in count x count tiles, drawn with the bitmap's own draw mode and master
// alpha; the strips left by the division continue the last tiles.  Nothing
// when count < 1 or a tile would be narrower or lower than 5 pixels.
void Effect_tile(Bitmap32& bmp, int count);

}  // namespace zib
