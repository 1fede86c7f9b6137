#include "av/seek_lead_in.h"

#include "av/zibav.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zib::av {

int64_t seekLeadIn(const AVFormatContext* fmt)
{
    if (fmt && fmt->iformat && (fmt->iformat->flags & AVFMT_TS_DISCONT))
        return 1500 * kTicksPerMs;
    return 0;
}

}  // namespace zib::av
