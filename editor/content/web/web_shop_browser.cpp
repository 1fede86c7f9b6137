#include "editor/content/web/web_shop_browser.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineHistoryItem>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace zib {

class WebShopBrowser::Page : public QWebEnginePage {
public:
    Page(WebShopBrowser& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner)
    {
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& r) {
            const QUrl url = r.requestedUrl();
            if (!owner_.filterNavigation(url))
                load(url);
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return !owner_.filterNavigation(url);
    }
    // Pages for new windows are never made; newWindowRequested shows the
    // address here instead.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    WebShopBrowser& owner_;
};

class WebShopBrowser::View : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
};

WebShopBrowser::WebShopBrowser(QWidget* parent) : view_(new View(parent))
{
    view_->setObjectName("WebView");
    auto* page = new Page(*this, view_);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // Chromium's own (English) error pages never show; ours takes their place.
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(view_, &QWebEngineView::loadFinished, this, &ShopBrowser::loadFinished);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &WebShopBrowser::deadlinePassed);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            loading_ = true;
            loadingUrl_ = info.url();
            startWaiting();
            return;
        }
        loading_ = false;
        deadline_.stop();
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            showUnreachable();
    });
    // A page process that crashed or was killed leaves an empty view; the
    // program goes on and says so.  Not from inside the signal: the page is
    // still busy with its process.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    QTimer::singleShot(0, this, &WebShopBrowser::showUnreachable);
            });
}

// The view (and its page, which calls back into this object) goes with the
// browser, even when its widget parent lives on.
WebShopBrowser::~WebShopBrowser() { delete view_; }

QWidget* WebShopBrowser::widget() const { return view_.data(); }

void WebShopBrowser::load(const QUrl& url)
{
    if (!view_)
        return;
    showingUnreachable_ = false;
    loading_ = true;
    loadingUrl_ = url;
    startWaiting();
    view_->load(url);
}

void WebShopBrowser::startWaiting()
{
    // Our own page is never waited for.
    if (loading_ && loadDeadline() > 0 && !showingUnreachable_)
        deadline_.start(loadDeadline());
    else
        deadline_.stop();
}

void WebShopBrowser::loadDeadlineChanged() { startWaiting(); }

void WebShopBrowser::deadlinePassed()
{
    if (!view_ || !loading_ || showingUnreachable_)
        return;
    // Whether the page itself has arrived: the history holds only pages
    // that did, and a page keeps the address first asked for there.
    const QWebEngineHistoryItem shown = view_->page()->history()->currentItem();
    const bool arrived = shown.isValid() && shown.originalUrl() == loadingUrl_;
    // What is still awaited is given up; a page that arrived is shown as
    // far as it came, one that did not gives way to ours.
    view_->stop();
    if (!arrived)
        showUnreachable();
}

void WebShopBrowser::showUnreachable()
{
    // Once per address asked for, so that our page never replaces itself.
    if (!view_ || showingUnreachable_)
        return;
    showingUnreachable_ = true;
    deadline_.stop();
    view_->setHtml(shopUnreachablePage());
}

bool webEngineSandboxOff(unsigned effectiveUser) { return effectiveUser == 0; }

void useWebShopBrowser()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (webEngineSandboxOff(geteuid()))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Downloads the page starts are cancelled by the profile, since nothing
    // accepts them.
    setShopBrowserFactory(
        [](QWidget* parent) -> std::unique_ptr<ShopBrowser> { return std::make_unique<WebShopBrowser>(parent); });
}

}  // namespace zib
