// Effects that compute each pixel from its neighbours: emboss, blurs,
// median, grey-level morphology, an outline filter and a four-direction edge
// filter.  All work in place on the bitmap they are given; written pixels are
// opaque.  Pixels on the outer edge that a 3 x 3 filter cannot compute keep
// their colour and alpha.  Empty bitmaps and bitmaps too small for a filter
// are left as they are.
#pragma once

#include "platform/bitmap32.h"

namespace zib {

// Relief from the pixel below: channel := (255 - below + channel) >> 1 for
// every row but the last, which keeps its colours and alpha.
void Effect_Emboss(Bitmap32& bmp);

// Four-point average: each channel := (sum of the pixels at (x -/+ d, y -/+ d))
// >> 2, computed in place from the top, so rows above (and pixels to the
// left in the same row) are read with their new values.  Near the top and
// left edges the pixel's own row or column stands in for the one outside;
// near the bottom and right edges the last row or column does.  A distance of
// 0 or less does nothing.
void Effect_Splitblur(Bitmap32& bmp, int distance);

// Effect_Splitblur with distance 1, passes + 1 times; nothing for passes < 0.
void Effect_GaussianBlur(Bitmap32& bmp, int passes);

// Per-channel median of the 5 x 5 window: of the n window pixels inside the
// bitmap, the value at index round(n / 2) (ties to even) of the sorted list.
void Effect_Median(Bitmap32& bmp);

// passes + 1 passes of the grey 3 x 3 box mean over the inner pixels: grey :=
// (mean R + mean G + mean B) / 3.  Mode 1 keeps the larger of the box grey
// and the pixel's own grey (R + G + B) / 3 (dilation), any other mode the
// smaller (erosion).
void Effect_ErosionDilation(Bitmap32& bmp, int passes, int mode);

// Weighted 3 x 3 mean 1 2 1 / 2 4 2 / 1 2 1 over 16, rounded to nearest (ties
// to even), over the inner pixels.
void Effect_Average(Bitmap32& bmp);

// Sum of four directional 3 x 3 edge responses (each over 9), added with
// saturation.  The outer edge, which the responses do not reach, becomes the
// saturated fourfold of its old colours.
void Effect_FreiChen(Bitmap32& bmp);

// Grey (R + G + B) / 3; the inner pixels become the opaque grey of the
// largest (dilation) or smallest (erosion) grey of their 3 x 3 neighbourhood.
void Effect_GreyScaleDilation(Bitmap32& bmp);
void Effect_GreyScaleErosion(Bitmap32& bmp);
// Erosion then dilation, and dilation then erosion.
void Effect_GreyScaleOpening(Bitmap32& bmp);
void Effect_GreyScaleClosing(Bitmap32& bmp);
// |dilation - erosion| per channel, opaque everywhere.
void Effect_GreyScaleItandMiss(Bitmap32& bmp);

// Grey (R + G + B) / 3; an inner pixel of grey 255 stays 255 when one of its
// eight neighbours has grey 0 and becomes 0 otherwise; every other inner
// grey stays.  Inner pixels are written as opaque greys.
void Effect_Outline(Bitmap32& bmp);

}  // namespace zib
