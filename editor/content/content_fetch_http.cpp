#include "editor/content/content_download.h"

namespace zib {

namespace {

// Until the suite's HTTP client is in place every fetch fails.
class PendingFetcher : public ContentFetcher {
public:
    ContentFetchResult fetch(const ContentFetchRequest&, const std::atomic<bool>&) override
    {
        ContentFetchResult r;
        r.error = QStringLiteral("no HTTP client");
        return r;
    }
};

}  // namespace

std::shared_ptr<ContentFetcher> httpContentFetcher() { return std::make_shared<PendingFetcher>(); }

}  // namespace zib
