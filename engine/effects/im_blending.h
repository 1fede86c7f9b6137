// Arithmetic blending of two pictures, pixel by pixel, with a mode chosen by
// name.
//
// A mode function takes (F, B, M) like a pixel-combine callback: F is the
// pixel of the second bitmap (the one that receives the result), B the pixel
// of the first bitmap, M is unused.  Every mode works on red, green and blue
// separately and returns an opaque colour.
//
//   "additive"    F + B, at most 255
//   "subtract"    F + B - 256, at least 0
//   "multiply"    (F * B) >> 8
//   "divide"      0 where F is 0, else B * 255 / F rounded to nearest
//                 (ties to even) and limited to 255: B / F read as fractions
//                 of full scale, so B = F gives 255 and B = F / 2 gives 128
//   "darkest"     min(F, B)
//   "lightest"    max(F, B)
//   "average"     (F + B) >> 1
//   "Difference"  |B - F|
#pragma once

#include "platform/bitmap32.h"

#include <string_view>

namespace zib {

using BlendModeFunc = Color32 (*)(Color32 f, Color32 b, Color32 m);

Color32 BM_Additive(Color32 f, Color32 b, Color32 m);
Color32 BM_Subtract(Color32 f, Color32 b, Color32 m);
Color32 BM_Multiply(Color32 f, Color32 b, Color32 m);
Color32 BM_Divide(Color32 f, Color32 b, Color32 m);
Color32 BM_Darkest(Color32 f, Color32 b, Color32 m);
Color32 BM_Lightest(Color32 f, Color32 b, Color32 m);
Color32 BM_Average(Color32 f, Color32 b, Color32 m);
Color32 BM_Difference(Color32 f, Color32 b, Color32 m);

// The mode function whose name equals `mode` without regard to ASCII case,
// or nullptr for a name that is none of the above.
BlendModeFunc BlendModeByName(std::string_view mode);

// second(x, y) := mode(second(x, y), first(x, y), 0) over the first bitmap's
// area.  The second bitmap's master alpha becomes 255 and its draw mode
// Blend, also when the name is unknown (its pixels then stay as they were).
// Only the area both bitmaps cover is touched, so a second bitmap smaller
// than the first is safe.  The first bitmap is only read; it may be the
// second bitmap itself.
void Arithmetic_MergeBitmaps(const Bitmap32& first, Bitmap32& second, std::string_view mode);

}  // namespace zib
