// Picture files as the user opens them: every format the reader recognises
// (PNG, JPEG, JPEG 2000, BMP, GIF, TGA), whatever the header and data say.
// A result is either a picture within the limits or an error without one.
#include "platform/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Tight limits keep each run quick; the checks are the same.
    static constexpr zib::PictureLimits kLimits{2048, int64_t(1) << 20};
    const zib::PictureFile r = zib::decodePictureFile(data, size, kLimits);
    if (r.ok() != !r.picture.empty())
        __builtin_trap();
    if (r.ok() && (r.picture.width() > kLimits.maxSide || r.picture.height() > kLimits.maxSide ||
                   int64_t(r.picture.width()) * r.picture.height() > kLimits.maxPixels))
        __builtin_trap();
    return 0;
}
