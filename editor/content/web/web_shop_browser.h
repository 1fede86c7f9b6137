// The shop browser on Qt WebEngine.
//
// Every navigation the page or one of its frames starts, and every page it
// asks to open in a new window, goes through the browser's navigation filter
// first.  New windows are never opened: an address the filter leaves alone
// is shown in the same view instead.  Downloads the page starts are
// refused.  A shop page that cannot be loaded, that has not arrived by the
// load deadline (a shop that takes the connection and never answers), or
// whose page process ends abnormally, gives way to our own page saying that
// the shop cannot be reached (shopUnreachablePage), never Chromium's.
#pragma once

#include "editor/content/shop_browser.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

class QWidget;

namespace zib {

class WebShopBrowser : public ShopBrowser {
    Q_OBJECT
public:
    explicit WebShopBrowser(QWidget* parent);
    ~WebShopBrowser() override;

    QWidget* widget() const override;
    void load(const QUrl& url) override;

protected:
    void loadDeadlineChanged() override;

private:
    class Page;
    class View;
    void showUnreachable();
    void startWaiting();
    void deadlinePassed();
    QPointer<View> view_;
    bool showingUnreachable_ = false;
    // The page under way (from its start until it has loaded, failed or
    // stopped) and the wait for it.
    bool loading_ = false;
    QUrl loadingUrl_;
    QTimer deadline_;
};

// Whether WebEngine runs without Chromium's sandbox for a process of this
// effective user: Chromium cannot sandbox itself for root and would end the
// whole program when the first page opens, so for root (only) it is off.
bool webEngineSandboxOff(unsigned effectiveUser);

// To be called once before the QApplication is made: sets up what WebEngine
// needs (the sandbox switch for this process's effective user among it) and
// makes WebShopBrowser the browser of the content dialogs.
void useWebShopBrowser();

}  // namespace zib
