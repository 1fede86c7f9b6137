// Taking content from the shop pages: a click on a content link is turned
// into a picture.
//
// ContentLinkHandler looks at every address the shop browser is about to
// open.  An address without the link marker is none of its business.  A
// content link is taken (the browser cancels the navigation), decoded to its
// download address, and, when that address may be fetched (http or https,
// the shop's host), fetched on a worker thread through the suite's HTTP
// client with the settings' size cap and timeouts.  The body is decoded with
// the content library into a picture, which arrives on the handler's thread.
#pragma once

#include "editor/content/content_link.h"
#include "platform/bitmap32.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zib {

// One content file to fetch.
struct ContentFetchRequest {
    QUrl url;
    qint64 maxBytes = 0;         // a larger body fails
    int connectTimeoutMs = 0;
    int timeoutMs = 0;           // for the whole transfer
    // The only host the request and its redirects may go to.
    QString allowedHost;
};

struct ContentFetchResult {
    bool ok = false;     // transferred whole with a 2xx status
    QByteArray body;
    QString error;       // why not, for tests and diagnostics
};

// Fetches one file, blocking; called on a worker thread.  A fetch stops soon
// after cancel becomes true.
class ContentFetcher {
public:
    virtual ~ContentFetcher() = default;
    virtual ContentFetchResult fetch(const ContentFetchRequest& request, const std::atomic<bool>& cancel) = 0;
};

// The fetcher on the suite's HTTP client.
std::shared_ptr<ContentFetcher> httpContentFetcher();

// The notice the dialogs show when fetched content holds no picture.
extern const char* const kContentUnreadableText;

// Decodes a content body (the content library's image body) into a picture
// with its alpha, draw mode blend; an empty picture when nothing decodes.
Bitmap32 DecodeContentBody(const QByteArray& body);

class ContentLinkHandler : public QObject {
    Q_OBJECT
public:
    explicit ContentLinkHandler(ContentLinkSettings settings,
                                std::shared_ptr<ContentFetcher> fetcher = httpContentFetcher(),
                                QObject* parent = nullptr);
    // Cancels the fetches still running and waits for them.
    ~ContentLinkHandler() override;

    const ContentLinkSettings& settings() const { return settings_; }

    // Called before the browser opens an address.  True when it is a content
    // link, which the browser must not open; its fetch has then started, or
    // failed() is on its way.
    bool takeLink(const QUrl& address);
    // Fetches still running.
    int pending() const { return int(jobs_.size()); }
    // When set, a new link supersedes the fetches still running: they are
    // cancelled and their results dropped, so the last link picked counts.
    void setLatestOnly(bool on) { latestOnly_ = on; }

signals:
    // A content file was fetched and decoded (draw mode blend).
    void pictureReady(const zib::Bitmap32& picture);
    // A content file was fetched but holds no picture the library can read.
    void undecodable();
    // The link led nowhere: its address may not be fetched, or the fetch
    // failed (network, status, size, time).
    void failed(const QString& reason);

private:
    struct Job;
    void start(const QUrl& url);
    void finish(Job* job, ContentFetchResult result, Bitmap32 picture);

    ContentLinkSettings settings_;
    std::shared_ptr<ContentFetcher> fetcher_;
    std::vector<std::unique_ptr<Job>> jobs_;
    bool latestOnly_ = false;
};

}  // namespace zib
