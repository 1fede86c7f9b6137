// Shows a content dialog and saves a picture of it.
//
//   zib_shot_dlg_contents OUT.png            the border dialog with the
//                                            built-in borders, one chosen
//   zib_shot_dlg_contents OUT.png web        the shop's border dialog on a
//                                            local page, one border picked
//   zib_shot_dlg_contents OUT.png silent     the shop's border dialog when the
//                                            shop takes the connection and
//                                            never answers (our page, after
//                                            the deadline)
//   zib_shot_dlg_contents OUT.png deco CLIP CONTENT_DIR
//                                            the decoration dialog on a clip,
//                                            with icons picked from a local
//                                            page of the icons in CONTENT_DIR
//   zib_shot_dlg_contents OUT.png deco-waiting CLIP
//                                            the decoration dialog on a clip
//                                            while the shop takes the
//                                            connection and does not answer
#include "contentlib/ornalib.h"
#include "editor/content/content_widgets.h"
#include "editor/content/dlg_contents.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/content/web/web_shop_browser.h"
#include "editor/objects/dlg_deco_contents.h"
#include "engine/cut_info.h"
#include "platform/widgets/image_view.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

QByteArray shopPage(const char* title, const QByteArray& items, int columns, int thumbW, int thumbH)
{
    return "<html><head><meta charset='utf-8'><style>"
           "body{font-family:sans-serif;margin:0;background:#fafafa}"
           "h1{font-size:15px;margin:0;padding:10px 14px;background:#f08a24;color:#fff}"
           ".g{display:grid;grid-template-columns:repeat(" + QByteArray::number(columns) + ",1fr);gap:8px;padding:10px}"
           ".g a{display:block;background:#fff;border:1px solid #ddd;border-radius:4px;padding:5px;"
           "text-align:center;color:#333;text-decoration:none;font-size:12px}"
           ".g img{width:" + QByteArray::number(thumbW) + "px;height:" + QByteArray::number(thumbH) +
           "px;display:block;margin:0 auto 4px}"
           "</style></head><body><h1>" + title + "</h1><div class='g'>" + items + "</div></body></html>";
}

// Adds a content file and its thumbnail to the server and returns the link
// to it as the shop writes it.
QByteArray offer(ShopServer& server, const ContentLinkSettings& settings, const QByteArray& name,
                 const QByteArray& content, const Bitmap32& thumb, const QByteArray& label)
{
    server.files["/thumb/" + name + ".png"] = {"image/png", pngOf(thumb)};
    server.files["/c/" + name + ".zimg"] = {"application/octet-stream", content};
    const QByteArray link = server.base() + "/pick?c=" +
                            QByteArray::fromStdString(Encrypt((server.base() + "/c/" + name + ".zimg").toStdString(),
                                                              settings.key(), settings.constants));
    return "<a href='" + link + "'><img src='/thumb/" + name + ".png'>" + label + "</a>";
}

QUrl linkOf(ShopServer& server, const ContentLinkSettings& settings, const QByteArray& name)
{
    return QUrl(QString::fromLatin1(
        server.base() + "/pick?c=" +
        QByteArray::fromStdString(Encrypt((server.base() + "/c/" + name + ".zimg").toStdString(), settings.key(),
                                          settings.constants))));
}

ContentLinkSettings localShop(const ShopServer& server)
{
    ContentLinkSettings settings;
    settings.shopAddress = QString::fromLatin1(server.base() + "/");
    settings.linkMarker = QString::fromLatin1(Encrypt("http:/", settings.key(), settings.constants));
    return settings;
}

bool saveShot(QWidget& w, const char* out)
{
    QApplication::processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot save %s\n", out);
        return false;
    }
    std::printf("saved %s\n", out);
    return true;
}

int shotBuiltin(const char* out)
{
    DlgContents dlg;
    dlg.ContentsClick(2);
    dlg.show();
    bool ok = false;
    QTimer::singleShot(300, &dlg, [&] {
        ok = saveShot(dlg, out);
        dlg.done(DlgContents::ResultCancel);
    });
    dlg.exec();
    return ok ? 0 : 1;
}

// Shows the shop's dialog and asks `ready` every 50 ms until it says the
// dialog is as it should be seen; then, with time for the page to paint its
// pictures, saves its picture and closes it.  A dialog never ready is closed
// after a minute.
int shootWhenReady(DlgWebContents& dlg, const char* out, const std::function<bool()>& ready)
{
    bool ok = false;
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [&] {
        if (!ready())
            return;
        poll->stop();
        QTimer::singleShot(800, &dlg, [&] {
            ok = saveShot(dlg, out);
            dlg.done(DlgContents::ResultCancel);
        });
    });
    poll->start(50);
    QTimer::singleShot(60000, &dlg, [&] { dlg.done(DlgContents::ResultCancel); });
    dlg.show();
    dlg.exec();
    return ok ? 0 : 1;
}

int shotWeb(const char* out)
{
    ShopServer server;
    const ContentLinkSettings settings = localShop(server);
    QByteArray items;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray num = QByteArray::number(n);
        items += offer(server, settings, "border" + num, builtinBorderContent(n), builtinPreview(n), "Border " + num);
    }
    server.files["/td_contents.jsp"] = {"text/html; charset=utf-8", shopPage("Borders", items, 3, 132, 99)};

    DlgWebContents dlg(nullptr, settings, httpContentFetcher());
    bool picked = false;
    return shootWhenReady(dlg, out, [&] {
        if (dlg.connectingNoticeShown())
            return false;
        if (!picked) {
            picked = true;
            // As a click on the sixth border of the page.
            dlg.browser()->filterNavigation(linkOf(server, settings, "border6"));
            return false;
        }
        return !dlg.picture().empty();
    });
}

int shotSilent(const char* out)
{
    // Takes connections and never reads or answers them.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    ContentLinkSettings settings;
    settings.shopAddress = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
    settings.pageTimeoutMs = 2000;

    DlgWebContents dlg(nullptr, settings, httpContentFetcher());
    // Our page, once the notice of the connection is gone.
    return shootWhenReady(dlg, out, [&] { return !dlg.connectingNoticeShown(); });
}

int shotDeco(const char* out, const char* clip, const QString& contentDir)
{
    ShopServer server;
    const ContentLinkSettings settings = localShop(server);
    QByteArray items;
    for (int n = 1; n <= 8; ++n) {
        QFile f(QStringLiteral("%1/ICON_0%2.zimg").arg(contentDir).arg(n));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no icon %s\n", qPrintable(f.fileName()));
            return 1;
        }
        const QByteArray body = f.readAll();
        MemoryStream s(body.constData(), size_t(body.size()));
        Bitmap32 thumb;
        IconMemContent(&s, &thumb);
        items += offer(server, settings, "icon" + QByteArray::number(n), body, thumb, QByteArray());
    }
    server.files["/td_contents.jsp"] = {"text/html; charset=utf-8", shopPage("Icons", items, 2, 64, 64)};

    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Video;
    cut->sourceFile = clip;
    cut->start = 0;
    cut->end = 4 * 10'000'000LL;
    cut->checked = true;

    DlgDecoContents dlg(nullptr, nullptr, settings, httpContentFetcher(), 3);
    dlg.SetVideoSize(640, 480);
    dlg.SetCuts({cut.get()});
    int picked = 0;
    bool ok = false;
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [&] {
        const size_t icons = cut->objects.pictures().size();
        if (dlg.linkHandler()->pending() > 0 || icons < size_t(picked))
            return;
        if (picked < 3) {
            // Clicks on three icons of the page.
            dlg.browser()->filterNavigation(linkOf(server, settings, "icon" + QByteArray::number(2 * picked + 1)));
            ++picked;
            return;
        }
        poll->stop();
        // The last icon moved aside and made larger, as a user would.
        if (IconLayer* layer = dlg.selLayer()) {
            layer->setLocation(QRectF(430, 60, 150, 150));
            if (layer->object)
                layer->object->rect = {430, 60, 580, 210};
        }
        dlg.imgView()->zoomFit();
        QTimer::singleShot(1500, &dlg, [&] {
            ok = saveShot(dlg, out);
            dlg.done(1);
        });
    });
    poll->start(100);
    QTimer::singleShot(60000, &dlg, [&] { dlg.done(1); });
    dlg.show();
    dlg.exec();
    return ok ? 0 : 1;
}

int shotDecoWaiting(const char* out, const char* clip)
{
    // Takes connections and never reads or answers them.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    ContentLinkSettings settings;
    settings.shopAddress = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
    settings.pageTimeoutMs = 15000;

    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Video;
    cut->sourceFile = clip;
    cut->end = 4 * 10'000'000LL;
    cut->checked = true;

    DlgDecoContents dlg(nullptr, nullptr, settings, httpContentFetcher(), 3);
    dlg.SetVideoSize(640, 480);
    dlg.SetCuts({cut.get()});
    bool ok = false;
    // The clip's first frame is there; the shop is still silent.
    QTimer::singleShot(2500, &dlg, [&] {
        ok = dlg.connectingNoticeShown() && saveShot(dlg, out);
        dlg.done(1);
    });
    dlg.show();
    dlg.exec();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (mode == "web" || mode == "silent" || mode == "deco" || mode == "deco-waiting") {
        useWebShopBrowser();
        if (geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    QApplication app(argc, argv);
    if (argc < 2 || (mode == "deco" && argc < 5) || (mode == "deco-waiting" && argc < 4)) {
        std::fprintf(stderr, "usage: %s OUT.png [web | silent | deco CLIP CONTENT_DIR | deco-waiting CLIP]\n", argv[0]);
        return 2;
    }
    if (mode == "web")
        return shotWeb(argv[1]);
    if (mode == "silent")
        return shotSilent(argv[1]);
    if (mode == "deco")
        return shotDeco(argv[1], argv[3], QString::fromLocal8Bit(argv[4]));
    if (mode == "deco-waiting")
        return shotDecoWaiting(argv[1], argv[3]);
    return shotBuiltin(argv[1]);
}
