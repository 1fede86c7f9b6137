// The capture program's start when the strip record of an ended run names
// many files: how long until its windows stand.
//
//   bench_strip_record [COUNT]
//
// Makes COUNT empty snapshots (default 160,000) in a temporary snapshot
// folder and the record of an ended run that names them all, then times the
// reading of that record alone and the start of the main window (on the
// fake session, as the tests start it) until its windows are shown, with
// every file listed.  Both should grow in proportion to COUNT; a start of a
// second or two for 160,000 files.
#include "capture/control_form.h"
#include "capture/launcher.h"
#include "capture/session/session_fake.h"
#include "capture/strip_record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zib::capture;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 160000;
    QTemporaryDir dir;
    const std::string snaps = dir.filePath("photos").toStdString();
    ::mkdir(snaps.c_str(), 0700);
    ControlFormPaths paths{dir.filePath("qmCapture/").toStdString(), dir.filePath("QMINI.INI").toStdString()};
    {
        QFile settings(QString::fromStdString(paths.settingsPath));
        if (!settings.open(QIODevice::WriteOnly))
            return 1;
        settings.write(("[CAPTURE]\nSNAP FOLDER=" + snaps + "\n").c_str());
    }
    std::vector<RecordedFile> files;
    for (int n = 1; n <= count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/img%06d.jpg", n);
        files.push_back({snaps + name, false});
        const int fd = ::open(files.back().path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return 1;
        ::close(fd);
    }
    const std::string recordFolder = paths.programFolder + "Strip";
    {
        StripRecord ended;
        std::vector<RecordedFile> none;
        if (!ended.open(recordFolder, &none) || !ended.write(files, {}))
            return 1;
        ended.close();
    }

    // The record alone: read by a run that then leaves it.
    QElapsedTimer t;
    t.start();
    {
        StripRecord reader;
        std::vector<RecordedFile> ended;
        if (!reader.open(recordFolder, &ended) || int(ended.size()) != count)
            return 1;
        std::printf("reading a record of %d files: %lld ms\n", count, static_cast<long long>(t.elapsed()));
        // Its own record goes; the ended one stays for the window.
        reader.close();
        ::unlink(reader.path().c_str());
    }

    // The main window's start.
    t.restart();
    auto form = std::make_unique<ControlForm>(std::make_unique<FakeCaptureSession>(),
                                              std::make_unique<SystemLauncher>(), paths);
    form->show();
    QApplication::processEvents();
    const qint64 shown = t.elapsed();
    if (form->strip().count() != count) {
        std::fprintf(stderr, "%d files listed of %d\n", form->strip().count(), count);
        return 1;
    }
    std::printf("windows shown with %d files listed: %lld ms\n", count, static_cast<long long>(shown));
    form.reset();  // the run ends: its files go
    return 0;
}
