// Thumbnails of the file list, grabbed off the user-interface thread.
//
// A small pool of worker threads takes the first frame of each file through
// zibav (or, when that fails, a frame from the middle of the file), fits it
// into a 55 x 55 black picture and posts the result back; the window never
// waits for a file.
#pragma once

#include "av/zibav.h"
#include "platform/bitmap32.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThreadPool;

namespace zib {

inline constexpr int kThumbnailSize = 55;

// The picture of a file's first frame as the file list's thumbnail: a
// 55 x 55 black picture with the frame stretched into the largest centred
// rectangle of the frame's aspect ratio.  An empty frame gives a black
// picture.
QImage MakeThumbnail(const Bitmap32& frame);

// The frame that a file's thumbnail is made of: the first frame, else the
// media detector's 128 x 128 grab from the middle; empty when neither works.
Bitmap32 GrabThumbnailFrame(av::Library& library, const std::string& path);

class Thumbnailer : public QObject {
    Q_OBJECT
public:
    explicit Thumbnailer(av::Library& library, QObject* parent = nullptr, int threads = 2);
    // Drops the requests not yet started and waits for the running ones.
    ~Thumbnailer() override;

    // Queues a grab; thumbnailReady follows on this object's thread.
    void request(const QString& path);
    // Requests queued or running.
    int pending() const { return pending_; }
    // Drops the requests not yet started (their results never come).
    void cancelQueued();

signals:
    void thumbnailReady(const QString& path, const QImage& thumbnail);
    // No request is left.
    void idle();

private:
    void delivered(const QString& path, const QImage& thumbnail);

    av::Library& library_;
    QThreadPool* pool_;
    int pending_ = 0;
    // Raised by cancelQueued: work queued before then is dropped.
    std::shared_ptr<std::atomic<int>> generation_;
};

}  // namespace zib
