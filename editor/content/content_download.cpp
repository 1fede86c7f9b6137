/*
 * Turns a taken content link into a fetch on a worker thread and hands the outcome back on the
 * handler's thread. takeLink decodes and checks the address, and start records a Job and launches
 * its worker. The worker fetches through the shared ContentFetcher, decodes the body and queues
 * finish. jobs_ and superseded are used only on the handler's thread, while workers share just the
 * atomic cancel flag. finish joins the worker, drops the job and, unless it was superseded, emits
 * one of failed, undecodable or pictureReady.
 */
#include "editor/content/content_download.h"

#include "contentlib/ornalib.h"
#include "platform/stream.h"

#include <QMetaObject>

#include <algorithm>

namespace zib {

const char* const kContentUnreadableText = "받은 콘텐츠를 읽을 수 없어 적용하지 않았습니다.";

struct ContentLinkHandler::Job {
    std::atomic<bool> cancel{false};
    bool superseded = false;
    std::thread worker;
};

// An empty body, a status other than 1 from IconMemContent, or an empty picture all give an empty
// Bitmap32, which finish reports as undecodable.
Bitmap32 DecodeContentBody(const QByteArray& body)
{
    Bitmap32 picture;
    if (body.isEmpty())
        return picture;
    MemoryStream stream(body.constData(), size_t(body.size()));
    if (IconMemContent(&stream, &picture) != 1 || picture.empty())
        return Bitmap32();
    picture.setDrawMode(DrawMode::Blend);
    return picture;
}

ContentLinkHandler::ContentLinkHandler(ContentLinkSettings settings, std::shared_ptr<ContentFetcher> fetcher,
                                       QObject* parent)
    : QObject(parent), settings_(std::move(settings)), fetcher_(std::move(fetcher))
{
}

ContentLinkHandler::~ContentLinkHandler()
{
    // Every worker is told to stop before any is joined, so the waits overlap instead of running
    // one after another.
    for (auto& job : jobs_)
        job->cancel = true;
    for (auto& job : jobs_)
        if (job->worker.joinable())
            job->worker.join();
    // Results the workers posted go with this object, undelivered.
}

bool ContentLinkHandler::takeLink(const QUrl& address)
{
    const auto download = DecodeContentLink(QString::fromLatin1(address.toEncoded()), settings_);
    if (!download)
        return false;
    // Running jobs are marked before the new job is added, so the new one keeps superseded false
    // and finish silently drops the marked ones.
    if (latestOnly_) {
        for (auto& job : jobs_) {
            job->superseded = true;
            job->cancel = true;
        }
    }
    const QUrl url(*download, QUrl::StrictMode);
    const QString refused = CheckContentAddress(url, settings_);
    if (!refused.isEmpty()) {
        // Reported after the browser has had its answer, like a failed fetch.
        QMetaObject::invokeMethod(this, [this, refused] { emit failed(refused); }, Qt::QueuedConnection);
        return true;
    }
    start(url);
    return true;
}

void ContentLinkHandler::start(const QUrl& url)
{
    ContentFetchRequest request;
    request.url = url;
    request.maxBytes = settings_.maxBytes;
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.timeoutMs = settings_.timeoutMs;
    request.allowedHost = settings_.allowedHost();

    // jobs_ owns the Job; the worker and the queued finish use the raw pointer, which stays valid
    // until finish erases the job or the destructor destroys it after joining.
    auto job = std::make_unique<Job>();
    Job* raw = job.get();
    jobs_.push_back(std::move(job));
    std::shared_ptr<ContentFetcher> fetcher = fetcher_;
    raw->worker = std::thread([this, raw, fetcher, request] {
        ContentFetchResult result;
        if (fetcher)
            result = fetcher->fetch(request, raw->cancel);
        else
            result.error = QStringLiteral("no HTTP client");
        Bitmap32 picture;
        // Decoding is skipped once cancel is set; both places that set it also keep the result
        // from being signalled.
        if (result.ok && !raw->cancel)
            picture = DecodeContentBody(result.body);
        QMetaObject::invokeMethod(
            this, [this, raw, result = std::move(result), picture = std::move(picture)]() mutable {
                finish(raw, std::move(result), std::move(picture));
            },
            Qt::QueuedConnection);
    });
}

void ContentLinkHandler::finish(Job* job, ContentFetchResult result, Bitmap32 picture)
{
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [job](const auto& j) { return j.get() == job; });
    if (it == jobs_.end())
        return;
    // Posting finish is the worker's last step, so this join waits at most for the thread to exit.
    if ((*it)->worker.joinable())
        (*it)->worker.join();
    const bool superseded = (*it)->superseded;
    jobs_.erase(it);

    if (superseded)
        return;
    // An empty error text falls back to a fixed reason, so failed never carries an empty string.
    if (!result.ok)
        emit failed(result.error.isEmpty() ? QStringLiteral("fetch failed") : result.error);
    else if (picture.empty())
        emit undecodable();
    else
        emit pictureReady(picture);
}

}  // namespace zib
