// The picture commands of the still-picture dialog.  Each works in place on
// the colour channels of a picture and leaves its alpha channel as it was.
#pragma once

#include "platform/bitmap32.h"

namespace zib {

// Adds delta to red, green and blue, limited to 0..255 ("밝게" +10,
// "어둡게" -10).
void ChangeIntensity(Bitmap32& bmp, int delta);

// Grey of the same brightness: round(0.299 R + 0.587 G + 0.114 B).
void ConvertToGray(Bitmap32& bmp);

// Gaussian blur whose radius is `radius` pixels: the kernel's standard
// deviation is radius / 2 and it reaches 3 standard deviations; edges repeat
// their outermost pixels.  "흐리게" uses 4.0.
void BlurPicture(Bitmap32& bmp, double radius);

// Sharpening that pushes each pixel away from the mean of its neighbourhood
// (a square of (2 x (neighbourhood / 2) + 1) pixels on a side):
//   c' = c + (c - mean) x intensity / 10, limited to 0..255.
// "날카롭게" uses intensity 10 and neighbourhood 4.
void SharpenPicture(Bitmap32& bmp, int intensity, int neighbourhood);

// "자동색상": every value moves to the top of its band of n values,
// c' = (c div n) x n + n - 1, at most 255.  n of 0 or less does nothing.
void PosterizeColors(Bitmap32& bmp, int n);

// "자동명암": R + n x 0.299, G + n x 0.587, B + n x 0.114, each truncated,
// at most 255.
void BrightenLumaWeighted(Bitmap32& bmp, int n);

// "자동대조": n added to the luma Y of the full-range YCbCr transform of the
// JPEG File Interchange Format, then back to RGB; results above 255 give
// 255, below 0 give 0, others are truncated.  (Rounding errors of the
// floating arithmetic, far below a millionth, do not drop a value to the
// whole number below: a grey stays a grey n brighter.)
void ShiftLuma(Bitmap32& bmp, int n);

}  // namespace zib
