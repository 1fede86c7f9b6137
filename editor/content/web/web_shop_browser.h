// The shop browser on Qt WebEngine.
//
// Every navigation the page or one of its frames starts, and every page it
// asks to open in a new window, goes through the browser's navigation filter
// first.  New windows are never opened: an address the filter leaves alone
// is shown in the same view instead.  Downloads the page starts are
// refused.  A shop page that cannot be loaded, or whose page process ends
// abnormally, gives way to our own page saying that the shop cannot be
// reached (shopUnreachablePage), never Chromium's.
#pragma once

#include "editor/content/shop_browser.h"

#include <QPointer>

class QWidget;

namespace zib {

class WebShopBrowser : public ShopBrowser {
    Q_OBJECT
public:
    explicit WebShopBrowser(QWidget* parent);
    ~WebShopBrowser() override;

    QWidget* widget() const override;
    void load(const QUrl& url) override;

private:
    class Page;
    class View;
    void showUnreachable();
    QPointer<View> view_;
    bool showingUnreachable_ = false;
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
