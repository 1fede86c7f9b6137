/*
 * Runs HTTP and HTTPS requests through libcurl under a Policy that limits schemes, hosts, origin,
 * redirects, time and size. perform is the core that get, post and the downloads share: it checks
 * the address, then for each hop builds a fresh easy handle and drives it through a multi handle,
 * waking at least every tenth of a second so the cancel flag, the deadline and the rate window can
 * end it. libcurl's callbacks share one Transfer record per hop and pass the reply to a Sink,
 * either a string or a file. Redirects are never left to libcurl: they are followed here only to
 * the first address's host and port. download writes to a private temporary file beside the target
 * and renames it over the target only on success.
 */
#include "platform/http.h"

#include "platform/ascii.h"
#include "platform/folders.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::http {

namespace {

static_assert(LIBCURL_VERSION_NUM >= 0x075700, "libcurl 7.87 or later is needed (CURLOPT_QUICK_EXIT)");

// Every public entry point that parses an address or makes a request calls this first, so libcurl
// is set up once whichever thread comes first.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that closes its end while we write must give an error, not
        // end the program.  Requests run with CURLOPT_NOSIGNAL (they may run
        // on any thread), so libcurl does not mask the signal itself.
        struct sigaction old {};
        // Only the default action is replaced, so a SIGPIPE handler the program installed itself
        // stays in place.
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            struct sigaction ign {};
            ign.sa_handler = SIG_IGN;
            sigemptyset(&ign.sa_mask);
            sigaction(SIGPIPE, &ign, nullptr);
        }
    });
}

// Each char goes through unsigned char because std::tolower on a negative char is undefined.
std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct UrlParts {
    bool ok = false;
    std::string scheme, host;
    long port = 0;
};

// Returns "" both when the part is absent and when libcurl fails, and frees libcurl's copy of the
// text.
std::string urlPart(CURLU* u, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(u, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string s = text;
    curl_free(text);
    return s;
}

UrlParts parseUrl(const std::string& url)
{
    UrlParts p;
    if (url.empty() || url.size() > 8192)
        return p;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return p;
    p.scheme = lower(urlPart(u.get(), CURLUPART_SCHEME));
    p.host = lower(urlPart(u.get(), CURLUPART_HOST));
    const std::string port = urlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // A port text that is not a number gives 0 from strtol, which leaves ok false.
    p.port = port.empty() ? 0 : std::strtol(port.c_str(), nullptr, 10);
    p.ok = !p.scheme.empty() && !p.host.empty() && p.port > 0;
    return p;
}

bool sameOrigin(const UrlParts& a, const UrlParts& b)
{
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Why the policy refuses the address, or nullptr.
const char* refusal(const UrlParts& u, const Policy& policy)
{
    if (u.scheme == "http") {
        if (policy.plainHttp == PlainHttp::Refused)
            return "plain http is not allowed";
        if (policy.plainHttp == PlainHttp::LoopbackOnly && !isLoopbackHost(u.host))
            return "plain http is allowed only to this computer";
    } else if (u.scheme != "https") {
        return "only https addresses are allowed";
    }
    // An empty allowedHosts list allows every host; the listed names are lower-cased, so the
    // comparison ignores case.
    if (!policy.allowedHosts.empty() &&
        std::none_of(policy.allowedHosts.begin(), policy.allowedHosts.end(),
                     [&](const std::string& h) { return lower(h) == u.host; }))
        return "the host is not allowed";
    // A sameOriginAs that does not parse refuses every address rather than none.
    if (!policy.sameOriginAs.empty()) {
        const UrlParts origin = parseUrl(policy.sameOriginAs);
        if (!origin.ok || !sameOrigin(origin, u))
            return "the address leaves the allowed origin";
    }
    return nullptr;
}

// Where the reply goes.
class Sink {
public:
    int error = 0;  // errno of a failed write
    virtual ~Sink() = default;
    virtual bool restart() = 0;
    virtual bool write(const char* data, size_t n) = 0;
};

class MemorySink : public Sink {
public:
    explicit MemorySink(std::string& out) : out_(out) {}
    bool restart() override
    {
        out_.clear();
        return true;
    }
    bool write(const char* data, size_t n) override
    {
        out_.append(data, n);
        return true;
    }

private:
    std::string& out_;
};

class FileSink : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool restart() override
    {
        if (::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0)
            return true;
        error = errno;
        return false;
    }
    // Writes until every byte is out: a write cut short is continued, EINTR is retried, and a
    // write of zero bytes is taken as a full disk (ENOSPC).
    bool write(const char* data, size_t n) override
    {
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                return false;
            }
            data += w;
            n -= size_t(w);
        }
        return true;
    }

private:
    int fd_;
};

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    const Request* request = nullptr;
    const Body* body = nullptr;
    Sink* sink = nullptr;
    int64_t received = 0;
    int64_t sent = 0;
    // -1 so that the first progress report, even one of 0 bytes, differs from it and is passed on.
    int64_t lastReported = -1;
    bool statusStop = false;   // the reply is not a success: its body is not wanted
    bool tooLarge = false;
    bool sinkFailed = false;
    bool bodyFailed = false;
    bool cancelled = false;
    bool timedOut = false;
    bool tooSlow = false;
    bool checkedStatus = false;
    int64_t dropped = 0;

    bool cancelRequested() const { return request->cancel && request->cancel->load(); }
};

using Clock = std::chrono::steady_clock;

// A policy may supply its own clock; without one the steady clock is used, so changes of
// wall-clock time do not move deadlines.
Clock::time_point nowFor(const Policy& policy) { return policy.clock ? policy.clock() : Clock::now(); }

// The length that the reply announces (no more than the request's cap), or
// -1.
int64_t announcedLength(const Transfer& t)
{
    // libcurl reports -1 while no length is known; a length over maxBytes is cut to maxBytes,
    // since no more will be accepted.
    curl_off_t announced = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return announced < 0 ? -1 : std::min<int64_t>(announced, t.request->maxBytes);
}

// When the request, started at `started`, has used up its time: the
// policy's total time plus the time its announced (or received) size is
// allowed at the minimum average speed.  Clock::time_point::max() for no
// limit.
Clock::time_point deadlineOf(const Policy& policy, Clock::time_point started, const Transfer* t)
{
    // With a transfer, the larger of the announced and received sizes (at most maxBytes) earns
    // extra time. Example: totalTimeoutMs 30000, minBytesPerSecond 100000 and 5,000,000 bytes
    // announced give 30000 + 5,000,000 × 1000 / 100000 = 80000 ms. Without a transfer only the
    // total time counts.
    if (policy.totalTimeoutMs <= 0)
        return Clock::time_point::max();
    double allowedMs = double(policy.totalTimeoutMs);
    if (t && policy.minBytesPerSecond > 0) {
        const int64_t expected = std::min<int64_t>(std::max<int64_t>(announcedLength(*t), t->received),
                                                   t->request->maxBytes);
        allowedMs += double(expected) * 1000.0 / double(policy.minBytesPerSecond);
    }
    return started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(allowedMs));
}

// The speed of a transfer over its last window: samples of the bytes
// received, a few for every window, the oldest one that is a window old or
// older kept as the start.
class RateWindow {
public:
    explicit RateWindow(long windowMs) : window_(std::chrono::milliseconds(std::max(0L, windowMs))) {}

    // Whether, at the speed of the last window, the bytes left cannot
    // arrive by the deadline.  left < 0: not known.
    bool hopeless(Clock::time_point now, int64_t received, int64_t left, Clock::time_point deadline)
    {
        // A window of zero or less turns the check off.
        if (window_.count() <= 0)
            return false;
        // A sample is taken at most once every sixtieth of the window, which bounds the queue
        // however often this is called.
        if (samples_.empty() || now - samples_.back().first >= window_ / kSamplesPerWindow)
            samples_.emplace_back(now, received);
        // Drops the front only while the next sample is itself a window old, so the front stays
        // the newest sample that spans a full window.
        while (samples_.size() >= 2 && samples_[1].first <= now - window_)
            samples_.pop_front();
        const auto& [from, base] = samples_.front();
        // No verdict before a full window of samples exists, which also keeps seconds above zero
        // in the division below.
        if (left < 0 || deadline == Clock::time_point::max() || now - from < window_)
            return false;
        const double seconds = std::chrono::duration<double>(now - from).count();
        const double remaining = std::chrono::duration<double>(deadline - now).count();
        return double(received - base) / seconds * remaining < double(left);
    }

private:
    static constexpr int kSamplesPerWindow = 60;
    Clock::duration window_;
    std::deque<std::pair<Clock::time_point, int64_t>> samples_;
};

// The most bytes of an unwanted error or redirect body read and thrown away before the transfer is
// ended.
constexpr int64_t kMaxDropped = 64 * 1024;

// Returning anything other than n makes libcurl end the transfer with a write error; the flags set
// here tell perform the real reason.
size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The status is read once, at the first piece of body, when the headers have all arrived.
    if (!t->checkedStatus) {
        t->checkedStatus = true;
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        t->statusStop = status < 200 || status > 299;
    }
    if (t->statusStop) {
        // The body of an error or a redirect is not wanted.  A short one is
        // read and dropped (libcurl settles a redirect's target only when the
        // reply ends); a long one ends the transfer.
        t->dropped += int64_t(n);
        return t->dropped <= kMaxDropped ? n : 0;
    }
    // Checked before writing, so the sink never holds more than maxBytes, even when no length was
    // announced.
    if (t->received + int64_t(n) > t->request->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (!t->sink->write(data, n)) {
        t->sinkFailed = true;
        return 0;
    }
    t->received += int64_t(n);
    return n;
}

// Gives libcurl no more than body->size in all; returning 0 once that is sent ends the upload.
size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const int64_t left = t->body->size - t->sent;
    const size_t want = size_t(std::min<int64_t>(int64_t(size * count), left));
    if (want == 0)
        return 0;
    const int64_t got = t->body->read ? t->body->read(buffer, want) : -1;
    // A source that returns more than was asked for is treated as failing too.
    if (got <= 0 || size_t(got) > want) {
        // A source that fails or ends before its announced size must not
        // send a short body.
        t->bodyFailed = true;
        return CURL_READFUNC_ABORT;
    }
    t->sent += got;
    return size_t(got);
}

// Only a rewind to the start is supported, and only when the body has a rewind function that
// succeeds; sent goes back to 0 so onRead counts again.
int onSeek(void* user, curl_off_t offset, int origin)
{
    auto* t = static_cast<Transfer*>(user);
    if (offset != 0 || origin != SEEK_SET || !t->body->rewind || !t->body->rewind())
        return CURL_SEEKFUNC_CANTSEEK;
    t->sent = 0;
    return CURL_SEEKFUNC_OK;
}

// A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The cancel flag is checked
// on every call, with or without a progress callback.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelRequested()) {
        t->cancelled = true;
        return 1;
    }
    if (!t->request->progress || t->statusStop)
        return 0;
    const bool sending = t->body != nullptr;
    const int64_t now = sending ? ulNow : dlNow;
    int64_t total = sending ? ulTotal : dlTotal;
    // A total of zero or less means unknown and is reported as -1.
    if (total <= 0)
        total = -1;
    // Repeats of the same count are skipped, as is the zero an upload starts with before its size
    // is known.
    if (now == t->lastReported || (sending && now == 0 && total < 0))
        return 0;
    t->lastReported = now;
    if (!t->request->progress(now, total)) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Deleters let unique_ptr free libcurl's objects on every early return of perform.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The system's CA folder, kept when an extra CA file is named.
std::string systemCaPath(CURL* curl)
{
    char* path = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path && *path)
        return path;
    return "/etc/ssl/certs";
}

// Codes not listed here become Error::Transfer.
Error errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Error::Address;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Error::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Error::Tls;
    case CURLE_FILESIZE_EXCEEDED:
        return Error::TooLarge;
    case CURLE_PARTIAL_FILE:
        return Error::Cutoff;
    case CURLE_ABORTED_BY_CALLBACK:
        return Error::Cancelled;
    case CURLE_READ_ERROR:
        return Error::Body;
    default:
        return Error::Transfer;
    }
}

// Whether the request was sent: a time-out after that is the low-speed
// limit (the connection's own limit ends before, and the deadline is ours).
bool sentRequest(CURL* h)
{
    // A pre-transfer time above zero means libcurl got as far as sending the request.
    curl_off_t pretransfer = 0;
    return curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0;
}

// The host is appended in parentheses, as in "cancelled (example.com)".
Result fail(Error error, const std::string& host, const std::string& why)
{
    Result r;
    r.error = error;
    r.message = host.empty() ? why : why + " (" + host + ")";
    return r;
}

// Runs one request with redirects; the reply goes to the sink.
Result perform(const Request& request, const Body* body, Sink& sink, const Policy& policy)
{
    globalInit();
    const UrlParts first = parseUrl(request.url);
    // An address with no scheme is reported as unusable, one with another scheme as not allowed,
    // and only then must it parse fully.
    if (first.scheme.empty())
        return fail(Error::Address, std::string(), "not a usable web address");
    if (first.scheme != "http" && first.scheme != "https")
        return fail(Error::NotAllowed, first.host, "only https addresses are allowed");
    if (!first.ok)
        return fail(Error::Address, first.host, "not a usable web address");
    if (const char* why = refusal(first, policy))
        return fail(Error::NotAllowed, first.host, why);

    std::string url = request.url;
    UrlParts current = first;
    const Clock::time_point started = nowFor(policy);
    // Each pass is one hop; a followed redirect continues the loop with a new url and current.
    for (int redirects = 0;; ++redirects) {
        if (request.cancel && request.cancel->load())
            return fail(Error::Cancelled, current.host, "cancelled");
        // This check has no transfer yet, so it uses the total time alone without the size
        // allowance.
        if (nowFor(policy) >= deadlineOf(policy, started, nullptr))
            return fail(Error::Timeout, current.host, "no answer in time");
        if (!sink.restart())
            return fail(Error::File, current.host, std::string("cannot write the file: ") + std::strerror(sink.error));
        // The body is rewound only before the first hop; a redirect is never followed when there
        // is a body.
        if (body && body->rewind && redirects == 0 && !body->rewind())
            return fail(Error::Body, current.host, "the data to send cannot be read");

        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl)
            return fail(Error::Transfer, current.host, "out of memory");
        CURL* h = curl.get();
        Transfer t;
        t.curl = h;
        t.request = &request;
        t.body = body;
        t.sink = &sink;

        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        // Restricts libcurl to these protocols on this handle as well.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, policy.plainHttp == PlainHttp::Refused ? "https" : "http,https");
        // libcurl follows no redirect itself, so each one passes the host, port and policy checks
        // below.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // A name lookup runs on a thread of libcurl's that cannot be
        // stopped.  A request ended while it runs (cancel, a deadline) lets
        // go of it instead of waiting for it, so that a name server that
        // never answers holds neither the caller nor the deadlines; the
        // lookup ends on its own later and cleans up after itself.
        curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // Requires certificate and host-name checks and TLS 1.2 or newer.
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!policy.extraCaFile.empty()) {
            const std::string caPath = systemCaPath(h);
            curl_easy_setopt(h, CURLOPT_CAINFO, policy.extraCaFile.c_str());
            curl_easy_setopt(h, CURLOPT_CAPATH, caPath.c_str());
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::max(0L, policy.connectTimeoutMs));
        if (policy.lowSpeedSeconds > 0) {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, policy.lowSpeedBytes));
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, policy.lowSpeedSeconds);
        }
        // libcurl refuses a reply that announces more than maxBytes, which errorOf reports as
        // TooLarge.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<int64_t>(0, request.maxBytes)));
        curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

        // An empty CURLOPT_PROXY turns proxies off altogether, including any named in the
        // environment.
        if (policy.useProxy)
            ApplyProxy(h, current.scheme, policy.proxySettings ? *policy.proxySettings : ProxySettings::load());
        else
            curl_easy_setopt(h, CURLOPT_PROXY, "");

        // The header list is owned by the unique_ptr below and freed when this hop ends.
        curl_slist* list = nullptr;
        for (const std::string& line : request.headers)
            list = curl_slist_append(list, line.c_str());
        if (body) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size));
            curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(h, CURLOPT_READDATA, &t);
            curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, onSeek);
            curl_easy_setopt(h, CURLOPT_SEEKDATA, &t);
            // The body goes out at once, without waiting for "100 Continue".
            list = curl_slist_append(list, "Expect:");
            if (!body->contentType.empty())
                list = curl_slist_append(list, ("Content-Type: " + body->contentType).c_str());
        }
        std::unique_ptr<curl_slist, SlistDeleter> headers(list);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

        // The multi interface lets the cancel flag and the deadline end a
        // stalled transfer within a tenth of a second.
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK)
            return fail(Error::Transfer, current.host, "out of memory");
        CURLcode code = CURLE_OK;
        int running = 1;
        RateWindow rate(policy.rateWindowMs);
        while (running) {
            // On a multi error the loop ends with a made-up failure code so the hop cannot count
            // as success.
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            // A finished transfer skips the checks below; its result comes from the message queue
            // after the loop.
            if (!running)
                break;
            if (t.cancelRequested()) {
                t.cancelled = true;
                break;
            }
            const Clock::time_point now = nowFor(policy), deadline = deadlineOf(policy, started, &t);
            if (now >= deadline) {
                t.timedOut = true;
                break;
            }
            const int64_t announced = announcedLength(t);
            if (rate.hopeless(now, t.received, announced < 0 ? -1 : announced - t.received, deadline)) {
                t.tooSlow = true;
                break;
            }
            // Waits for activity for at most 100 ms, which bounds how late a cancel, deadline or
            // rate verdict is acted on.
            curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
        }
        int left = 0;
        // When the loop ended early there is no DONE message and code stays CURLE_OK; the flags
        // then give the error.
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE)
                code = msg->data.result;
        }
        curl_multi_remove_handle(multi.get(), h);

        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        const std::string& host = current.host;
        Result r;
        // The reasons are tried in a fixed order, and those the callbacks and the loop recorded
        // come before libcurl's code, since their aborts show up only as generic write or callback
        // errors.
        if (t.cancelled)
            r = fail(Error::Cancelled, host, "cancelled");
        else if (t.timedOut)
            r = fail(Error::Timeout, host, "no answer in time");
        else if (t.tooSlow)
            r = fail(Error::Timeout, host, "the reply comes too slowly to arrive in time");
        else if (t.tooLarge)
            r = fail(Error::TooLarge, host, "the reply is too large");
        else if (t.sinkFailed)
            r = fail(Error::File, host, std::string("cannot write the file: ") + std::strerror(sink.error));
        else if (t.bodyFailed)
            r = fail(Error::Body, host, "the data to send cannot be read");
        else if (code == CURLE_OPERATION_TIMEDOUT && sentRequest(h))
            r = fail(Error::Timeout, host, "the reply comes too slowly");
        else if (code != CURLE_OK && !t.statusStop)
            r = fail(errorOf(code), host, curl_easy_strerror(code));
        r.status = status;
        if (!r.ok())
            return r;

        if (status >= 300 && status <= 399) {
            char* location = nullptr;
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
            if (!location || body || redirects >= policy.maxRedirects) {
                r = fail(Error::Redirect, host, "redirect not followed");
                r.status = status;
                return r;
            }
            const UrlParts next = parseUrl(location);
            // https is always accepted and http only from http, so a redirect never goes from
            // https to http. Host and port are compared with the first address, not the current
            // one.
            const bool keepsScheme = next.scheme == "https" || (next.scheme == "http" && current.scheme == "http");
            if (!next.ok || !keepsScheme || next.host != first.host || next.port != first.port ||
                refusal(next, policy)) {
                r = fail(Error::Redirect, host, "redirect to another address refused");
                r.status = status;
                return r;
            }
            url = location;
            current = next;
            continue;
        }
        if (status < 200 || status > 299) {
            r = fail(Error::Status, host, "HTTP status " + std::to_string(status));
            r.status = status;
            return r;
        }
        char* type = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            r.contentType = type;
        // A final report with total equal to received, so a download's progress ends at its full
        // size even when no length was announced.
        if (request.progress && !body)
            request.progress(t.received, t.received);
        return r;
    }
}

}  // namespace

bool isLoopbackHost(const std::string& hostIn)
{
    std::string host = lower(hostIn);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    // 127.0.0.0/8 in dotted decimal.
    int parts = 0, value = -1;
    if (host.rfind("127.", 0) != 0)
        return false;
    for (char c : host) {
        if (c == '.') {
            if (value < 0 || value > 255)
                return false;
            ++parts;
            value = -1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255)
                return false;
        } else {
            return false;
        }
    }
    return parts == 3 && value >= 0;
}

// Every byte outside the set below is percent-encoded with capital hex digits, '/' and '%'
// included, and each byte of a UTF-8 character separately: "a b/ü" becomes "a%20b%2F%C3%BC".
std::string pathSegment(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    static const std::string marks = "-._~!$&'()*+,;=:@";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // RFC 3986: unreserved characters, sub-delimiters, ":" and "@".
        const bool plain = isAsciiAlnum(ch) || marks.find(ch) != std::string::npos;
        if (plain) {
            out += ch;
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Two addresses that do not both parse are never the same origin.
bool sameOrigin(const std::string& a, const std::string& b)
{
    globalInit();
    const UrlParts pa = parseUrl(a), pb = parseUrl(b);
    return pa.ok && pb.ok && sameOrigin(pa, pb);
}

std::string hostOf(const std::string& url)
{
    globalInit();
    return parseUrl(url).host;
}

const char* errorName(Error error)
{
    switch (error) {
    case Error::None: return "no error";
    case Error::Address: return "not a usable address";
    case Error::NotAllowed: return "address not allowed";
    case Error::Redirect: return "redirect refused";
    case Error::Connect: return "cannot connect";
    case Error::Tls: return "secure connection failed";
    case Error::Timeout: return "timed out";
    case Error::Status: return "HTTP error status";
    case Error::TooLarge: return "reply too large";
    case Error::Cutoff: return "reply cut off";
    case Error::Cancelled: return "cancelled";
    case Error::File: return "cannot write the file";
    case Error::Body: return "cannot read the data to send";
    case Error::Transfer: return "transfer failed";
    }
    // Reached only for a value outside the enumeration.
    return "transfer failed";
}

// The reply body is moved into the result only on success; on failure body stays empty.
Result get(const Request& request, const Policy& policy)
{
    std::string reply;
    MemorySink sink(reply);
    Result r = perform(request, nullptr, sink, policy);
    if (r.ok())
        r.body = std::move(reply);
    return r;
}

Result post(const Request& request, const Body& body, const Policy& policy)
{
    std::string reply;
    MemorySink sink(reply);
    Result r = perform(request, &body, sink, policy);
    if (r.ok())
        r.body = std::move(reply);
    return r;
}

Result downloadInto(const Request& request, int fd, const Policy& policy)
{
    FileSink sink(fd);
    Result r = perform(request, nullptr, sink, policy);
    // The data is flushed to disk only once the whole transfer succeeded; an fsync failure turns
    // success into a file error.
    if (r.ok() && ::fsync(fd) != 0)
        r = fail(Error::File, hostOf(request.url), std::string("cannot write the file: ") + std::strerror(errno));
    return r;
}

Result download(const Request& request, const std::string& targetPath, const Policy& policy)
{
    // "file" gives the folder "." and "/file" an empty folder, which becomes "/" below.
    const size_t slash = targetPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : targetPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    const std::string host = hostOf(request.url);
    if (name.empty())
        return fail(Error::File, host, "no file name to download to");
    // The temporary file lies in the target's own folder, so the rename below stays on one file
    // system; the guard removes it on every failed return.
    TempFileGuard temp(makePrivateTempFile(dir.empty() ? "/" : dir, "." + name + ".", ".part"));
    if (temp.path().empty())
        return fail(Error::File, host, "cannot create a file beside " + targetPath + ": " + std::strerror(errno));
    // makePrivateTempFile returns only a path, so the file is opened again without following a
    // link and checked to be a regular file of this user's before anything is written.
    const int fd = ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
        ::close(fd);
        errno = EPERM;
        return fail(Error::File, host, "cannot create a file beside " + targetPath + ": " + std::strerror(errno));
    }
    if (fd < 0)
        return fail(Error::File, host, "cannot create a file beside " + targetPath + ": " + std::strerror(errno));
    Result r = downloadInto(request, fd, policy);
    // A failing close can mean lost data, so it turns a success into an error; an earlier error is
    // kept as it was.
    if (::close(fd) != 0 && r.ok())
        r = fail(Error::File, host, std::string("cannot write the file: ") + std::strerror(errno));
    if (!r.ok())
        return r;
    if (::rename(temp.path().c_str(), targetPath.c_str()) != 0)
        return fail(Error::File, host, "cannot replace " + targetPath + ": " + std::strerror(errno));
    // The temporary path now names nothing, so the guard must not try to remove it.
    temp.release();
    return r;
}

}  // namespace zib::http
