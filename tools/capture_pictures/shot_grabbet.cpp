// Shows the capture program's windows and saves a picture of the part of the
// screen they cover.
//
//   zib_shot_grabbet bar|strip|view|record|all|compress|device|folder|format|saving OUT.png [fake]
//
// bar: the folded tool bar; strip: the unfolded strip after three snapshots
// and a recording; view: the preview window (record: while recording); all: both windows; compress,
// device, folder, format: the dialog of that settings command; saving: the
// strip while "전체저장" copies its files, with the progress window.  The
// session reads the test devices (a colour pattern and a tone) unless "fake"
// asks for the drawn picture of the fake session.
#include "capture/control_form.h"
#include "capture/dlg_choose_format.h"
#include "capture/dlg_compress.h"
#include "capture/dlg_save_folder.h"
#include "capture/dlg_select_device.h"
#include "capture/launcher.h"
#include "capture/session/session_av.h"
#include "capture/session/session_fake.h"
#include "capture/view_form.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <mutex>

using namespace zib::capture;

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s bar|strip|view|all OUT.png [fake]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool fake = argc > 3 && QByteArray(argv[3]) == "fake";
    std::unique_ptr<CaptureSession> session;
    if (fake)
        session = std::make_unique<FakeCaptureSession>();
    else
        session = std::make_unique<AvCaptureSession>(true);
    ControlForm form(std::move(session), std::make_unique<SystemLauncher>());
    form.show();
    settle(800);

    if (mode == "strip" || mode == "all" || mode == "saving") {
        for (int i = 0; i < 3; ++i) {
            form.actSnapShotExecute();
            form.waitForSnapshots();
            settle(150);
        }
        form.btnCaptureClick();
        settle(1200);
        form.btnCaptureClick();
        settle(300);
        form.strip().setSelected(1);
        form.RepaintStrip();
        settle(300);
    }

    // A settings dialog: shown over the windows, pictured alone.
    QPixmap dialogShot;
    form.execDialog = [&](QDialog& d) {
        d.show();
        settle(400);
        dialogShot = d.grab();
        return int(QDialog::Rejected);
    };
    if (mode == "compress")
        form.actCompressExecute();
    else if (mode == "device")
        form.actSelectDeviceExecute();
    else if (mode == "folder")
        form.actFolderConfigExecute();
    else if (mode == "format")
        form.actVideoPinExecute();
    if (!dialogShot.isNull()) {
        const bool saved = dialogShot.save(out);
        form.strip().deleteAll();
        return saved ? 0 : 1;
    }

    if (mode == "record") {
        form.btnCaptureClick();
        settle(1300);
    }
    // Saving: the copy stops half way until the picture is taken.
    std::mutex held;
    std::unique_lock<std::mutex> holding(held);
    QTemporaryDir saveTo;
    if (mode == "saving") {
        form.askFolder = [&](const QString&) { return saveTo.path(); };
        form.copyFile = [&](const std::string& src, const std::string& dst, std::string* error,
                            const CopyProgress& progress, const PartNotice& notice) {
            progress(QFileInfo(QString::fromStdString(src)).size() / 2);
            std::lock_guard<std::mutex> wait(held);
            return copyFileNoReplace(src, dst, error, progress, notice);
        };
        form.actSaveAllExecute();
        settle(600);
    }

    QRect area;
    if (mode == "bar" || mode == "strip")
        area = form.frameGeometry();
    else if (mode == "saving" && form.copyProgress())
        area = form.frameGeometry().united(form.copyProgress()->frameGeometry());
    else if (mode == "view" || mode == "record")
        area = form.view()->frameGeometry();
    else
        area = form.frameGeometry().united(form.view()->frameGeometry());
    area.adjust(-12, -12, 12, 12);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height());
    const bool ok = shot.save(out);
    if (!ok)
        std::fprintf(stderr, "cannot save %s\n", argv[2]);
    holding.unlock();
    form.waitForCopies();
    if (form.isRecording())
        form.btnCaptureClick();
    form.strip().deleteAll();
    return ok ? 0 : 1;
}
