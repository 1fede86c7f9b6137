// Shows the production dialog producing a movie from a clip and saves a
// picture of the window once the production is about half way.
//
//   zib_shot_dlg_save_video CLIP OUT.png [upload]
//
// With "upload" the picture shows the upload mode's thumbnails instead.
#include "editor/dlg_save_video.h"
#include "engine/cut_info.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zib;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLIP OUT.png [upload]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool upload = argc > 3 && QByteArray(argv[3]) == "upload";
    QTemporaryDir dir;

    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Video;
    cut->sourceFile = argv[1];
    cut->start = 0;
    cut->end = 4 * av::kTicksPerSecond;
    cut->checked = true;

    DlgSaveVideo dlg;
    dlg.setWindowTitle(QStringLiteral("동영상 저장"));
    dlg.setUploadMode(upload);
    dlg.AddCut(cut.get());
    dlg.SetOutput(0, 800, 320, 240);
    dlg.setOutputPath(dir.filePath("movie.wmv"));

    bool saved = false;
    auto save = [&] {
        if (saved)
            return;
        saved = true;
        QApplication::processEvents();
        if (!dlg.grab().save(out))
            std::fprintf(stderr, "cannot save %s\n", argv[2]);
    };
    if (upload) {
        QObject::connect(&dlg, &DlgSaveVideo::productionFinished, [&] {
            QTimer::singleShot(200, [&] {
                save();
                dlg.done(DlgSaveVideo::ResultCancel);
            });
        });
    } else {
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (dlg.previewFrames() > 0 && dlg.gaugePosition() * 2 >= dlg.movieLength())
                save();
        });
        poll->start(20);
    }
    const int result = dlg.exec();
    if (!saved)
        save();
    std::printf("dialog result %d\n", result);
    return saved ? 0 : 1;
}
