// Balloon pictures (.ztxt): text rectangle, length and PNG from the input.
#include "content_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = zibfuzz::writeInput(".ztxt", data, size);
    zib::Bitmap32 b = zibfuzz::marker();
    ContentRect r{-9, -9, -9, -9};
    const int32_t result = BalloonContent(path.c_str(), &b, &r);
    zibfuzz::checkResult(result, b);
    if (result == 0 && (r.left != -9 || r.top != -9 || r.right != -9 || r.bottom != -9))
        __builtin_trap();
    return 0;
}
