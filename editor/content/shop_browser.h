// The browser that shows the shop pages inside the content dialogs.
//
// The dialogs talk to it through this small interface, so that the program
// uses Qt WebEngine (editor/content/web) while tests can put a fake in its
// place.  A browser asks its navigation filter before every navigation of
// the page and of each of its frames, and before opening a page in a new
// window; when the filter takes the address (returns true) the navigation is
// cancelled and no window opens.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace zib {

class ShopBrowser : public QObject {
    Q_OBJECT
public:
    using NavigationFilter = std::function<bool(const QUrl&)>;

    explicit ShopBrowser(QObject* parent = nullptr) : QObject(parent) {}
    ~ShopBrowser() override;

    // The widget that shows the pages (owned by the widget parent given to
    // the factory).
    virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;

    void setNavigationFilter(NavigationFilter f) { filter_ = std::move(f); }
    // How long a page may take to arrive (ms; 0: as long as it takes).  A
    // page that has not arrived by then is given up and the browser shows
    // shopUnreachablePage() in its place; one that arrived but still waits
    // for some of its parts is shown as far as it came.  A change applies
    // to the page under way as well, counted from the change.
    void setLoadDeadline(int ms);
    int loadDeadline() const { return loadDeadlineMs_; }
    // True when the filter takes the address (the navigation is cancelled).
    bool filterNavigation(const QUrl& url) const { return filter_ && filter_(url); }

signals:
    // A page has finished loading (ok false when it could not be loaded).
    void loadFinished(bool ok);

protected:
    // The deadline changed (the browser restarts its wait, if any).
    virtual void loadDeadlineChanged() {}

private:
    NavigationFilter filter_;
    int loadDeadlineMs_ = 0;
};

// Makes the browser of a dialog; parent is the widget the browser's widget
// goes into.
using ShopBrowserFactory = std::function<std::unique_ptr<ShopBrowser>(QWidget* parent)>;

// The page a browser shows in place of a shop page that cannot be loaded:
// in Korean, saying that the shop cannot be reached (its text is
// kShopUnreachableText).
extern const char* const kShopUnreachableText;
QString shopUnreachablePage();

// Replaces the factory and returns the previous one (tests put it back).
ShopBrowserFactory setShopBrowserFactory(ShopBrowserFactory factory);
// A browser from the current factory.  Without one (a program that shows no
// web pages) the browser is an empty panel that never loads anything.
std::unique_ptr<ShopBrowser> createShopBrowser(QWidget* parent);

}  // namespace zib
