#include "editor/content/web/web_shop_browser.h"

#include <QCoreApplication>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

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
    connect(view_, &QWebEngineView::loadFinished, this, &ShopBrowser::loadFinished);
}

// The view (and its page, which calls back into this object) goes with the
// browser, even when its widget parent lives on.
WebShopBrowser::~WebShopBrowser() { delete view_; }

QWidget* WebShopBrowser::widget() const { return view_.data(); }

void WebShopBrowser::load(const QUrl& url)
{
    if (view_)
        view_->load(url);
}

void useWebShopBrowser()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Downloads the page starts are cancelled by the profile, since nothing
    // accepts them.
    setShopBrowserFactory(
        [](QWidget* parent) -> std::unique_ptr<ShopBrowser> { return std::make_unique<WebShopBrowser>(parent); });
}

}  // namespace zib
