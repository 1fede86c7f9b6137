// The pictures a camera hands the capture program's recorder, for its media
// tests: packed 4:2:2 at 320 x 240, thirty a second.
#pragma once

#include "capture/session/avi_recorder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>

namespace zib::capture::test {

// What the camera says of its pictures.
inline RecorderVideoInput cameraInput()
{
    return RecorderVideoInput{320, 240, AV_PIX_FMT_YUYV422, {30, 1}};
}

// The camera's picture `n`, with a pattern that moves from one to the next.
inline AVFrame* cameraPicture(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUYV422;
    f->width = 320;
    f->height = 240;
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            row[2 * x] = uint8_t(x / 2 + y / 3 + n * 7);
            row[2 * x + 1] = uint8_t(x & 1 ? 96 + y / 2 : 160 - x / 3);
        }
    }
    return f;
}

}  // namespace zib::capture::test
