// The ending roll: the credits of an ending cut drawn once into a tall
// transparent picture, which then rises over the cut's background from just
// below the frame to just above it.
//
// The roll is as wide as the frame and as high as its entries: every title
// and every content takes its measured height, plus 15 pixels below a title
// and 35 below a content.  Each line is centred; the colour channels hold
// the texts in their fonts' colours and the alpha channel their coverage, so
// the roll is transparent between the letters.  An empty roll (0 x 0) stands
// for a list without entries.
#pragma once

#include "engine/cut_info.h"
#include "platform/bitmap32.h"

#include <cstdint>
#include <vector>

namespace zib {

constexpr int kEndingTitleSpacing = 15;
constexpr int kEndingContentSpacing = 35;
// Most memory a roll takes (256 MiB): credits longer than fit in it at the
// frame's width are cut off at the bottom rather than asking for a picture
// of unbounded size.  At 1024 pixels wide that is 65,536 rows.
constexpr int64_t kMaxEndingRollBytes = int64_t(256) << 20;

// Builds the roll for a frame of frameWidth x frameHeight (the height bounds
// the measuring rectangle only).  Returns false when there is nothing to
// show or the picture could not be made; the roll is then empty.  maxBytes
// caps the roll's memory.
bool MakeEndingRoll(Bitmap32& roll, const std::vector<EndingObjPtr>& entries, int frameWidth, int frameHeight,
                    int64_t maxBytes = kMaxEndingRollBytes);

// The row of the frame at which the roll's top lies at time t of a cut of
// duration T (media times): trunc(FH - (t / T) x (FH + RH)).  Clamped to the
// range of int; a T of 0 or less gives FH (nothing visible).
int EndingRollY(int frameHeight, int rollHeight, int64_t t, int64_t T);

// Blends the roll by its alpha onto the frame with its top-left corner at
// (0, EndingRollY(...)).  Nothing happens for an empty roll or a duration of
// 0 or less.
void PlaceEndingRoll(Bitmap32& frame, const Bitmap32& roll, int64_t t, int64_t T);

}  // namespace zib
