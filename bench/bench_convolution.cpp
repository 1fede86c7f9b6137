// Times the effects on a file of raw frames, for comparison with FFmpeg.
//
//   bench_convolution conv   FRAMES W H   the 5 x 5 "Blur More" kernel on every frame
//   bench_convolution filter FRAMES W H   a filter object with all thirteen filters on
//   bench_convolution wmv    FRAMES W H OUT  the frames encoded as WMV (wmv2) through zibav
//
// FRAMES holds W x H pixels of 4 bytes (B, G, R, A) per frame, frame after
// frame, as `ffmpeg -pix_fmt bgra -f rawvideo` writes them.  The program
// prints the number of frames and a checksum of the last one, so that the
// work cannot be optimised away.
#include "av/zibav.h"
#include "engine/effects/im_convolution.h"
#include "engine/objects/obj_filter.h"
#include "platform/bitmap32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace zib;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_convolution conv|filter FRAMES WIDTH HEIGHT\n"
                 "       bench_convolution wmv FRAMES WIDTH HEIGHT OUT.wmv\n");
    return 2;
}

uint32_t checksum(const Bitmap32& b)
{
    uint32_t s = 0;
    const int64_t n = int64_t(b.width()) * b.height();
    for (int64_t i = 0; i < n; ++i)
        s = s * 31u + b.bits()[i];
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    const std::string mode = argv[1];
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w <= 0 || h <= 0 || !Bitmap32::sizeAllowed(w, h))
        return usage();
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    Bitmap32 frame(w, h);
    const size_t frameBytes = size_t(w) * size_t(h) * 4;

    const KernelRecord& blurMore = convolutionPresets()[11].kernel;
    int32_t k5[25];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            k5[i * 5 + j] = blurMore[size_t((i + 1) * 7 + j + 1)];

    FrameFilterObj filter;
    filter.brightness = 10;
    filter.contrast = 20;
    filter.gamma = 120;
    filter.autoContrast = true;
    filter.mosaic = true;
    filter.spray = true;
    filter.gray = true;
    filter.blueTone = true;
    filter.sepiaTone = true;
    filter.kuwahara = true;
    filter.bin = true;
    filter.noise = true;
    filter.tile = true;
    Random rng(1);
    filter.setRandom(&rng);

    std::unique_ptr<av::Encoder> enc;
    if (mode == "wmv") {
        if (argc < 6)
            return usage();
        std::string err;
        enc = av::ffmpegLibrary().createEncoder(int(av::Format::Wmv), argv[5], w, h, 2000,
                                                av::kFramesPerSecond, &err);
        if (!enc || enc->beginWrite() != av::Status::Ok) {
            std::fprintf(stderr, "encoder: %s\n", err.c_str());
            return 1;
        }
    } else if (mode != "conv" && mode != "filter") {
        return usage();
    }

    int frames = 0;
    while (std::fread(frame.bits(), 1, frameBytes, f) == frameBytes) {
        if (mode == "conv")
            ApplyConvolution5x5(frame, k5, blurMore[kKernelDivisorIndex]);
        else if (mode == "filter")
            filter.Apply(frame);
        else
            enc->writeVideoFrame(av::ticksOfFrameNumber(frames), frame.bits());
        ++frames;
    }
    std::fclose(f);
    if (enc && enc->endWrite() != av::Status::Ok) {
        std::fprintf(stderr, "encoder: %s\n", enc->lastError().c_str());
        return 1;
    }
    std::printf("%d frames, checksum %08x\n", frames, checksum(frame));
    return 0;
}
