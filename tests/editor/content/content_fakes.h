// Fakes for the content dialogs' tests: a browser whose "clicks" go through
// the navigation filter, and a fetcher that serves bodies from a table.
#pragma once

#include "editor/content/content_download.h"
#include "editor/content/shop_browser.h"

#include <QMap>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zib::test {

class FakeShopBrowser : public ShopBrowser {
public:
    explicit FakeShopBrowser(QWidget* parent) : widget_(new QWidget(parent)) {}
    QWidget* widget() const override { return widget_; }
    void load(const QUrl& url) override { loaded.append(url); }

    // A click on a link (or a page the shop opens in a new window): the
    // navigation happens unless the filter takes it.
    bool click(const QUrl& url)
    {
        if (filterNavigation(url))
            return false;
        navigated.append(url);
        return true;
    }
    void finishLoading(bool ok) { emit loadFinished(ok); }

    QList<QUrl> loaded;
    QList<QUrl> navigated;

private:
    QWidget* widget_;
};

// Puts FakeShopBrowser in place of the program's browser while it lives and
// keeps the last one made.
class ScopedFakeBrowser {
public:
    ScopedFakeBrowser()
    {
        previous_ = setShopBrowserFactory([this](QWidget* parent) -> std::unique_ptr<ShopBrowser> {
            auto b = std::make_unique<FakeShopBrowser>(parent);
            last = b.get();
            return b;
        });
    }
    ~ScopedFakeBrowser() { setShopBrowserFactory(std::move(previous_)); }
    FakeShopBrowser* last = nullptr;

private:
    ShopBrowserFactory previous_;
};

// Takes the addresses handed to the desktop's browser
// (QDesktopServices::setUrlHandler with the slot "open").
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class FakeFetcher : public ContentFetcher {
public:
    ContentFetchResult fetch(const ContentFetchRequest& request, const std::atomic<bool>& cancel) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            requests.append(request.url);
            // The cancel flag is polled: nobody signals it.
            while (!open_ && !cancel)
                gate_.wait_for(lock, std::chrono::milliseconds(5));
        }
        ContentFetchResult r;
        if (cancel) {
            r.error = "cancelled";
            return r;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = bodies.find(request.url.toString());
        if (it == bodies.end()) {
            r.error = "404";
            return r;
        }
        r.ok = true;
        r.body = *it;
        return r;
    }
    // Holds every fetch until opened.
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }
    int requestCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(requests.size());
    }

    QMap<QString, QByteArray> bodies;
    QList<QUrl> requests;

private:
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = true;
};

}  // namespace zib::test
