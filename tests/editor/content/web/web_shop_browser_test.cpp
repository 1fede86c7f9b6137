// The shop browser on Qt WebEngine, driven for real: a local shop page whose
// marked links are clicked in the page, in a frame and towards a new window.
// Each navigation is cancelled and the border, fetched from the same local
// server through the suite's HTTP client, arrives in the dialog.
#include "contentlib/ornalib.h"
#include "editor/content/content_widgets.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/content/web/web_shop_browser.h"
#include "editor/objects/dlg_deco_contents.h"
#include "platform/stream.h"
#include "tests/common/event_wait.h"
#include "tests/editor/content/builtin_borders.h"
#include "tests/editor/content/local_http.h"
#include "tests/editor/objects/obj_dialog_support.h"

#include <QCoreApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <QTcpServer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace zib;
using namespace zib::test;

namespace {

// Before the application exists, as the editor's start does: WebEngine
// shares its GL contexts, and as root (test machines, scripts/run) its
// sandbox is off.  Were it left on, the first page would end this program.
const bool kWebEnginePrepared = [] {
    useWebShopBrowser();
    return true;
}();

QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kEventTimeoutMs))
        ADD_FAILURE() << "no answer from the page";
    return result;
}

// A press and release at the middle of an element of the page (the script
// gives its box in view pixels).
void clickAt(QWebEngineView* view, const QString& boxScript)
{
    const QVariantList box = runScript(view->page(), boxScript).toList();
    ASSERT_EQ(box.size(), 2) << boxScript.toStdString();
    const QPoint at(box[0].toInt(), box[1].toInt());
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

}  // namespace

// Chromium inside WebEngine frees some objects through a base of another
// size and keeps others until the process ends; that is its business, not
// this test's.  (Sanitized builds only; every other check stays on.)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore\nleak:libfontconfig\n"; }

TEST(WebShopBrowser, MarkedLinksInPageFrameAndNewWindow)
{
    ASSERT_TRUE(kWebEnginePrepared);
    LocalHttpServer server;
    ContentLinkSettings settings;
    settings.shopAddress = QString::fromLatin1(server.base() + "/shop/");
    settings.linkMarker = QString::fromLatin1(Encrypt("http:/", settings.key(), settings.constants));
    auto link = [&](int n) {
        return server.url("/shop/pick?c=") +
               QByteArray::fromStdString(Encrypt(server.url("/c/border" + QByteArray::number(n) + ".zimg").toStdString(),
                                                 settings.key(), settings.constants));
    };
    const QByteArray page =
        "<html><body style='margin:0'>"
        "<a id='inpage' href='" + link(5) + "' style='display:block;width:120px;height:40px'>border 5</a>"
        "<a id='blank' target='_blank' href='" + link(7) + "' style='display:block;width:120px;height:40px'>border 7</a>"
        "<iframe id='f' style='width:200px;height:80px;border:0' srcdoc=\"<body style='margin:0'>"
        "<a id='inframe' href='" + link(2) + "' style='display:block;width:120px;height:40px'>border 2</a></body>\">"
        "</iframe></body></html>";
    server.routes["/shop/td_contents.jsp"] = {200, page, "text/html"};

    for (int n : {2, 5, 7})
        server.routes["/c/border" + QByteArray::number(n) + ".zimg"] = {200, builtinBorderContent(n)};

    const ShopBrowserFactory previous = setShopBrowserFactory(
        [](QWidget* parent) -> std::unique_ptr<ShopBrowser> { return std::make_unique<WebShopBrowser>(parent); });
    {
        DlgWebContents dlg(nullptr, settings, httpContentFetcher());
        dlg.show();
        auto* view = qobject_cast<QWebEngineView*>(dlg.browser()->widget());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.connectingNoticeShown(); }, kEventTimeoutMs));
        const QUrl shopPage = view->url();
        EXPECT_EQ(shopPage.path(), "/shop/td_contents.jsp");
        EXPECT_EQ(shopPage.query(), "mode=drama&grd=");

        const struct {
            const char* box;
            int border;
        } clicks[] = {
            {"(function(){var r=document.getElementById('inpage').getBoundingClientRect();"
             "return [r.left+r.width/2, r.top+r.height/2];})()", 5},
            {"(function(){var f=document.getElementById('f').getBoundingClientRect();"
             "var r=document.getElementById('f').contentDocument.getElementById('inframe').getBoundingClientRect();"
             "return [f.left+r.left+r.width/2, f.top+r.top+r.height/2];})()", 2},
            {"(function(){var r=document.getElementById('blank').getBoundingClientRect();"
             "return [r.left+r.width/2, r.top+r.height/2];})()", 7},
        };
        for (const auto& c : clicks) {
            const Bitmap32 want = decodeBuiltin(c.border);
            clickAt(view, QString::fromLatin1(c.box));
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.picture() == want; }, kEventTimeoutMs)) << "border " << c.border;
            // The navigation was cancelled: the page and its frame still show.
            EXPECT_EQ(view->url(), shopPage);
            EXPECT_TRUE(runScript(view->page(),
                                  "!!document.getElementById('f').contentDocument.getElementById('inframe')")
                            .toBool());
        }
        // Each border was fetched once; no marked address reached the server.
        for (int n : {2, 5, 7})
            EXPECT_EQ(server.requested.count("/c/border" + QByteArray::number(n) + ".zimg"), 1) << n;
        for (const QByteArray& path : server.requested)
            EXPECT_FALSE(path.startsWith("/shop/pick")) << path.constData();
    }
    setShopBrowserFactory(previous);
}

TEST(WebShopBrowser, SandboxIsOffForRootOnly)
{
    ASSERT_TRUE(kWebEnginePrepared);
    const struct {
        unsigned euid;
        bool off;
    } users[] = {{0, true}, {1, false}, {1000, false}, {65534, false}};
    for (const auto& u : users)
        EXPECT_EQ(webEngineSandboxOff(u.euid), u.off) << u.euid;
    // The start-up preparation set the switch for this process when it runs
    // as root (the page tests below then open pages as root too).
    if (geteuid() == 0) {
        EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    }
}

// The border and the decoration dialog with the shop where nothing listens,
// where the shop page is missing, or where the shop takes the connection and
// never answers (with a short deadline for the page): each shows our Korean
// page, never Chromium's error page, and stays usable.
TEST(WebShopBrowser, UnreachableShopShowsOurKoreanPage)
{
    ASSERT_TRUE(kWebEnginePrepared);
    // A port on 127.0.0.1 that was free a moment ago and is closed now.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    LocalHttpServer server;  // answers 404 with an empty body for any path
    LocalHttpServer silent;
    silent.routes["*"].silent = true;

    const ShopBrowserFactory previous = setShopBrowserFactory(
        [](QWidget* parent) -> std::unique_ptr<ShopBrowser> { return std::make_unique<WebShopBrowser>(parent); });
    const int kDefaultDeadline = ContentLinkSettings().pageTimeoutMs;
    const struct {
        const char* name;
        QString shop;
        int pageTimeoutMs;
    } shops[] = {
        {"closed port", QStringLiteral("http://127.0.0.1:%1/shop/").arg(closedPort), kDefaultDeadline},
        {"missing page", QString::fromLatin1(server.base() + "/shop/"), kDefaultDeadline},
        {"silent shop", QString::fromLatin1(silent.base() + "/shop/"), 300},
    };
    using Open = std::function<std::unique_ptr<QWidget>(const ContentLinkSettings&, ShopBrowser*&)>;
    av::FakePlayback* fake = nullptr;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(objtest::videoCut("a", 0, 10 * objtest::kSecond));
    const struct {
        const char* name;
        Open open;
    } dialogs[] = {
        {"border", [](const ContentLinkSettings& s, ShopBrowser*& b) -> std::unique_ptr<QWidget> {
             auto d = std::make_unique<DlgWebContents>(nullptr, s, httpContentFetcher());
             b = d->browser();
             return d;
         }},
        {"decoration", [&](const ContentLinkSettings& s, ShopBrowser*& b) -> std::unique_ptr<QWidget> {
             auto d = std::make_unique<DlgDecoContents>(nullptr, objtest::fakePlayback(&fake), s, httpContentFetcher());
             d->SetVideoSize(640, 480);
             d->SetCuts(objtest::raw(cuts));
             b = d->browser();
             return d;
         }},
    };
    for (const auto& shop : shops)
        for (const auto& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + ", " + shop.name);
            ContentLinkSettings settings;
            settings.shopAddress = shop.shop;
            settings.pageTimeoutMs = shop.pageTimeoutMs;
            ShopBrowser* browser = nullptr;
            const std::unique_ptr<QWidget> dlg = d.open(settings, browser);
            dlg->show();
            auto* view = qobject_cast<QWebEngineView*>(browser->widget());
            ASSERT_NE(view, nullptr);
            auto bodyText = [&] { return runScript(view->page(), "document.body ? document.body.innerText : ''").toString(); };
            EXPECT_TRUE(QTest::qWaitFor([&] { return bodyText().contains(QString::fromUtf8(kShopUnreachableText)); },
                                        kEventTimeoutMs))
                << bodyText().toStdString();
            const QString text = bodyText();
            EXPECT_FALSE(text.contains(QStringLiteral("ERR_"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("This site"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("HTTP ERROR"))) << text.toStdString();
            // Both dialogs' connecting notice gives way to that page (its
            // text may show before the page engine has said it finished).
            QWidget* notice = dlg->findChild<QWidget*>("pnlTipOpen");
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isHidden(); }, kEventTimeoutMs));
            // The dialog still works: Cancel (border) or OK (decoration) by the mouse.
            auto* button = dlg->findChild<QWidget*>(qobject_cast<DlgWebContents*>(dlg.get()) ? "spSkinXFormButton2"
                                                                                                 : "btnOk");
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kEventTimeoutMs));
        }
    setShopBrowserFactory(previous);
}

// A shop page that has arrived but still waits for one of its pictures when
// the deadline passes stays: only the picture is given up, and the border
// dialog's connecting notice goes.
TEST(WebShopBrowser, PageThatArrivedStaysAtTheDeadline)
{
    ASSERT_TRUE(kWebEnginePrepared);
    LocalHttpServer server;
    server.routes["/shop/td_contents.jsp"] = {
        200, "<html><body><p id='t'>border shop</p><img src='/shop/slow.png'></body></html>", "text/html"};
    server.routes["/shop/slow.png"].silent = true;

    const ShopBrowserFactory previous = setShopBrowserFactory(
        [](QWidget* parent) -> std::unique_ptr<ShopBrowser> { return std::make_unique<WebShopBrowser>(parent); });
    {
        ContentLinkSettings settings;
        settings.shopAddress = QString::fromLatin1(server.base() + "/shop/");
        // No limit while the page comes, so that it arrives whatever the
        // machine's speed; the deadline is set once it is there.
        settings.pageTimeoutMs = 600'000;
        DlgWebContents dlg(nullptr, settings, httpContentFetcher());
        dlg.show();
        auto* view = qobject_cast<QWebEngineView*>(dlg.browser()->widget());
        ASSERT_NE(view, nullptr);
        auto bodyText = [&] { return runScript(view->page(), "document.body ? document.body.innerText : ''").toString(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("border shop")); }, kEventTimeoutMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested.contains("/shop/slow.png"); }, kEventTimeoutMs));
        // The picture never comes: the page is still loading.
        EXPECT_TRUE(dlg.connectingNoticeShown());

        dlg.browser()->setLoadDeadline(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.connectingNoticeShown(); }, kEventTimeoutMs));
        EXPECT_TRUE(bodyText().contains(QStringLiteral("border shop"))) << bodyText().toStdString();
        EXPECT_FALSE(bodyText().contains(QString::fromUtf8(kShopUnreachableText)));
        EXPECT_EQ(view->url().path(), "/shop/td_contents.jsp");
    }
    setShopBrowserFactory(previous);
}
