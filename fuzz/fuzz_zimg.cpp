// Content image bodies (.zimg) from a caller's stream: colour picture (JPEG
// or BMP) and mask (BMP or PNG) with lengths taken from the input.
#include "content_fuzz.h"

#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zib::MemoryStream s(data, size);
    zib::Bitmap32 b = zibfuzz::marker();
    zibfuzz::checkResult(IconMemContent(&s, &b), b);
    return 0;
}
