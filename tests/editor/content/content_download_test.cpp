// Content links fetched through the suite's HTTP client from a local server
// on 127.0.0.1: a content file, a missing one, a refused connection, a
// redirect on the shop's host and one off it, a file over the size cap and a
// server that stops sending; then the decoding of what arrived.
#include "editor/content/content_download.h"
#include "editor/content/content_widgets.h"
#include "contentlib/ornalib.h"
#include "platform/stream.h"
#include "tests/editor/content/local_http.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

namespace {

struct Outcome {
    bool taken = false;
    int pictures = 0;
    int undecodable = 0;
    QStringList failures;
    Bitmap32 picture;
};

struct Download : ::testing::Test {
    LocalHttpServer server;
    ContentLinkSettings settings;

    void SetUp() override
    {
        settings.shopAddress = QString::fromLatin1(server.base() + "/shop/");
        settings.linkMarker = QString::fromLatin1(Encrypt("http:/", settings.key(), settings.constants));
        settings.maxBytes = 200000;
        settings.timeoutMs = 600;
        settings.connectTimeoutMs = 1500;
    }
    QUrl link(const QByteArray& download) const
    {
        return QUrl(QString::fromLatin1(server.url("/shop/pick?c=")) +
                    QString::fromLatin1(Encrypt(download.toStdString(), settings.key(), settings.constants)));
    }
    Outcome take(const QUrl& address)
    {
        ContentLinkHandler handler(settings);
        Outcome o;
        QObject::connect(&handler, &ContentLinkHandler::pictureReady, [&](const Bitmap32& p) {
            ++o.pictures;
            o.picture = p;
        });
        QObject::connect(&handler, &ContentLinkHandler::undecodable, [&] { ++o.undecodable; });
        QObject::connect(&handler, &ContentLinkHandler::failed, [&](const QString& why) { o.failures << why; });
        o.taken = handler.takeLink(address);
        if (o.taken) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return o.pictures + o.undecodable + o.failures.size() > 0; }, 10000));
        }
        return o;
    }
};

Bitmap32 decodeBuiltin(int n)
{
    const QByteArray body = builtinBorderContent(n);
    MemoryStream s(body.constData(), size_t(body.size()));
    Bitmap32 b;
    IconMemContent(&s, &b);
    return b;
}

}  // namespace

TEST_F(Download, ContentFileArrivesAsAPicture)
{
    server.routes["/c/b3.zimg"] = {200, builtinBorderContent(3)};
    const Outcome o = take(link(server.url("/c/b3.zimg")));
    ASSERT_TRUE(o.taken);
    EXPECT_EQ(o.failures, QStringList());
    ASSERT_EQ(o.pictures, 1);
    EXPECT_EQ(o.picture, decodeBuiltin(3));
    EXPECT_EQ(o.picture.drawMode(), DrawMode::Blend);
    // The link itself never reached the server: only the download did.
    EXPECT_EQ(server.requested, QList<QByteArray>{"/c/b3.zimg"});
}

TEST_F(Download, RedirectOnTheShopsHostIsFollowed)
{
    server.routes["/c/old.zimg"] = {302, {}, "text/plain", server.url("/c/new.zimg")};
    server.routes["/c/new.zimg"] = {200, builtinBorderContent(4)};
    const Outcome o = take(link(server.url("/c/old.zimg")));
    ASSERT_EQ(o.pictures, 1) << o.failures.join("; ").toStdString();
    EXPECT_EQ(o.picture, decodeBuiltin(4));
}

TEST_F(Download, FailuresAddNothing)
{
    server.routes["/c/big.zimg"] = {200, QByteArray(settings.maxBytes + 1, 'x')};
    LocalHttpServer::Reply endless{200, QByteArray(settings.maxBytes * 3, 'x')};
    endless.noLength = true;
    server.routes["/c/endless.zimg"] = endless;
    LocalHttpServer::Reply slow{200, builtinBorderContent(1)};
    slow.hang = true;
    server.routes["/c/slow.zimg"] = slow;
    // Another host name for the same server: off the shop's host.
    server.routes["/c/away.zimg"] = {302, {}, "text/plain",
                                     "http://localhost:" + QByteArray::number(server.port()) + "/c/b1.zimg"};
    server.routes["/c/b1.zimg"] = {200, builtinBorderContent(1)};
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();

    const struct {
        const char* what;
        QByteArray download;
    } cases[] = {
        {"404", server.url("/c/missing.zimg")},
        {"over the size cap", server.url("/c/big.zimg")},
        {"over the size cap, no length given", server.url("/c/endless.zimg")},
        {"server stops sending", server.url("/c/slow.zimg")},
        {"redirect off the shop's host", server.url("/c/away.zimg")},
        {"connection refused", "http://127.0.0.1:" + QByteArray::number(closedPort) + "/c/b1.zimg"},
        {"another host", "http://localhost:" + QByteArray::number(server.port()) + "/c/b1.zimg"},
    };
    for (const auto& c : cases) {
        QElapsedTimer t;
        t.start();
        const Outcome o = take(link(c.download));
        EXPECT_TRUE(o.taken) << c.what;
        EXPECT_EQ(o.pictures, 0) << c.what;
        EXPECT_EQ(o.undecodable, 0) << c.what;
        EXPECT_EQ(o.failures.size(), 1) << c.what;
        EXPECT_LT(t.elapsed(), 5000) << c.what;
    }
    EXPECT_FALSE(server.requested.contains("/c/b1.zimg"));
}

// A file that arrives whole but holds no picture is told apart from a failed
// fetch.
TEST_F(Download, UndecodableContent)
{
    server.routes["/c/junk.zimg"] = {200, QByteArray("this is no content file")};
    server.routes["/c/empty.zimg"] = {200, QByteArray()};
    QByteArray cut = builtinBorderContent(2);
    cut.truncate(cut.size() / 3);
    server.routes["/c/cut.zimg"] = {200, cut};
    for (const char* path : {"/c/junk.zimg", "/c/empty.zimg"}) {
        const Outcome o = take(link(server.url(path)));
        EXPECT_EQ(o.undecodable, 1) << path;
        EXPECT_EQ(o.pictures, 0) << path;
    }
    // A body cut short may still yield the part that decoded; either way
    // nothing crashes and exactly one answer comes.
    const Outcome o = take(link(server.url("/c/cut.zimg")));
    EXPECT_EQ(o.pictures + o.undecodable, 1);
}

// Addresses without the marker are left to the browser; closing the handler
// during a fetch ends it.
TEST_F(Download, PlainLinksAndClosing)
{
    ContentLinkHandler handler(settings);
    EXPECT_FALSE(handler.takeLink(QUrl(QString::fromLatin1(server.url("/shop/td_contents.jsp?page=2")))));
    EXPECT_EQ(handler.pending(), 0);

    LocalHttpServer::Reply slow{200, builtinBorderContent(1)};
    slow.hang = true;
    server.routes["/c/slow.zimg"] = slow;
    ContentLinkSettings patient = settings;
    patient.timeoutMs = 60000;
    QElapsedTimer t;
    t.start();
    {
        ContentLinkHandler h(patient);
        EXPECT_TRUE(h.takeLink(link(server.url("/c/slow.zimg"))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requested.contains("/c/slow.zimg"); }, 5000));
    }
    EXPECT_LT(t.elapsed(), 5000);
}
