// Shows a border picture dialog and saves a picture of it.
//
//   zib_shot_dlg_contents OUT.png            the dialog with the built-in
//                                            borders, the third one chosen
//   zib_shot_dlg_contents OUT.png web        the shop dialog on a local page
//                                            of borders, one of them picked
#include "contentlib/ornalib.h"
#include "editor/content/content_widgets.h"
#include "editor/content/dlg_contents.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/content/web/web_shop_browser.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <QApplication>
#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zib;

namespace {

// Serves the shop page and the border files from 127.0.0.1.
class ShopServer {
public:
    ShopServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray req = s->readAll();
                    const QByteArray path = req.split(' ').value(1);
                    const QByteArray route = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
                    const auto it = files.constFind(route);
                    const QByteArray body = it == files.constEnd() ? QByteArray() : it->second;
                    const QByteArray type = it == files.constEnd() ? QByteArray("text/plain") : it->first;
                    s->write("HTTP/1.1 " + QByteArray(it == files.constEnd() ? "404" : "200") +
                             " X\r\nConnection: close\r\nContent-Type: " + type +
                             "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    QMap<QByteArray, std::pair<QByteArray, QByteArray>> files;

private:
    QTcpServer server_;
};

QByteArray pngOf(const Bitmap32& b)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    b.toImage().save(&buf, "PNG");
    return png;
}

Bitmap32 builtinPreview(int n)
{
    const QByteArray bmp = builtinBorderPreview(n);
    return decodeBmp(reinterpret_cast<const uint8_t*>(bmp.constData()), size_t(bmp.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    const bool web = argc > 2 && QByteArray(argv[2]) == "web";
    if (web) {
        useWebShopBrowser();
        if (geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [web]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    auto save = [&](QWidget& w) {
        QApplication::processEvents();
        if (!w.grab().save(out)) {
            std::fprintf(stderr, "cannot save %s\n", argv[1]);
            return false;
        }
        std::printf("saved %s\n", argv[1]);
        return true;
    };

    if (!web) {
        DlgContents dlg;
        dlg.ContentsClick(2);
        dlg.show();
        QTimer::singleShot(300, &dlg, [&] {
            save(dlg);
            dlg.done(DlgContents::ResultCancel);
        });
        dlg.exec();
        return 0;
    }

    ShopServer server;
    ContentLinkSettings settings;
    settings.shopAddress = QString::fromLatin1(server.base() + "/");
    settings.linkMarker = QString::fromLatin1(Encrypt("http:/", settings.key(), settings.constants));
    QByteArray page =
        "<html><head><meta charset='utf-8'><style>"
        "body{font-family:sans-serif;margin:0;background:#fafafa}"
        "h1{font-size:15px;margin:0;padding:10px 14px;background:#f08a24;color:#fff}"
        ".g{display:grid;grid-template-columns:repeat(3,1fr);gap:10px;padding:12px}"
        ".g a{display:block;background:#fff;border:1px solid #ddd;border-radius:4px;padding:6px;"
        "text-align:center;color:#333;text-decoration:none;font-size:12px}"
        ".g img{width:132px;height:99px;display:block;margin:0 auto 4px;background:#888}"
        "</style></head><body><h1>Borders</h1><div class='g'>";
    for (int n = 1; n <= 8; ++n) {
        const QByteArray num = QByteArray::number(n);
        server.files["/thumb" + num + ".png"] = {"image/png", pngOf(builtinPreview(n))};
        server.files["/c/border" + num + ".zimg"] = {"application/octet-stream", builtinBorderContent(n)};
        const QByteArray link = server.base() + "/pick?c=" +
                                QByteArray::fromStdString(Encrypt((server.base() + "/c/border" + num + ".zimg").toStdString(),
                                                                  settings.key(), settings.constants));
        page += "<a href='" + link + "'><img src='/thumb" + num + ".png'>Border " + num + "</a>";
    }
    page += "</div></body></html>";
    server.files["/td_contents.jsp"] = {"text/html; charset=utf-8", page};

    DlgWebContents dlg(nullptr, settings, httpContentFetcher());
    const QUrl pick(QString::fromLatin1(server.base() + "/pick?c=" +
                                        QByteArray::fromStdString(Encrypt((server.base() + "/c/border6.zimg").toStdString(),
                                                                          settings.key(), settings.constants))));
    auto* poll = new QTimer(&dlg);
    bool picked = false;
    QObject::connect(poll, &QTimer::timeout, &dlg, [&] {
        if (dlg.connectingNoticeShown())
            return;
        if (!picked) {
            picked = true;
            // As a click on the sixth border of the page.
            dlg.browser()->filterNavigation(pick);
            return;
        }
        if (dlg.picture().empty())
            return;
        poll->stop();
        // Time for the page to paint its pictures.
        QTimer::singleShot(800, &dlg, [&] {
            save(dlg);
            dlg.done(DlgContents::ResultCancel);
        });
    });
    poll->start(50);
    // Gives up when the page never comes.
    QTimer::singleShot(60000, &dlg, [&] { dlg.done(DlgContents::ResultCancel); });
    dlg.show();
    dlg.exec();
    return dlg.picture().empty() ? 1 : 0;
}
