// Takes pictures of the editor's start-up windows:
//
//   zib_shot_editor_windows MODE OUT.png [FILE...]
//
// MODE: login (the log-in plugin's dialog), main (the main window with the docked editor window; FILEs go into
// the file list and the picture waits for their thumbnails), tip (the usage
// tip), setup (the settings dialog), service (the service panel), ad (the
// upload notice).
#include "editor/application.h"
#include "editor/dlg_setup.h"
#include "editor/dlg_tip.h"
#include "editor/frm_ad.h"
#include "editor/frm_main.h"
#include "editor/frm_service.h"
#include "editor/plugin_host.h"
#include "editor/frm_veditor.h"
#include "editor/video_file_list.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace zib;

namespace {

bool save(QWidget& w, const char* out)
{
    QApplication::processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot save %s\n", out);
        return false;
    }
    return true;
}

// Shows the window, waits a moment for it to settle and saves it.
int shoot(QWidget& w, const char* out, int waitMs = 300)
{
    w.show();
    bool ok = false;
    QTimer::singleShot(waitMs, [&] {
        ok = save(w, out);
        QApplication::quit();
    });
    QApplication::exec();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    EditorApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s main|tip|setup|service|ad OUT.png [FILE...]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const char* out = argv[2];
    // The editor's plugins, as beside its executable.
    setPluginFolder(ZIB_EDITOR_PLUGIN_DIR);

    if (mode == "main") {
        FrmMain main;
        // The log-in is handed over, so no log-in dialog comes up.
        if (!main.FormCreate({QStringLiteral("kinemark"), QString(), QStringLiteral("demo/nn")}))
            return 1;
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        if (QScreen* s = QGuiApplication::primaryScreen())
            main.setGeometry(s->geometry());
        main.show();
        if (!files.isEmpty())
            main.editor()->AddVideoFiles(files);
        bool ok = false;
        auto finish = [&] {
            // The first file plays in the player.
            if (!files.isEmpty())
                main.editor()->lvVideoFile()->selectRow(0);
            QTimer::singleShot(files.isEmpty() ? 300 : 1200, [&] {
                ok = save(main, out);
                QApplication::quit();
            });
        };
        if (files.isEmpty() || main.editor()->pendingThumbnails() == 0)
            finish();
        else
            QObject::connect(main.editor(), &FrmVEditor::thumbnailsIdle, finish);
        QTimer::singleShot(20000, [] { QApplication::exit(1); });
        QApplication::exec();
        return ok ? 0 : 1;
    }
    if (mode == "login") {
        // The log-in plugin's dialog, as the editor shows it without a
        // handed-over log-in.
        bool ok = false;
        QTimer::singleShot(300, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg)
                return;
            if (auto* edit = dlg->findChild<QLineEdit*>())
                edit->setText(QStringLiteral("kimjh"));
            ok = save(*dlg, out);
            if (auto* d = qobject_cast<QDialog*>(dlg))
                d->reject();
        });
        std::string id;
        RunLoginPlugin(id);
        return ok ? 0 : 1;
    }
    if (mode == "tip") {
        DlgTip dlg;
        return shoot(dlg, out);
    }
    if (mode == "setup") {
        DlgSetup dlg;
        return shoot(dlg, out);
    }
    if (mode == "service") {
        FrmService dlg;
        return shoot(dlg, out);
    }
    if (mode == "ad") {
        FrmAd dlg;
        return shoot(dlg, out);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.constData());
    return 2;
}
