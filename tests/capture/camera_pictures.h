// The pictures a camera hands the capture program's recorder, for its media
// tests: packed 4:2:2 at 320 x 240, thirty a second.
#pragma once

#include "capture/session/avi_recorder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

namespace zib::capture::test {

// What the camera says of its pictures.
inline RecorderVideoInput cameraInput()
{
    return RecorderVideoInput{320, 240, AV_PIX_FMT_YUYV422, {30, 1}};
}

// A packed 4:2:2 picture of that size, as cameras give them.
inline AVFrame* cameraFrame(int width, int height)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUYV422;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f, 0);
    return f;
}

// The camera's picture `n`, with a pattern that moves from one to the next.
inline AVFrame* cameraPicture(int n)
{
    AVFrame* f = cameraFrame(320, 240);
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            row[2 * x] = uint8_t(x / 2 + y / 3 + n * 7);
            row[2 * x + 1] = uint8_t(x & 1 ? 96 + y / 2 : 160 - x / 3);
        }
    }
    return f;
}

// Noise over the whole of the picture's rows from `from` to `to`, another in
// every picture: a stretch of noise made once, from a place of its own for
// each picture.
inline void addDetail(AVFrame* f, int n, int from, int to)
{
    static const std::vector<uint8_t> noise = [] {
        std::vector<uint8_t> bytes(size_t(4) << 20);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(bytes.data() + i, &x, 8);
        }
        return bytes;
    }();
    const size_t row = size_t(f->width) * 2;
    size_t at = size_t(n) * 1000003 % (noise.size() / 2);
    for (int y = from; y < to; ++y, at += row) {
        if (at + row > noise.size())
            at = 0;
        std::memcpy(f->data[0] + y * f->linesize[0], noise.data() + at, row);
    }
}

// The camera's picture `n` with fine detail along its top, as of leaves.
inline AVFrame* busyCameraPicture(int n)
{
    AVFrame* f = cameraPicture(n);
    addDetail(f, n, 0, 16);
    return f;
}

// A small camera (176 x 144) whose pictures are full of fine detail that
// changes from one picture to the next.
inline RecorderVideoInput smallCameraInput()
{
    return RecorderVideoInput{176, 144, AV_PIX_FMT_YUYV422, {30, 1}};
}

inline AVFrame* smallDetailedPicture(int n)
{
    AVFrame* f = cameraFrame(176, 144);
    addDetail(f, n, 0, f->height);
    return f;
}

}  // namespace zib::capture::test
