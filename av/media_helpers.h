// The thumbnail grab.
#pragma once

#include "av/zibav.h"

#include <cstdint>
#include <string>

namespace zib {

// One frame of a video file as a picture.  timeMs is in milliseconds; a
// negative value asks for the middle of the file, cut down to a whole second.
// width and height give the size of the picture (the frame is stretched to
// it); when either is 0 the video's own size is used.  The picture is empty
// afterwards when no frame could be taken; nothing is reported otherwise.
void GrabFrameWithMediaDet(const std::string& path, int64_t timeMs, Bitmap32& picture, int32_t width,
                           int32_t height, av::Library& library = av::ffmpegLibrary());

}  // namespace zib
