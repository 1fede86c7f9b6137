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

class CutInfo;
// A video frame of the cut turned the way the cut says: its rotation, then
// its horizontal and its vertical flip.  The writer and the object dialogs'
// previews both orient frames here, so a preview shows the picture as the
// movie will.
void OrientCutPicture(Bitmap32& picture, const CutInfo& cut);
// True when OrientCutPicture changes the cut's frames.
bool CutTurnsFrames(const CutInfo& cut);
// Letterboxes a picture into the output frame as the writer does: target is
// cleared to 0 and the picture stretched into the centred rectangle that
// fits inside it (an opaque picture of target's size is copied as it is).
void FitPicture(const Bitmap32& picture, Bitmap32& target);

}  // namespace zib
