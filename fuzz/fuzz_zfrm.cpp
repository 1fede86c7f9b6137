// Frame content (.zfrm): a 156-byte header of piece sizes and a content
// image body, painted at two target sizes (wide and tall).
#include "content_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = zibfuzz::writeInput(".zfrm", data, size);
    for (auto [w, h] : {std::pair{61, 47}, std::pair{7, 300}}) {
        zib::Bitmap32 b = zibfuzz::marker();
        const int32_t result = FrameContent(path.c_str(), &b, w, h);
        zibfuzz::checkResult(result, b);
        if (result == 1 && (b.width() != w || b.height() != h))
            __builtin_trap();
    }
    return 0;
}
