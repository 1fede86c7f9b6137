// Ornalib, the content library: five C entry points that decode a content
// file (or a content body held in a stream) into the caller's Bitmap32.
//
// Everything that crosses this boundary belongs to the caller: the path, the
// bitmap, the stream and the rectangle.  The library keeps no reference to
// them after a call and holds no state between calls.
//
// Paths are file-system paths in the local 8-bit encoding
// (QFile::encodeName), zero-terminated.  Results are 1 for true, 0 for false.
//
// Painting replaces the bitmap's pixels and size (its draw mode and master
// alpha stay as they were): colour from the picture, alpha from its mask or
// alpha channel, so callers that draw the picture over others set the draw
// mode to blend afterwards.  A call that fails leaves the bitmap (and the
// rectangle) exactly as they were, and no exception ever leaves the library.
#pragma once

#include <cstdint>

#if defined(ORNALIB_BUILD)
#define ORNALIB_API __attribute__((visibility("default")))
#else
#define ORNALIB_API
#endif

namespace zib {
class Bitmap32;
class Stream;
}  // namespace zib

extern "C" {

// The text rectangle of a balloon picture, in pixels of the picture; right
// and bottom exclusive.
struct ContentRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A balloon picture (.ztxt, or any kind IconContent reads).  1 when the
// picture was painted; the rectangle (may be null) then receives the stored
// text rectangle, (0, 0, 0, 0) for kinds without one.  1 also for an existing
// file of a kind the library does not read (.bmp, ...): the bitmap is left as
// it was and the rectangle is set to zero.  0 for a missing, unreadable or
// damaged file; then neither the bitmap nor the rectangle is touched.
ORNALIB_API int32_t BalloonContent(const char* path, zib::Bitmap32* bitmap, ContentRect* textRect);

// A frame (.zfrm) painted at width x height.  1 when the frame was painted;
// 0 (bitmap untouched) for a missing file, another extension, a damaged file,
// a body without picture, or a size of 0 or less.
ORNALIB_API int32_t FrameContent(const char* path, zib::Bitmap32* bitmap, int32_t width,
                                 int32_t height);

// A content image body read from position 0 of the stream.  1 when painted;
// 0 for a null stream or a body that yields no picture.  The stream is left
// where the reading stopped.
ORNALIB_API int32_t IconMemContent(zib::Stream* stream, zib::Bitmap32* bitmap);

// A picture file by its extension (.png, .tga, .zimg, .ztxt, any case).  1
// when painted, 1 (bitmap untouched) for an existing file of another kind, 0
// for a missing or damaged file.  The two names do the same.
ORNALIB_API int32_t IconContent(const char* path, zib::Bitmap32* bitmap);
ORNALIB_API int32_t BorderContent(const char* path, zib::Bitmap32* bitmap);

}  // extern "C"
