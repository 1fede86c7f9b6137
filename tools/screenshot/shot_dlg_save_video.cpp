// Shows the production dialog producing a movie from a clip and saves a
// picture of the window once the production is about half way.
//
//   zib_shot_dlg_save_video CLIP OUT.png [upload | fail]
//
// With "upload" the picture shows the upload mode's thumbnails instead;
// with "fail" the movie goes into a folder where no file can be made, and
// the picture shows the box that says why.
#include "editor/dlg_save_video.h"
#include "engine/cut_info.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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
    const bool fail = argc > 3 && QByteArray(argv[3]) == "fail";
    QTemporaryDir dir;
    // No file can be made here: a folder without write permission, or for
    // root, whom permissions do not stop, the kernel's own folder.
    QString outFolder = dir.path();
    if (fail) {
        outFolder = dir.filePath("read-only");
        QDir().mkpath(outFolder);
        ::chmod(QFile::encodeName(outFolder).constData(), 0555);
        if (::geteuid() == 0)
            outFolder = QStringLiteral("/sys/kernel");
    }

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
    dlg.setOutputPath(outFolder + "/movie.wmv");

    bool saved = false;
    auto save = [&] {
        if (saved)
            return;
        saved = true;
        QApplication::processEvents();
        if (!dlg.grab().save(out))
            std::fprintf(stderr, "cannot save %s\n", argv[2]);
    };
    if (fail) {
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || saved)
                return;
            saved = true;
            QApplication::processEvents();
            if (!box->grab().save(out))
                std::fprintf(stderr, "cannot save %s\n", argv[2]);
            box->done(QMessageBox::Ok);
        });
        poll->start(50);
    } else if (upload) {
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
