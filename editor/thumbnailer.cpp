#include "editor/thumbnailer.h"

#include "av/media_helpers.h"
#include "engine/util_common.h"

#include <QPainter>
#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

namespace zib {

QImage MakeThumbnail(const Bitmap32& frame)
{
    QImage thumb(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32);
    thumb.fill(Qt::black);
    if (frame.empty())
        return thumb;
    const IntRect r = FitRect(0, 0, kThumbnailSize, kThumbnailSize, frame.width(), frame.height(), true, false);
    if (r.right <= r.left || r.bottom <= r.top)
        return thumb;
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), frame.constView());
    p.end();
    // The frame's alpha plays no part: thumbnails are opaque.
    return thumb.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
}

Bitmap32 GrabThumbnailFrame(av::Library& library, const std::string& path)
{
    Bitmap32 frame;
    if (library.grabFrame(path, frame) && !frame.empty())
        return frame;
    GrabFrameWithMediaDet(path, -1, frame, 128, 128, library);
    return frame;
}

Thumbnailer::Thumbnailer(av::Library& library, QObject* parent, int threads)
    : QObject(parent), library_(library), pool_(new QThreadPool(this)),
      generation_(std::make_shared<std::atomic<int>>(0))
{
    pool_->setMaxThreadCount(std::max(1, threads));
    pool_->setExpiryTimeout(2000);
}

Thumbnailer::~Thumbnailer()
{
    cancelQueued();
    pool_->clear();
    pool_->waitForDone();
}

void Thumbnailer::request(const QString& path)
{
    ++pending_;
    const int generation = generation_->load();
    auto current = generation_;
    Thumbnailer* self = this;
    av::Library* library = &library_;
    const std::string file = path.toStdString();
    pool_->start([=] {
        // The grabs give way to the window's own thread.
        thread_local bool niced = false;
        if (!niced) {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
            niced = true;
        }
        QImage thumb;
        if (current->load() == generation)
            thumb = MakeThumbnail(GrabThumbnailFrame(*library, file));
        // The destructor waits for this job, so the object is alive here (a
        // result that arrives after it is gone is dropped with its event).
        // A dropped job still reports, so that the count comes right.
        QMetaObject::invokeMethod(
            self, [self, path, thumb, current, generation] {
                self->delivered(current->load() == generation ? path : QString(), thumb);
            },
            Qt::QueuedConnection);
    });
}

void Thumbnailer::cancelQueued() { ++*generation_; }

void Thumbnailer::delivered(const QString& path, const QImage& thumbnail)
{
    --pending_;
    if (!path.isEmpty())
        emit thumbnailReady(path, thumbnail);
    if (pending_ == 0)
        emit idle();
}

}  // namespace zib
