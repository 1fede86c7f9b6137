// Content links fetched through the suite's HTTP client from a local server
// on 127.0.0.1: a content file, a missing one, a refused connection, a
// redirect on the shop's host and one off it, a file over the size cap and a
// server that stops sending; then the decoding of what arrived.
#include "editor/content/content_download.h"
#include "editor/content/content_widgets.h"
#include "contentlib/ornalib.h"
#include "platform/http.h"
#include "platform/stream.h"
#include "tests/common/event_wait.h"
#include "tests/editor/content/builtin_borders.h"
#include "tests/editor/content/local_http.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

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
        // Limits that only a hang reaches; a stalled server gets its own.
        settings.timeoutMs = kEventTimeoutMs / 2;
        settings.connectTimeoutMs = kEventTimeoutMs / 2;
    }
    QUrl link(const QByteArray& download) const
    {
        return QUrl(QString::fromLatin1(server.url("/shop/pick?c=")) +
                    QString::fromLatin1(Encrypt(download.toStdString(), settings.key(), settings.constants)));
    }
    Outcome take(const QUrl& address) { return take(address, settings); }
    Outcome take(const QUrl& address, const ContentLinkSettings& with)
    {
        ContentLinkHandler handler(with);
        Outcome o;
        QObject::connect(&handler, &ContentLinkHandler::pictureReady, [&](const Bitmap32& p) {
            ++o.pictures;
            o.picture = p;
        });
        QObject::connect(&handler, &ContentLinkHandler::undecodable, [&] { ++o.undecodable; });
        QObject::connect(&handler, &ContentLinkHandler::failed, [&](const QString& why) { o.failures << why; });
        o.taken = handler.takeLink(address);
        if (o.taken) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return o.pictures + o.undecodable + o.failures.size() > 0; }, kEventTimeoutMs));
        }
        return o;
    }
};

// The suite's fetcher, noting why each fetch ended ("" for a whole one).
class NotingFetcher : public ContentFetcher {
public:
    ContentFetchResult fetch(const ContentFetchRequest& request, const std::atomic<bool>& cancel) override
    {
        ContentFetchResult result = http_->fetch(request, cancel);
        std::lock_guard lock(mutex_);
        ended_ << result.error;
        return result;
    }
    QStringList ended() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    std::shared_ptr<ContentFetcher> http_ = httpContentFetcher();
    mutable std::mutex mutex_;
    QStringList ended_;
};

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

    // A server that stops sending is given up on by the fetch's own time
    // limit (the server holds the connection until the test ends); every
    // other failure comes without waiting for a limit.
    ContentLinkSettings brief = settings;
    brief.timeoutMs = 600;
    const struct {
        const char* what;
        QByteArray download;
        bool byTimeLimit;
    } cases[] = {
        {"404", server.url("/c/missing.zimg"), false},
        {"over the size cap", server.url("/c/big.zimg"), false},
        {"over the size cap, no length given", server.url("/c/endless.zimg"), false},
        {"server stops sending", server.url("/c/slow.zimg"), true},
        {"redirect off the shop's host", server.url("/c/away.zimg"), false},
        {"connection refused", "http://127.0.0.1:" + QByteArray::number(closedPort) + "/c/b1.zimg", false},
        {"another host", "http://localhost:" + QByteArray::number(server.port()) + "/c/b1.zimg", false},
    };
    const QString timedOut = QString::fromLatin1(http::errorName(http::Error::Timeout));
    for (const auto& c : cases) {
        const Outcome o = take(link(c.download), c.byTimeLimit ? brief : settings);
        EXPECT_TRUE(o.taken) << c.what;
        EXPECT_EQ(o.pictures, 0) << c.what;
        EXPECT_EQ(o.undecodable, 0) << c.what;
        ASSERT_EQ(o.failures.size(), 1) << c.what;
        EXPECT_EQ(o.failures[0].startsWith(timedOut), c.byTimeLimit) << c.what << ": " << o.failures[0].toStdString();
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
    auto fetches = std::make_shared<NotingFetcher>();
    {
        ContentLinkHandler h(settings, fetches);
        EXPECT_TRUE(h.takeLink(link(server.url("/c/slow.zimg"))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requested.contains("/c/slow.zimg"); }, kEventTimeoutMs));
    }
    // The fetch ended by the handler's cancel, not by its time limit.
    const QStringList ended = fetches->ended();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0].startsWith(QString::fromLatin1(http::errorName(http::Error::Cancelled))))
        << ended[0].toStdString();
}
