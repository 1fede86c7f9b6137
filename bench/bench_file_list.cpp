// The editor's file list taking many clips at once, against grabbing their
// thumbnails one after another.
//
//   bench_file_list CLIP [COUNT]
//
// Copies CLIP COUNT times (default 50) into a temporary folder and hands the
// copies to the editor window at once.  Prints how long the call that adds
// them held the window's thread, the longest time the event loop was held up
// while the thumbnails came in (a timer every 10 ms), the time until the last
// thumbnail arrived, and that time as a ratio of grabbing the same
// thumbnails one after another on one thread.  The window should stay well
// under 100 ms at every moment; a ratio below 1.0 says the thumbnailer's
// threads gain over a single one.
#include "editor/frm_veditor.h"
#include "editor/thumbnailer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace zib;

namespace {

// A preview player that shows nothing.
class NoPlayer : public QWidget, public PreviewPlayer {
public:
    explicit NoPlayer(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    void OpenAndPlay(const QString&, int64_t, int64_t) override {}
    void Close() override {}
    void Pause() override {}
    bool GrabFrame(Bitmap32&) override { return false; }
    QString FileName() const override { return {}; }
    int64_t RangeStart() const override { return -1; }
    int64_t RangeEnd() const override { return -1; }
    void SetCutHandler(std::function<void()>) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_file_list CLIP [COUNT]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f = dir.filePath(QStringLiteral("clip%1.avi").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(clip, f)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 1;
        }
        files << f;
    }

    // The peer: the same thumbnails, one after another on this thread.
    QElapsedTimer clock;
    clock.start();
    for (const QString& f : files)
        (void)MakeThumbnail(GrabThumbnailFrame(av::ffmpegLibrary(), f.toStdString()));
    const qint64 serialMs = clock.elapsed();

    EditorOptions o;
    o.tempFolder = dir.filePath("Kinemark");
    o.player = [](QWidget* parent) { return std::make_unique<NoPlayer>(parent); };
    FrmVEditor window(nullptr, o);
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();

    clock.restart();
    window.AddVideoFiles(files);
    const qint64 addMs = clock.elapsed();
    qint64 last = clock.elapsed(), worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start(10);
    while (window.pendingThumbnails() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const qint64 allMs = clock.elapsed();
    tick.stop();

    std::printf("%d clips: adding held the window %lld ms; the event loop was held up at most %lld ms\n", count,
                static_cast<long long>(addMs), static_cast<long long>(worst));
    std::printf("thumbnails in the window: %lld ms, one after another: %lld ms, ratio %.3f\n",
                static_cast<long long>(allMs), static_cast<long long>(serialMs),
                serialMs > 0 ? double(allMs) / double(serialMs) : 0.0);
    return 0;
}
