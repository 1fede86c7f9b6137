// The shop browser on Qt WebEngine, driven for real: a local shop page whose
// marked links are clicked in the page, in a frame and towards a new window.
// Each navigation is cancelled and the border, fetched from the same local
// server through the suite's HTTP client, arrives in the dialog.
#include "contentlib/ornalib.h"
#include "editor/content/content_widgets.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/content/web/web_shop_browser.h"
#include "platform/stream.h"
#include "tests/editor/content/local_http.h"

#include <QCoreApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace zib;
using namespace zib::test;

namespace {

// Before the application exists: WebEngine shares its GL contexts, and as
// root (test machines) its sandbox cannot start, so it is off for this test
// program only.
const bool kWebEnginePrepared = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return true;
}();

Bitmap32 decodeBuiltin(int n)
{
    const QByteArray body = builtinBorderContent(n);
    MemoryStream s(body.constData(), size_t(body.size()));
    Bitmap32 b;
    IconMemContent(&s, &b);
    return b;
}

QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.connectingNoticeShown(); }, 30000));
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
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.picture() == want; }, 10000)) << "border " << c.border;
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
