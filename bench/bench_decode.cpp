// Decodes a whole clip through the zibav reader into 32-bit frames and
// 44.1 kHz stereo PCM, as a production does with a video cut.  Compare with
//   ffmpeg -i CLIP -map 0:v -f rawvideo -pix_fmt bgra -y /dev/null
//                  -map 0:a -f s16le -ar 44100 -ac 2 -y /dev/null
// (bench_decode.sh runs both).
#include "av/zibav.h"

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CLIP\n", argv[0]);
        return 2;
    }
    std::string error;
    auto reader = zib::av::ffmpegLibrary().openReader(argv[1], &error);
    if (!reader) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int64_t frames = 0, bytes = 0;
    uint32_t sum = 0;  // touches every frame, so nothing is left undone
    const zib::av::Status st = reader->copy(
        0, zib::av::kMaxTicks,
        [&](int64_t, const zib::Bitmap32& f) {
            ++frames;
            sum += f.pixel(f.width() / 2, f.height() / 2);
            return 0;
        },
        [&](int64_t, const uint8_t* pcm, int32_t n) {
            bytes += n;
            sum += pcm[0];
            return 0;
        });
    if (st != zib::av::Status::Ok) {
        std::fprintf(stderr, "decode failed: %s %s\n", zib::av::statusText(st), reader->lastError().c_str());
        return 1;
    }
    std::printf("%lld frames, %lld bytes of sound, %08x\n", static_cast<long long>(frames),
                static_cast<long long>(bytes), sum);
    return 0;
}
