// Shared pieces of the object dialog tests: a basket of cuts over the
// scripted playback's clips, clips made with FFmpeg's test sources for the
// real playback, and mouse events for markers and the preview.
#pragma once

#include "av/playback_fake.h"
#include "engine/cut_info.h"
#include "platform/widgets/image_view.h"
#include "tests/common/media_time.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

namespace zib::objtest {

using zib::test::kSecond;

inline std::unique_ptr<CutInfo> videoCut(const std::string& file, int64_t start, int64_t end)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = CutKind::Video;
    c->sourceFile = file;
    c->start = start;
    c->end = end;
    c->checked = true;
    return c;
}

inline std::unique_ptr<CutInfo> pictureCut()
{
    auto c = std::make_unique<CutInfo>();
    c->kind = CutKind::Picture;
    c->picture = Bitmap32(8, 8, 0xFF00FF00);
    c->end = kSecond;
    return c;
}

inline std::vector<CutInfo*> raw(const std::vector<std::unique_ptr<CutInfo>>& cuts)
{
    std::vector<CutInfo*> r;
    for (const auto& c : cuts)
        r.push_back(c.get());
    return r;
}

// A scripted playback with the clips the tests use: "a" of 60 s, "long" of
// 600 s, "b" of 10 s.
inline std::unique_ptr<av::FakePlayback> fakePlayback(av::FakePlayback** out)
{
    auto p = std::make_unique<av::FakePlayback>();
    p->clips["a"] = {60 * kSecond, 64, 48};
    p->clips["b"] = {10 * kSecond, 64, 48};
    p->clips["long"] = {600 * kSecond, 64, 48};
    *out = p.get();
    return p;
}

// An MPEG-4 clip of an FFmpeg test source (its lavfi description).
inline bool makeClip(const QString& ffmpeg, const QString& source, const QString& quality, const QString& path)
{
    QProcess p;
    p.start(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-q:v", quality,
                     path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A player that shows a frame only when asked: no sound, a clock of its own.
inline av::PlaybackOptions stillPlayback()
{
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    o.clock = std::make_shared<av::ManualClock>();
    return o;
}

inline void mouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags a gauge marker to x (the coordinates of the marker's parent).
inline void dragMarker(QLabel* marker, int toX)
{
    QWidget* parent = marker->parentWidget();
    auto local = [&](int x) { return marker->mapFrom(parent, QPoint(x, marker->y() + 3)); };
    mouse(marker, QEvent::MouseButtonPress, local(marker->x() + 3));
    mouse(marker, QEvent::MouseMove, local(toX));
    mouse(marker, QEvent::MouseButtonRelease, local(toX));
}

// Drags a gauge marker to x (its parent's coordinates) as the user does, on a
// shown dialog: a press on the marker, a move and the release there.
inline void userDragMarker(QLabel* marker, int toX)
{
    const QPoint to = marker->mapFrom(marker->parentWidget(), QPoint(toX, marker->y() + 3));
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(marker, to);
    QTest::mouseRelease(marker, Qt::LeftButton, {}, to);
}

// A click on the preview at a point of the frame.
inline void clickPicture(ImageView* view, const QPointF& picturePt, QEvent::Type type = QEvent::MouseButtonPress)
{
    const QPoint p = view->pictureToControl(picturePt).toPoint();
    mouse(view->viewport(), type, p);
    if (type == QEvent::MouseButtonPress)
        mouse(view->viewport(), QEvent::MouseButtonRelease, p);
}

}  // namespace zib::objtest
