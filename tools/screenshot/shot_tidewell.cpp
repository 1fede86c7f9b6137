// Shows the updater's window in the middle of an update served by a local
// HTTPS server, and saves a picture of it (run through shot_tidewell.sh
// under Xvfb).  With a box's name, the picture is of the whole screen with
// the message box that the updater shows for it:
//   long-path        the shared folder under a home folder of 225
//                    characters, and every user may write into it
//   journal-folder   a folder of the user's where the journal goes
//   copy-theirs      another user's folder where the copy of the
//                    description goes (run as root)
//   long-name        SharedDir= with a part longer than a name may be
//   shared-theirs    SharedDir= a folder of another user's (run as root)
//   shared-root      SharedDir=/ (run as another user than root)
//   lock-unreadable  a lock file that the user cannot read (run as another
//                    user than root)
//   zib_shot_tidewell WORK_FOLDER OUT.png [BOX]
#include "platform/codepage.h"
#include "tests/common/local_server.h"
#include "updater/core/signature.h"
#include "updater/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace zib;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORK_FOLDER OUT.png\n", argv[0]);
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (const char* sub : {"app", "shared", "work"})
        QDir().mkpath(work + "/" + sub);
    const std::string program = (work + "/app/Kinemark").toStdString();
    QFile::copy("/bin/true", QString::fromStdString(program));
    const std::string products = (work + "/products.ini").toStdString();
    std::ofstream(products) << "[KINEMARK]\nKinemark=" << program << "\n";

    const test::TestCertificate cert = test::TestCertificate::make(work.toStdString());
    std::map<std::string, std::string> files = {
        {"/update/libzibav.so", std::string(300'000, 'a')},
        {"/update/ornalib.so", std::string(900'000, 'o')},
        {"/update/libzibeffect.so", std::string(200'000, 'e')},
    };
    std::string secret, pub;
    updater::GenerateKeyPair(pub, secret);
    std::string description;
    test::LocalServer server(
        [&](const test::HttpRequest& r) {
            if (r.target == "/update/qmUpdateInfo.ini")
                return test::HttpReply::text(description);
            if (r.target == "/update/qmUpdateInfo.ini.sig")
                return test::HttpReply::text(updater::SignDetached(description, secret));
            const auto it = files.find(r.target);
            if (it == files.end())
                return test::HttpReply::text("not found", 404);
            test::HttpReply reply = test::HttpReply::text(it->second);
            reply.pieceBytes = 8192;
            reply.pauseMs = 25;
            return reply;
        },
        &cert);
    description = "[COMMON]\r\nhomeurl=" + server.url("/") +
                  "\r\n[Kinemark FILE]\r\nUseFile=libzibav.so;ornalib.so;libzibeffect.so\r\n";
    const char* texts[] = {"동영상 읽기와 쓰기를 고쳤습니다./nn긴 파일도 빠르게 엽니다.",
                           "말풍선과 액자 그림을 새로 그립니다./nn글자가 더 또렷해졌습니다./nn새 액자 12종",
                           "장면 전환 효과 3종을 더했습니다."};
    int i = 0;
    for (const char* name : {"libzibav.so", "ornalib.so", "libzibeffect.so"}) {
        description += std::string("[") + name + "]\r\nVERSION=1.0.0.3\r\nDESCRIPTION=" + toAnsi(texts[i++]) +
                       "\r\nSHA256=" + updater::Sha256Hex(files["/update/" + std::string(name)]) + "\r\n";
    }

    FrmMain::Options options;
    options.arguments = {"Kinemark"};
    options.settings.homeUrl = server.url("/");
    options.settings.publicKey = pub;
    options.settings.extraCaFile = cert.certFile;
    options.settings.systemDir = (work + "/shared/").toStdString();
    options.settings.workDir = (work + "/work/").toStdString();
    options.settings.lockDir = (work + "/locks/").toStdString();
    options.settings.productsFile = products;
    options.pace = 1.0;
    const std::string box = argc > 3 ? argv[3] : "";
    const bool showsBox = !box.empty();
    // A folder with a file in it, of another user's when asked.
    auto folderAt = [](const QString& path, bool theirs) {
        QDir().mkpath(path);
        std::ofstream((path + "/kept").toStdString()) << "kept";
        if (theirs && ::chown(path.toLocal8Bit().constData(), 65534, 65534) != 0)
            std::fprintf(stderr, "cannot give %s to another user\n", qPrintable(path));
    };
    if (box == "journal-folder")
        folderAt(work + "/work/Kinemark.install", false);
    if (box == "copy-theirs")
        folderAt(work + "/work/Kinemark.qmUpdateInfo.ini", true);
    if (box == "long-name")
        options.settings.systemDir = (work + "/" + QString(300, QLatin1Char('n')) + "/shared/").toStdString();
    if (box == "shared-theirs") {
        folderAt(work + "/theirs", true);
        options.settings.systemDir = (work + "/theirs/").toStdString();
    }
    if (box == "shared-root")
        options.settings.systemDir = "/";
    if (box == "lock-unreadable") {
        QDir().mkpath(work + "/locks");
        const std::string lock = (work + "/locks/tidewell-Kinemark.lock").toStdString();
        std::ofstream(lock) << "";
        ::chmod(lock.c_str(), 0);
    }
    if (box == "long-path") {
        QString home = work + "/home/editing-room-third-floor/documentary-and-interview-productions/kim.jihoon";
        home += QLatin1Char('/') + QString(std::max<qsizetype>(1, 224 - home.size()), QLatin1Char('x'));
        const QString shared = home + "/.local/share/lbvideo/shared";
        QDir().mkpath(shared);
        ::chmod(shared.toLocal8Bit().constData(), 0777);
        options.settings.systemDir = (shared + "/").toStdString();
        std::fprintf(stderr, "home of %d characters\n", int(home.size()));
    }
    FrmMain window(options);
    if (!showsBox) {
        window.setMessageHandler([](QMessageBox::Icon, const QString& text) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        });
    }
    window.show();

    if (showsBox) {
        // The box shows on its own; the picture is of the whole screen.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            poll.stop();
            QTimer::singleShot(500, [&, box] {
                const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(out, "PNG");
                std::fprintf(stderr, ok ? "saved %s\n" : "cannot save %s\n", qPrintable(out));
                box->close();
                QCoreApplication::exit(ok ? 0 : 1);
            });
        });
        poll.start(20);
        QTimer::singleShot(30000, [] {
            std::fprintf(stderr, "no message box\n");
            QCoreApplication::exit(1);
        });
        return app.exec();
    }

    // Once the second file is on its way, wait a little and take the picture.
    bool taken = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (taken || window.findChild<QLabel*>("lblUpdateInfo")->text() != "2/3")
            return;
        taken = true;
        QTimer::singleShot(900, [&] {
            const bool ok = window.grab().save(out, "PNG");
            std::fprintf(stderr, ok ? "saved %s\n" : "cannot save %s\n", qPrintable(out));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    });
    poll.start(20);
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "the update did not get to its second file\n");
        QCoreApplication::exit(1);
    });
    return app.exec();
}
