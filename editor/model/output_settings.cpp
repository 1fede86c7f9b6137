/*
 * Maps output format indexes to file name extensions and finds widths and bit rates in the shared
 * tables by linear search.
 */
#include "editor/model/output_settings.h"

namespace zib {

const char* OutputFormatExtension(int32_t codec)
{
    switch (codec) {
    case kFormatFlv: return ".flv";
    case kFormatAvi: return ".avi";
    case kFormatMpg: return ".mpg";
    case kFormatMp4: return ".mp4";
    // kFormatWmv and any unknown index both land here.
    default: return ".wmv";
    }
}

int FrameSizeIndexOfWidth(int32_t width)
{
    // Only the width is compared: 640 gives index 5, and 641 gives -1.
    for (int i = 0; i < static_cast<int>(kFrameSizes.size()); ++i)
        if (kFrameSizes[i].width == width) return i;
    return -1;
}

int BitRateIndexOf(int32_t kbits)
{
    for (int i = 0; i < static_cast<int>(kBitRates.size()); ++i)
        if (kBitRates[i] == kbits) return i;
    return -1;
}

}  // namespace zib
