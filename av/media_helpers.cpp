/*
 * Grabs one frame through an av::Library and hands it back unchanged or stretched to the asked
 * size with Qt's smooth scaling, leaving picture empty on any failure.
 */
#include "av/media_helpers.h"

#include <QImage>

#include <algorithm>

namespace zib {

void GrabFrameWithMediaDet(const std::string& path, int64_t timeMs, Bitmap32& picture, int32_t width,
                           int32_t height, av::Library& library)
{
    picture = Bitmap32();
    int64_t ticks = -1;
    if (timeMs >= 0)
        ticks = std::min<int64_t>(timeMs, av::kMaxTicks / av::kTicksPerMs) * av::kTicksPerMs;
    Bitmap32 frame;
    if (!library.grabFrameAt(path, ticks, frame) || frame.empty())
        return;
    if (width <= 0 || height <= 0 || (width == frame.width() && height == frame.height())) {
        picture = std::move(frame);
        return;
    }
    // A size that Bitmap32 refuses leaves picture empty instead of scaling.
    if (!Bitmap32::sizeAllowed(width, height))
        return;
    const QImage scaled =
        frame.constView().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = Bitmap32::fromImage(scaled);
}

}  // namespace zib
