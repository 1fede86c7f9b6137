// The HTTP client against local HTTP and HTTPS servers: certificates, the
// policy of schemes, hosts and redirects, status, size caps, cut-off
// replies, downloads into files, POST bodies, progress, cancel and timeouts,
// and messages that never show credentials, paths or queries.
#include "platform/http.h"
#include "tests/common/local_server.h"
#include "tests/common/unanswered_lookups.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace zib {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LocalServer;
using test::TestCertificate;

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 7) & 0xff);
    return s;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        cert_ = TestCertificate::make(path(""), "server");
        policy_.extraCaFile = cert_.certFile;
        policy_.useProxy = false;
        // Limits that only a hang reaches; the tests of the limits set their own.
        policy_.connectTimeoutMs = 60'000;
        policy_.totalTimeoutMs = 120'000;
    }
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    http::Request req(const std::string& url) const
    {
        http::Request r;
        r.url = url;
        return r;
    }
    static std::string read(const std::string& file)
    {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    QStringList filesIn(const std::string& d) const
    {
        return QDir(QString::fromStdString(d)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
    TestCertificate cert_;
    http::Policy policy_;
};

TEST_F(Http, HttpsWithTheTestCertificate)
{
    LocalServer server([](const HttpRequest& r) {
        HttpReply reply = HttpReply::text("hello " + r.target);
        reply.headers.push_back({"Content-Type", "text/plain"});
        return reply;
    }, &cert_);
    http::Request r = req(server.url("/a/b.ini?x=1"));
    r.headers.push_back("X-Test: 7");
    r.userAgent = "Tester/1";
    const http::Result got = http::get(r, policy_);
    ASSERT_TRUE(got.ok()) << got.message;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "hello /a/b.ini?x=1");
    EXPECT_EQ(got.contentType, "text/plain");
    const HttpRequest seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.header("X-Test"), "7");
    EXPECT_EQ(seen.header("User-Agent"), "Tester/1");
    // The name localhost is in the certificate too.
    EXPECT_TRUE(http::get(req("https://localhost:" + std::to_string(server.port()) + "/"), policy_).ok());
}

TEST_F(Http, CertificatesAreAlwaysChecked)
{
    LocalServer server([](const HttpRequest&) { return HttpReply::text("secret"); }, &cert_);
    const TestCertificate other = TestCertificate::make(path(""), "other");
    const struct {
        const char* what;
        std::string ca;
    } cases[] = {
        {"only the system's authorities", ""},
        {"another certificate", other.certFile},
        {"a CA file that does not exist", path("missing.crt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http::Policy p = policy_;
        p.extraCaFile = c.ca;
        const http::Result got = http::get(req(server.url("/")), p);
        EXPECT_FALSE(got.ok());
        EXPECT_TRUE(got.error == http::Error::Tls || got.error == http::Error::Transfer) << got.message;
        EXPECT_TRUE(got.body.empty());
    }
}

TEST_F(Http, PolicyRefusesSchemesAndHostsBeforeConnecting)
{
    LocalServer plain([](const HttpRequest&) { return HttpReply::text("plain"); });
    LocalServer secure([](const HttpRequest&) { return HttpReply::text("secure"); }, &cert_);
    const std::string port = std::to_string(plain.port());
    const struct {
        const char* what;
        std::string url;
        http::PlainHttp plainHttp;
        std::vector<std::string> hosts;
        std::string origin;
        http::Error error;
    } cases[] = {
        {"plain http refused", plain.url("/"), http::PlainHttp::Refused, {}, "", http::Error::NotAllowed},
        {"plain http to loopback", plain.url("/"), http::PlainHttp::LoopbackOnly, {}, "", http::Error::None},
        {"plain http to localhost", "http://localhost:" + port + "/", http::PlainHttp::LoopbackOnly, {}, "",
         http::Error::None},
        {"plain http elsewhere", "http://lbvideo.invalid/", http::PlainHttp::LoopbackOnly, {}, "",
         http::Error::NotAllowed},
        {"file address", "file:///etc/passwd", http::PlainHttp::Allowed, {}, "", http::Error::NotAllowed},
        {"ftp address", "ftp://127.0.0.1:" + port + "/", http::PlainHttp::Allowed, {}, "", http::Error::NotAllowed},
        {"no address", "", http::PlainHttp::Allowed, {}, "", http::Error::Address},
        {"not an address", "just words", http::PlainHttp::Allowed, {}, "", http::Error::Address},
        {"host allowed", secure.url("/"), http::PlainHttp::Refused, {"other.example", "127.0.0.1"}, "",
         http::Error::None},
        {"host not allowed", secure.url("/"), http::PlainHttp::Refused, {"other.example"}, "",
         http::Error::NotAllowed},
        {"same origin", secure.url("/x"), http::PlainHttp::Refused, {}, secure.url("/update/"), http::Error::None},
        {"another port", secure.url("/x"), http::PlainHttp::Refused, {}, "https://127.0.0.1:1/update/",
         http::Error::NotAllowed},
        {"another scheme", plain.url("/x"), http::PlainHttp::Allowed, {}, "https://127.0.0.1:" + port + "/",
         http::Error::NotAllowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = plain.requestCount() + secure.requestCount();
        http::Policy p = policy_;
        p.plainHttp = c.plainHttp;
        p.allowedHosts = c.hosts;
        p.sameOriginAs = c.origin;
        const http::Result got = http::get(req(c.url), p);
        EXPECT_EQ(got.error, c.error) << got.message;
        if (c.error != http::Error::None) {
            EXPECT_EQ(plain.requestCount() + secure.requestCount(), before);
        }
    }
}

TEST_F(Http, StatusSizeCapAndCutOffReplies)
{
    const std::string big = pattern(5000);
    LocalServer server([&](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(big);
        if (r.target == "/missing")
            reply = HttpReply::text("not here", 404);
        else if (r.target == "/error")
            reply = HttpReply::text("oops", 500);
        else if (r.target == "/unannounced")
            reply.announceLength = false;
        else if (r.target == "/cut")
            reply.cutAfter = 1000;
        return reply;
    }, &cert_);
    const struct {
        const char* path;
        int64_t cap;
        http::Error error;
        long status;
    } cases[] = {
        {"/whole", 5000, http::Error::None, 200},
        {"/missing", 5000, http::Error::Status, 404},
        {"/error", 5000, http::Error::Status, 500},
        {"/whole", 4999, http::Error::TooLarge, 200},
        {"/unannounced", 4999, http::Error::TooLarge, 200},
        {"/unannounced", 5000, http::Error::None, 200},
        {"/cut", 5000, http::Error::Cutoff, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        http::Request r = req(server.url(c.path));
        r.maxBytes = c.cap;
        const http::Result got = http::get(r, policy_);
        EXPECT_EQ(got.error, c.error) << got.message;
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, got.ok() ? big : std::string());
    }
}

TEST_F(Http, RedirectsStayOnHttpsAndTheSameHost)
{
    LocalServer plain([](const HttpRequest&) { return HttpReply::text("plain target"); });
    std::string self, selfByName;
    LocalServer server([&](const HttpRequest& r) {
        if (r.target == "/one")
            return HttpReply::redirect("/two");
        if (r.target == "/two")
            return HttpReply::redirect(self + "/final", 301);
        if (r.target == "/loop")
            return HttpReply::redirect("/loop");
        if (r.target == "/to-http")
            return HttpReply::redirect(plain.url("/x"));
        if (r.target == "/to-localhost")
            return HttpReply::redirect(selfByName + "/final");
        if (r.target == "/to-other-port")
            return HttpReply::redirect("https://127.0.0.1:1/final");
        if (r.target == "/no-location") {
            HttpReply reply = HttpReply::text("", 302);
            return reply;
        }
        return HttpReply::text("final");
    }, &cert_);
    self = "https://127.0.0.1:" + std::to_string(server.port());
    selfByName = "https://localhost:" + std::to_string(server.port());
    const struct {
        const char* path;
        int maxRedirects;
        http::Error error;
    } cases[] = {
        {"/one", 0, http::Error::Redirect},
        {"/one", 1, http::Error::Redirect},
        {"/one", 2, http::Error::None},
        {"/loop", 5, http::Error::Redirect},
        {"/to-http", 5, http::Error::Redirect},
        {"/to-localhost", 5, http::Error::Redirect},
        {"/to-other-port", 5, http::Error::Redirect},
        {"/no-location", 5, http::Error::Redirect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maxRedirects));
        http::Policy p = policy_;
        p.maxRedirects = c.maxRedirects;
        p.plainHttp = http::PlainHttp::LoopbackOnly;
        const http::Result got = http::get(req(server.url(c.path)), p);
        EXPECT_EQ(got.error, c.error) << got.message;
        EXPECT_EQ(got.body, c.error == http::Error::None ? "final" : "");
    }
    EXPECT_EQ(plain.requestCount(), 0u);
    EXPECT_EQ(server.requests().back().target, "/no-location");
}

TEST_F(Http, DownloadReplacesTheTargetOnlyWhenComplete)
{
    const std::string data = pattern(300'000);
    LocalServer server([&](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(data);
        reply.pieceBytes = 32768;
        if (r.target == "/cut")
            reply.cutAfter = 100'000;
        if (r.target == "/missing")
            reply = HttpReply::text("no", 404);
        return reply;
    }, &cert_);
    const std::string sub = path("files");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
    const std::string target = sub + "/a.bin";
    QFile old(QString::fromStdString(target));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // Failures leave the old file and nothing else.
    for (const char* failing : {"/cut", "/missing"}) {
        SCOPED_TRACE(failing);
        EXPECT_FALSE(http::download(req(server.url(failing)), target, policy_).ok());
        EXPECT_EQ(read(target), "old");
        EXPECT_EQ(filesIn(sub), QStringList{"a.bin"});
    }
    http::Request capped = req(server.url("/file"));
    capped.maxBytes = 1000;
    EXPECT_EQ(http::download(capped, target, policy_).error, http::Error::TooLarge);
    EXPECT_EQ(read(target), "old");

    // A whole reply replaces it, with progress up to the size.
    std::vector<std::pair<int64_t, int64_t>> progress;
    http::Request r = req(server.url("/file"));
    r.progress = [&](int64_t done, int64_t total) {
        progress.push_back({done, total});
        return true;
    };
    const http::Result got = http::download(r, target, policy_);
    ASSERT_TRUE(got.ok()) << got.message;
    EXPECT_TRUE(got.body.empty());
    EXPECT_EQ(read(target), data);
    EXPECT_EQ(filesIn(sub), QStringList{"a.bin"});
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, int64_t(data.size()));
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);

    // A folder that cannot be written.
    EXPECT_EQ(http::download(req(server.url("/file")), path("no/such/folder/a.bin"), policy_).error,
              http::Error::File);
}

TEST_F(Http, CancelAndTimeouts)
{
    const std::string data = pattern(200'000);
    std::atomic<bool> holding{false};
    LocalServer server([&](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(data);
        reply.pieceBytes = 1000;
        reply.pauseMs = 20;
        if (r.target == "/hold") {
            reply.hold = true;
            holding = true;
            holding.notify_all();
        }
        return reply;
    }, &cert_);
    const std::string target = path("c.bin");

    // The progress function says stop.
    http::Request r = req(server.url("/slow"));
    r.progress = [](int64_t done, int64_t) { return done < 5000; };
    EXPECT_EQ(http::download(r, target, policy_).error, http::Error::Cancelled);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    EXPECT_EQ(filesIn(path("")).filter(".part").size(), 0);

    // The cancel flag ends a request that gets no answer: it is set once the
    // server holds the request, which it never answers nor lets go of, and
    // whose time limit lies far ahead.
    std::atomic<bool> cancel{false};
    http::Request held = req(server.url("/hold"));
    held.cancel = &cancel;
    std::thread canceller([&] {
        holding.wait(false);
        cancel = true;
    });
    http::Policy patient = policy_;
    patient.totalTimeoutMs = 0;
    EXPECT_EQ(http::get(held, patient).error, http::Error::Cancelled);
    holding = true;  // lets the canceller go should the request not have come
    holding.notify_all();
    canceller.join();
    cancel = true;
    EXPECT_EQ(http::get(held, policy_).error, http::Error::Cancelled);  // set before the start

    // A total time limit and a low-speed limit.
    http::Policy p = policy_;
    p.totalTimeoutMs = 300;
    EXPECT_EQ(http::get(req(server.url("/hold")), p).error, http::Error::Timeout);
    p = policy_;
    p.lowSpeedBytes = 1'000'000;
    p.lowSpeedSeconds = 1;
    EXPECT_EQ(http::get(req(server.url("/slow")), p).error, http::Error::Timeout);
    // Nothing listens: a connection failure.
    LocalServer* gone = new LocalServer([](const HttpRequest&) { return HttpReply::text(""); }, &cert_);
    const std::string closedUrl = gone->url("/");
    delete gone;
    EXPECT_EQ(http::get(req(closedUrl), policy_).error, http::Error::Connect);
}

TEST_F(Http, ATrickleCannotStretchTheDeadline)
{
    // 20,000 bytes: two bytes a second, or twenty pieces of 1,000 with
    // 100 ms pauses (1.9 s at least); announced or not; after a redirect or
    // not.
    const std::string body = pattern(20'000);
    LocalServer server([&](const HttpRequest& r) {
        if (r.target == "/redirect")
            return HttpReply::redirect("/trickle");
        HttpReply reply = HttpReply::text(body);
        reply.pieceBytes = r.target == "/trickle" ? 2 : 1000;
        reply.pauseMs = r.target == "/trickle" ? 1000 : 100;
        reply.announceLength = r.target != "/unannounced";
        return reply;
    }, &cert_);
    const struct {
        const char* what;
        const char* target;
        long totalMs;
        int64_t minBytesPerSecond;
        http::Error expected;
    } cases[] = {
        {"a trickle", "/trickle", 300, 0, http::Error::Timeout},
        {"a trickle, however large it says it is", "/trickle", 300, 1 << 20, http::Error::Timeout},
        {"a trickle behind a redirect", "/redirect", 300, 1 << 20, http::Error::Timeout},
        {"a fixed deadline shorter than a fair transfer", "/fair", 1000, 0, http::Error::Timeout},
        {"a fair transfer within its size's allowance", "/fair", 1000, 100, http::Error::None},
        {"the same without an announced length", "/unannounced", 1000, 100, http::Error::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http::Policy p = policy_;
        p.maxRedirects = 1;
        p.totalTimeoutMs = c.totalMs;
        p.minBytesPerSecond = c.minBytesPerSecond;
        const http::Result got = http::get(req(server.url(c.target)), p);
        EXPECT_EQ(got.error, c.expected) << got.message;
        if (c.expected == http::Error::None) {
            EXPECT_EQ(got.body, body);
        }
    }
}

TEST_F(Http, ANameLookupThatNeverReturnsHoldsNeitherCancelNorTheTimeLimits)
{
    // The service's name server never answers: the request ends by its
    // cancel flag or its time limits all the same, while the lookup still
    // hangs (libcurl's resolver thread cannot be stopped; it is let go).
    const struct {
        const char* what;
        bool cancel;
        long totalMs;
        long connectMs;
        http::Error expected;
    } cases[] = {
        {"cancelled", true, 0, 3'600'000, http::Error::Cancelled},
        {"the request's time limit", false, 300, 3'600'000, http::Error::Timeout},
        {"the connection's time limit", false, 0, 300, http::Error::Timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::UnansweredLookups lookups;
        std::atomic<bool> cancel{false};
        http::Request r = req(std::string("https://") + test::UnansweredLookups::kHost + "/update/qmUpdateInfo.ini");
        r.cancel = &cancel;
        http::Policy p = policy_;
        p.totalTimeoutMs = c.totalMs;
        p.connectTimeoutMs = c.connectMs;
        std::thread closer([&] {
            if (c.cancel) {
                EXPECT_TRUE(lookups.waitUntilHeld());
                cancel = true;
            }
        });
        const http::Result got = http::get(r, p);
        closer.join();
        EXPECT_EQ(got.error, c.expected) << got.message;
        EXPECT_EQ(lookups.returned(), 0);  // it ended while the lookup hung
        // A download leaves nothing behind either.
        if (c.cancel)
            continue;
        EXPECT_EQ(http::download(r, path("looked-up.bin"), p).error, c.expected);
        EXPECT_EQ(lookups.returned(), 0);
        EXPECT_EQ(filesIn(path("")).filter("looked-up").size(), 0);
    }
}

TEST(HttpAddress, PathSegments)
{
    const struct {
        const char* text;
        const char* segment;
    } cases[] = {
        {"Kinemark.zip", "Kinemark.zip"},
        {"libstdc++.so.6", "libstdc++.so.6"},
        {"My Effects.dat", "My%20Effects.dat"},
        {"a/b?c#d%e", "a%2Fb%3Fc%23d%25e"},
        {"이름", "%EC%9D%B4%EB%A6%84"},
        {"~a_b-c!$&'()*,;=:@", "~a_b-c!$&'()*,;=:@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http::pathSegment(c.text), c.segment) << c.text;
    EXPECT_EQ(http::pathSegment(std::string("a\0\n", 3)), "a%00%0A");
}

TEST_F(Http, PostStreamsTheBody)
{
    const std::string data = pattern(400'000);
    LocalServer server([](const HttpRequest& r) {
        if (r.target == "/redirect")
            return HttpReply::redirect("/post");
        return HttpReply::text("got " + std::to_string(r.body.size()));
    }, &cert_);
    size_t at = 0;
    http::Body body;
    body.contentType = "multipart/form-data; boundary=XY";
    body.size = int64_t(data.size());
    body.read = [&](char* buf, size_t n) {
        const size_t k = std::min(n, data.size() - at);
        std::memcpy(buf, data.data() + at, k);
        at += k;
        return int64_t(k);
    };
    body.rewind = [&] {
        at = 0;
        return true;
    };
    int64_t lastSent = 0, total = 0;
    http::Request r = req(server.url("/post"));
    r.progress = [&](int64_t done, int64_t all) {
        lastSent = done;
        total = all;
        return true;
    };
    const http::Result got = http::post(r, body, policy_);
    ASSERT_TRUE(got.ok()) << got.message;
    EXPECT_EQ(got.body, "got 400000");
    const HttpRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, data);
    EXPECT_EQ(seen.header("Content-Type"), body.contentType);
    EXPECT_EQ(seen.header("Expect"), "");
    EXPECT_EQ(lastSent, int64_t(data.size()));
    EXPECT_EQ(total, int64_t(data.size()));

    // A POST never follows a redirect.
    http::Policy p = policy_;
    p.maxRedirects = 3;
    EXPECT_EQ(http::post(req(server.url("/redirect")), body, p).error, http::Error::Redirect);

    // A source that fails, or ends early, fails the request instead of
    // sending a short body.
    const size_t before = server.requestCount();
    http::Body failing = body;
    failing.read = [](char*, size_t) { return int64_t(-1); };
    EXPECT_EQ(http::post(req(server.url("/post")), failing, policy_).error, http::Error::Body);
    http::Body shorter = body;
    shorter.size = int64_t(data.size()) + 10;
    EXPECT_EQ(http::post(req(server.url("/post")), shorter, policy_).error, http::Error::Body);
    for (const HttpRequest& seenLater : server.requests())
        EXPECT_TRUE(seenLater.body.size() == data.size() || seenLater.target == "/redirect");
    EXPECT_GE(server.requestCount(), before);
}

TEST_F(Http, MessagesNameTheHostOnly)
{
    LocalServer server([](const HttpRequest&) { return HttpReply::text("no", 404); }, &cert_);
    const std::string port = std::to_string(server.port());
    const std::string secretUrl = "https://member:pa55word@127.0.0.1:" + port + "/private/path.asp?token=t0ken";
    const http::Result notFound = http::get(req(secretUrl), policy_);
    ASSERT_EQ(notFound.error, http::Error::Status);
    http::Policy strict = policy_;
    strict.allowedHosts = {"other.example"};
    const http::Result refused = http::get(req(secretUrl), strict);
    const http::Result unreachable =
        http::get(req("https://member:pa55word@127.0.0.1:1/private/path.asp?token=t0ken"), policy_);
    for (const http::Result* r : {&notFound, &refused, &unreachable}) {
        SCOPED_TRACE(r->message);
        EXPECT_FALSE(r->ok());
        EXPECT_NE(r->message.find("127.0.0.1"), std::string::npos);
        for (const char* hidden : {"pa55word", "member", "t0ken", "private", "path.asp"})
            EXPECT_EQ(r->message.find(hidden), std::string::npos) << hidden;
    }
    EXPECT_EQ(http::hostOf(secretUrl), "127.0.0.1");
    EXPECT_TRUE(http::isLoopbackHost("127.1.2.3"));
    EXPECT_TRUE(http::isLoopbackHost("[::1]"));
    EXPECT_TRUE(http::isLoopbackHost("LocalHost"));
    EXPECT_FALSE(http::isLoopbackHost("127.0.0.1.example"));
    EXPECT_FALSE(http::isLoopbackHost("128.0.0.1"));
    EXPECT_FALSE(http::isLoopbackHost("127.0.0"));
}

}  // namespace
}  // namespace zib
