/*
 * Implements ContentFetcher over the platform HTTP client. Each fetch copies the address, size cap
 * and cancel flag into an http::Request, builds a Policy from the allowed host and timeouts,
 * performs one blocking GET and maps the outcome into a ContentFetchResult. httpContentFetcher
 * makes a new instance on each call.
 */
#include "editor/content/content_download.h"

#include "platform/http.h"

namespace zib {

namespace {

constexpr int kMaxRedirects = 5;

class HttpContentFetcher : public ContentFetcher {
public:
    ContentFetchResult fetch(const ContentFetchRequest& r, const std::atomic<bool>& cancel) override
    {
        http::Request request;
        request.url = r.url.toString(QUrl::FullyEncoded).toStdString();
        request.maxBytes = r.maxBytes;
        request.cancel = &cancel;

        http::Policy policy;
        // The shop's links may be plain http; redirects stay on the request's
        // scheme, host and port.
        policy.plainHttp = http::PlainHttp::Allowed;
        // An empty allowed host leaves the policy's host list untouched.
        if (!r.allowedHost.isEmpty())
            policy.allowedHosts = {r.allowedHost.toStdString()};
        policy.maxRedirects = kMaxRedirects;
        // A non-positive connect timeout keeps the policy's own value, while a non-positive total
        // timeout is passed on as 0.
        if (r.connectTimeoutMs > 0)
            policy.connectTimeoutMs = r.connectTimeoutMs;
        policy.totalTimeoutMs = r.timeoutMs > 0 ? r.timeoutMs : 0;

        const http::Result got = http::get(request, policy);
        ContentFetchResult result;
        result.ok = got.ok();
        if (result.ok)
            result.body = QByteArray::fromStdString(got.body);
        else
            result.error = QStringLiteral("%1: %2").arg(QString::fromLatin1(http::errorName(got.error)),
                                                         QString::fromStdString(got.message));
        return result;
    }
};

}  // namespace

std::shared_ptr<ContentFetcher> httpContentFetcher() { return std::make_shared<HttpContentFetcher>(); }

}  // namespace zib
