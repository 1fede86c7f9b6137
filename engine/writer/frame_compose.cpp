#include "engine/writer/frame_compose.h"

#include "engine/cut_info.h"
#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"
#include "engine/writer/video_manager.h"
#include "engine/writer/write_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zib {

// ---- picture operations ----------------------------------------------------

void FlipVertical(Bitmap32& picture)
{
    const int w = picture.width(), h = picture.height();
    if (picture.empty())
        return;
    for (int y = 0; y < h / 2; ++y) {
        Color32* a = picture.scanLine(y);
        std::swap_ranges(a, a + w, picture.scanLine(h - 1 - y));
    }
}

void FlipHorizontal(Bitmap32& picture)
{
    if (picture.empty())
        return;
    for (int y = 0; y < picture.height(); ++y) {
        Color32* row = picture.scanLine(y);
        std::reverse(row, row + picture.width());
    }
}

namespace {

void rotateHalf(Bitmap32& picture)
{
    if (picture.empty())
        return;
    Color32* p = picture.bits();
    std::reverse(p, p + size_t(picture.width()) * size_t(picture.height()));
}

// A quarter turn; clockwise when cw.  The sides swap.
void rotateQuarter(Bitmap32& picture, bool cw)
{
    if (picture.empty())
        return;
    const int w = picture.width(), h = picture.height();
    Bitmap32 turned(h, w);
    turned.setDrawMode(picture.drawMode());
    turned.setMasterAlpha(picture.masterAlpha());
    for (int y = 0; y < h; ++y) {
        const Color32* src = picture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Clockwise: (x, y) -> (h - 1 - y, x); counter-clockwise: (y, w - 1 - x).
            if (cw)
                turned.setPixel(h - 1 - y, x, src[x]);
            else
                turned.setPixel(y, w - 1 - x, src[x]);
        }
    }
    picture = std::move(turned);
}

}  // namespace

void RotatePicture(Bitmap32& picture, int32_t code)
{
    switch (code) {
    case kRotateLeft90:
        rotateQuarter(picture, false);
        break;
    case kRotateRight90:
        rotateQuarter(picture, true);
        break;
    case kRotateLeft180:
    case kRotateRight180:
        rotateHalf(picture);
        break;
    default:
        break;
    }
}

void OrientCutPicture(Bitmap32& picture, const CutInfo& cut)
{
    RotatePicture(picture, cut.rotation);
    if (cut.flipHorizontal)
        FlipHorizontal(picture);
    if (cut.flipVertical)
        FlipVertical(picture);
}

// ---- VideoFrame::FitInto -----------------------------------------------------

bool CutTurnsFrames(const CutInfo& cut)
{
    return (cut.rotation >= kRotateLeft90 && cut.rotation <= kRotateRight180) || cut.flipHorizontal ||
           cut.flipVertical;
}

void FitPicture(const Bitmap32& picture, Bitmap32& target)
{
    if (target.empty())
        return;
    if (picture.width() == target.width() && picture.height() == target.height() &&
        picture.drawMode() == DrawMode::Opaque) {
        std::memcpy(target.bits(), picture.bits(),
                    size_t(target.width()) * size_t(target.height()) * sizeof(Color32));
        return;
    }
    target.clear(0);
    const IntRect r = FitRect(0, 0, target.width(), target.height(), picture.width(), picture.height(), true, false);
    target.drawStretched(r.toQRect(), picture);
}

void VideoFrame::FitInto(Bitmap32& target) const { FitPicture(picture, target); }

// ---- VideoManager composition ------------------------------------------------

int32_t VideoManager::TransitionProgress(int64_t t, int64_t T)
{
    if (T <= 0)
        return -1;
    const double p = std::trunc(double(t) / double(T) * 1000.0);
    if (!(p >= 0.0 && p <= 1000.0))
        return -1;
    return int32_t(p);
}

void VideoManager::ApplyTransition(Bitmap32& out, int64_t t, int64_t T)
{
    const int32_t p = TransitionProgress(t, T);
    if (p < 0)
        return;
    EffectEngine& engine = writer_.effects();
    // The previous frame becomes the older picture, the frame just composed
    // the newest; the effect number picks the look (unknown numbers
    // crossfade).
    engine.EffectSetPicture(previousFrame_, 1);
    engine.EffectSetPicture(out, effect_);
    engine.EffectRender(out, p);
}

void VideoManager::WriteFrame(VideoFrame& frame)
{
    if (const CutInfo* cut = writer_.currentCut)
        OrientCutPicture(frame.picture, *cut);
    // The frame is composed in a buffer of its own, which then goes to the
    // encoder: the picture itself when it fills the frame as it is (no
    // copy), else a buffer of the pool that FitInto letterboxes it into.
    Bitmap32 out;
    const Bitmap32& last = writer_.outputFrame();
    if (frame.picture.width() == writer_.width() && frame.picture.height() == writer_.height() &&
        frame.picture.drawMode() == DrawMode::Opaque && frame.picture.masterAlpha() == 255 && !last.empty()) {
        out = std::move(frame.picture);
    } else {
        out = writer_.takeFrame();
        frame.FitInto(out);
    }

    if (overlay_) {
        overlay_->DrawFilters(frame.time, out);
        overlay_->DrawObjects(frame.time, out);
    }
    const int64_t rel = frame.time - firstFrameTime_;

    if (writer_.OnFrameRendered)
        writer_.OnFrameRendered(writer_, out);

    if (effect_ > 0) {
        const int64_t T = int64_t(effectSeconds_) * av::kTicksPerSecond;
        if (rel < T)
            ApplyTransition(out, rel, T);
    }

    const int64_t movieTime = writer_.outputPosition() + rel;
    if (writer_.OnWritePosition)
        writer_.OnWritePosition(writer_, out, movieTime);

    // Upright rows for every format: the encoder stores each in its own
    // row order, so WMV frames are not turned here and back there.
    writer_.writeVideo(movieTime, std::move(out));

    lastWrittenTime_ = rel;
    ++framesWritten_;

    if (writer_.OnFrameWritten)
        writer_.OnFrameWritten(writer_);
}

}  // namespace zib
