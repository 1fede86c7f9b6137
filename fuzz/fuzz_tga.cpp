// Plain TGA pictures: every image type, depth, colour map, row order and
// run-length packet the header and data of the input describe.
#include "content_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = zibfuzz::writeInput(".tga", data, size);
    zib::Bitmap32 b = zibfuzz::marker();
    zibfuzz::checkResult(IconContent(path.c_str(), &b), b);
    return 0;
}
