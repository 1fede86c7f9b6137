// Frame composition of the movie writer: the picture operations that a cut's
// rotation code and flips ask for.  The composition itself is
// VideoManager::WriteFrame (video_manager.h); it runs, per written frame:
//   rotation and flips of the cut, letterbox into the output frame, the
//   cut's filter objects, then its picture, balloon and text objects (at clip
//   time), OnFrameRendered (border picture and logo), the cut's transition
//   out of the movie's previous frame, OnWritePosition, the encoder write
//   (upright rows for every format), OnFrameWritten.
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>

namespace zib {

// Rotation codes of a cut.
enum RotationCode : int32_t {
    kRotateNone = 0,
    kRotateLeft90 = 1,    // a quarter turn counter-clockwise (sides swap)
    kRotateLeft180 = 2,   // a half turn
    kRotateRight90 = 3,   // a quarter turn clockwise (sides swap)
    kRotateRight180 = 4,  // a half turn
};

// Turns the picture in place by the code; any other code leaves it alone.
void RotatePicture(Bitmap32& picture, int32_t code);
// Mirrors left to right / top to bottom, in place.
void FlipHorizontal(Bitmap32& picture);
void FlipVertical(Bitmap32& picture);

}  // namespace zib
