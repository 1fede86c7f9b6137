// The suite's one HTTP client (libcurl): GET into memory, GET into a file,
// and POST of a streamed body, each under a policy of allowed schemes and
// hosts, redirects, timeouts and size caps.  Certificates are always
// checked.  Every request goes through the suite's proxy (the settings, then
// the environment).
//
// The calls block until the transfer ends; they may run on any thread, one
// request per call.  A request is ended early by its cancel flag or by its
// progress function returning false; the cancel flag and the deadlines hold
// also while the host's name is looked up, however long that takes.
//
// Messages for people name the host only: never the path, the query or any
// credentials of an address.
#pragma once

#include "platform/proxy.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zib::http {

// When plain http (no TLS) may be used.
enum class PlainHttp {
    Refused,       // https only
    LoopbackOnly,  // http only to 127.0.0.0/8, ::1 and localhost (tests)
    Allowed,       // http to any host
};

struct Policy {
    PlainHttp plainHttp = PlainHttp::Refused;
    // Hosts that may be reached (compared without regard to case); empty:
    // any host.
    std::vector<std::string> allowedHosts;
    // When not empty: every request and every redirect must go to this
    // address's scheme, host and port.
    std::string sameOriginAs;
    // Redirects followed; each must stay on https (or the plain http that
    // the policy allows, when the request was plain http) and on the same
    // host and port as the request.  0: a redirect fails the request.
    int maxRedirects = 0;
    long connectTimeoutMs = 15000;
    // The whole request, redirects included, must end within this time (0:
    // no limit).  With minBytesPerSecond above 0 the limit grows by one
    // second for every minBytesPerSecond bytes of the reply's announced
    // length (of what arrived, when no length is announced; never beyond
    // the request's size cap), so that a large reply may take its time but a
    // trickle cannot stretch the deadline.
    long totalTimeoutMs = 0;
    int64_t minBytesPerSecond = 0;
    // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds
    // fails with Timeout, once the request is sent, whatever length the
    // reply announces (0 seconds: no such check).
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 30;
    // A reply that announces its length fails with Timeout as soon as what
    // arrived in the last rateWindowMs, at that speed, could not bring in
    // the rest of it before the limit of totalTimeoutMs (0: no such check).
    long rateWindowMs = 0;
    // The clock of totalTimeoutMs and rateWindowMs; the steady clock when
    // empty (tests step it).
    std::function<std::chrono::steady_clock::time_point()> clock;
    // A PEM file of certificates trusted besides the system's (tests make
    // one at test time).  Verification itself is always on.
    std::string extraCaFile;
    // Whether to use a proxy at all; the proxy settings to use instead of
    // the suite's settings file (tests).
    bool useProxy = true;
    std::optional<ProxySettings> proxySettings;
};

// The reason a request failed.
enum class Error {
    None,
    Address,    // not a usable address
    NotAllowed, // scheme or host refused by the policy
    Redirect,   // a redirect that was not to be followed
    Connect,    // host not found, connection refused, proxy failure
    Tls,        // the certificate or the TLS handshake failed
    Timeout,
    Status,     // an HTTP status outside 200 to 299
    TooLarge,   // the reply is larger than the cap
    Cutoff,     // the reply ended before its announced end
    Cancelled,
    File,       // the target file could not be written
    Body,       // the body to send could not be read
    Transfer,   // any other failure of the transfer
};

// Called with the bytes done and the total (-1 when not known yet): received
// bytes for GET, sent bytes for POST.  Returning false cancels the request.
using ProgressFn = std::function<bool(int64_t done, int64_t total)>;

struct Request {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string userAgent = "Mozilla/5.0 (compatible; LB Video Suite)";
    // Largest reply accepted, in bytes (in memory or in the file).
    int64_t maxBytes = 16 << 20;
    ProgressFn progress;
    const std::atomic<bool>* cancel = nullptr;
};

struct Result {
    Error error = Error::None;
    long status = 0;         // the last HTTP status seen (0: none)
    std::string body;        // the reply of get() and post()
    std::string contentType;
    std::string message;     // for people; names the host only
    bool ok() const { return error == Error::None; }
};

// The body of a POST: size bytes, read in order by read (which returns the
// number of bytes put into the buffer, 0 only at the end, or -1 on failure);
// rewind starts it again from the beginning (false when it cannot).
struct Body {
    std::string contentType;
    int64_t size = 0;
    std::function<int64_t(char* buffer, size_t maxBytes)> read;
    std::function<bool()> rewind;
};

// GET into memory.
Result get(const Request& request, const Policy& policy);

// GET into the file at targetPath: the reply goes to a private temporary
// file in the target's folder, which replaces the target by a rename only
// when the whole reply arrived; otherwise the target is untouched and the
// temporary file removed.  The file is created with mode 0600.
Result download(const Request& request, const std::string& targetPath, const Policy& policy);

// GET into a file that the caller holds open for writing: the reply
// replaces what it holds, from its start, and is flushed to disk.  On a failure the file holds a part of the reply or
// nothing.  The descriptor stays the caller's.
Result downloadInto(const Request& request, int fd, const Policy& policy);

// POST of the body; the reply in memory.  No redirect is followed.
Result post(const Request& request, const Body& body, const Policy& policy);

// The host of an address, for messages ("" when it has none).
std::string hostOf(const std::string& url);

// The text as one segment of an address's path: what may not stand there
// as it is (blanks, "/", "?", "#", "%", control and non-ASCII bytes) is
// percent-encoded.
std::string pathSegment(const std::string& text);

// Whether two addresses have the same scheme, host and port.
bool sameOrigin(const std::string& a, const std::string& b);

// Whether the host is a loopback address or localhost.
bool isLoopbackHost(const std::string& host);

// A short text of the error kind, in English, for logs and messages.
const char* errorName(Error error);

}  // namespace zib::http
