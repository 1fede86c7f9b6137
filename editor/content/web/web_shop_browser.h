// The shop browser on Qt WebEngine.
//
// Every navigation the page or one of its frames starts, and every page it
// asks to open in a new window, goes through the browser's navigation filter
// first.  New windows are never opened: an address the filter leaves alone
// is shown in the same view instead.  Downloads the page starts are
// refused.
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
    QPointer<View> view_;
};

// To be called once before the QApplication is made: sets up what WebEngine
// needs and makes WebShopBrowser the browser of the content dialogs.
void useWebShopBrowser();

}  // namespace zib
