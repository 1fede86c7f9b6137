/*
 * Implements the loopback test server and the certificate maker. The constructor binds a listening
 * socket on a port the kernel picks and then starts one thread in run(), which polls that socket
 * and passes each accepted connection to serve() before it accepts the next. serve() wraps the
 * socket in a Conn, plain or TLS, parses the request, records it and calls a copy of the handler
 * taken under mutex_, then writes the reply shaped by HttpReply's fields. stop_ and the lifetime
 * deadline end run(); the destructor joins the thread before it frees what the thread uses.
 */
#include "tests/common/local_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zib::test {

namespace {

// Lets unique_ptr call an OpenSSL free function, so that an early throw in make() releases the key
// and the certificate.
template <typename T, void (*F)(T*)>
struct Free {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Free<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION, X509_EXTENSION_free>>;

// Throws when OpenSSL rejects the value, so make() never writes a certificate that lacks an
// extension.
void addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(cert, ext.get(), -1))
        throw std::runtime_error("certificate extension");
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One connection, plain or TLS, with bounded waits.
class Conn {
public:
    // Takes ownership of both fd and ssl; the destructor shuts TLS down before it closes the
    // socket.
    Conn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Conn()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    // Returns -1 for both end of stream and error, so callers treat a closed peer, a failure and a
    // receive timeout alike.
    long read(char* buf, size_t n)
    {
        if (ssl_) {
            const int r = SSL_read(ssl_, buf, int(n));
            return r > 0 ? r : -1;
        }
        const ssize_t r = ::recv(fd_, buf, n, 0);
        return r > 0 ? long(r) : -1;
    }
    // Loops because send and SSL_write may accept fewer bytes than asked. MSG_NOSIGNAL keeps a
    // closed plain peer from raising SIGPIPE.
    bool write(const char* data, size_t n)
    {
        while (n > 0) {
            long w;
            if (ssl_) {
                const int r = SSL_write(ssl_, data, int(n));
                w = r > 0 ? r : -1;
            } else {
                w = ::send(fd_, data, n, MSG_NOSIGNAL);
            }
            if (w <= 0)
                return false;
            data += w;
            n -= size_t(w);
        }
        return true;
    }
    int fd() const { return fd_; }

private:
    int fd_;
    SSL* ssl_;
};

// Any status not listed still gets a reason phrase, "Status", so the status line keeps its three
// parts.
const char* reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Waits ms milliseconds, or less when the client hangs up (true then), so
// that a paused reply does not keep the next connection waiting.
bool clientLeftWithin(Conn& conn, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{conn.fd(), POLLIN, 0};
        // A readable socket whose read gives nothing means the client hung up; any bytes it did
        // send are dropped.
        if (::poll(&p, 1, int(left.count())) > 0) {
            char buf[256];
            if (conn.read(buf, sizeof buf) <= 0)
                return true;
        }
    }
}

}  // namespace

TestCertificate TestCertificate::make(const std::string& dir, const std::string& name)
{
    // With the P-256 curve, the key and certificate for a test take little time to make.
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert)
        throw std::runtime_error("test certificate");
    // The version field counts from zero, so 2 makes an X.509 v3 certificate, which the extensions
    // below need.
    X509_set_version(cert.get(), 2);
    std::random_device rd;
    // Masking to 31 bits and adding 1 keeps the serial positive and nonzero, from 1 to 2^31.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(rd() & 0x7fffffff) + 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(("test " + name).c_str()), -1, -1, 0);
    // Issuer equals subject and the key signs itself, so the certificate is self-signed.
    X509_set_issuer_name(cert.get(), subject);
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // These names match the host in url(), so a client checking the host name accepts the
    // certificate.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("test certificate signature");

    TestCertificate out;
    out.certFile = dir + "/" + name + ".crt";
    out.keyFile = dir + "/" + name + ".key";
    // Both files are tried before anything throws, and each opened file is closed whether or not
    // its write worked.
    FILE* f = std::fopen(out.certFile.c_str(), "wb");
    const bool certOk = f && PEM_write_X509(f, cert.get());
    if (f)
        std::fclose(f);
    f = std::fopen(out.keyFile.c_str(), "wb");
    const bool keyOk = f && PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    if (f)
        std::fclose(f);
    if (!certOk || !keyOk)
        throw std::runtime_error("cannot write the test certificate");
    return out;
}

// Linear search; when a header repeats, the first one wins, and an empty value looks the same as
// an absent header.
std::string HttpRequest::header(const std::string& name) const
{
    const std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want)
            return v;
    return {};
}

HttpReply HttpReply::text(std::string body, int status)
{
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::redirect(const std::string& location, int status)
{
    HttpReply r;
    r.status = status;
    r.headers.push_back({"Location", location});
    r.body = "moved";
    return r;
}

LocalServer::LocalServer(Handler handler, const TestCertificate* tls, int lifetimeMs)
    : handler_(std::move(handler)), lifetimeMs_(lifetimeMs)
{
    // Set for the whole process because SSL_write has no MSG_NOSIGNAL; without it, writing to a
    // TLS client that has gone would kill the test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_file(ctx, tls->certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            // ctx may be null here, which SSL_CTX_free accepts.
            SSL_CTX_free(ctx);
            throw std::runtime_error("test server certificate");
        }
        ssl_ = ctx;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back the port it chose.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server cannot listen");
    port_ = ntohs(addr.sin_port);
    // Started last, once every field run() and serve() read has been set.
    thread_ = std::thread([this] { run(); });
}

LocalServer::~LocalServer()
{
    // run() sees this within one 50 ms poll, but join also waits for any serve() in progress to
    // finish.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ssl_));
}

std::string LocalServer::url(const std::string& path) const
{
    return std::string(ssl_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LocalServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t LocalServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void LocalServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void LocalServer::run()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    // Ends after lifetimeMs_ even if the destructor never runs.
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        // serve() runs on this thread, so a second client waits in the backlog until the first
        // connection is done.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            serve(fd);
    }
}

void LocalServer::serve(int fd)
{
    // Five-second receive and send timeouts make a silent or stuck client fail its read or write,
    // instead of holding the thread for good.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = nullptr;
    if (ssl_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(ssl_));
        SSL_set_fd(ssl, fd);
        // A failed handshake drops the connection before anything is recorded, so requestCount()
        // does not count it.
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Conn conn(fd, ssl);

    // The request head, then a body of Content-Length bytes.
    std::string data;
    char buf[16384];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = conn.read(buf, sizeof buf);
        // Gives up on a head that passes 1 MiB (1 << 20 bytes) without a blank line.
        if (n <= 0 || data.size() > (1 << 20))
            return;
        data.append(buf, size_t(n));
    }
    HttpRequest req;
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // For "GET /a?b HTTP/1.1", sp1 is 3 and sp2 is 8, so target becomes substr(4, 4), which is
    // "/a?b". A line with a single space has sp2 equal to sp1 and is dropped.
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    if (sp1 == std::string::npos || sp2 <= sp1)
        return;
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    // head ends before the final CRLF pair, so the last header line has no CRLF; find then returns
    // npos, the line runs to the end, and the loop stops.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t from = lineEnd + 2;
        lineEnd = head.find("\r\n", from);
        const std::string line = head.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are removed; tabs and trailing whitespace stay in the value.
        value.erase(0, value.find_first_not_of(' '));
        req.headers.push_back({line.substr(0, colon), value});
    }
    // Bytes that arrived with the head after the blank line are the start of the body.
    req.body = data.substr(headEnd + 4);
    const std::string lengthText = req.header("Content-Length");
    const size_t length = lengthText.empty() ? 0 : std::stoull(lengthText);
    while (req.body.size() < length) {
        const long n = conn.read(buf, sizeof buf);
        if (n <= 0)
            return;
        req.body.append(buf, size_t(n));
    }

    // The handler is copied under the lock so that setHandler from the test thread cannot race
    // with it. It is called outside the lock, so a handler may call requests(). The request is
    // recorded before any reply.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
        handler = handler_;
    }
    const HttpReply reply = handler ? handler(req) : HttpReply::text("no handler", 500);
    // No reply is sent; the loop ends when a read shows the client has closed, or when stop_ is
    // set.
    if (reply.hold) {
        // Until the client gives up or the server stops.
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && conn.read(buf, sizeof buf) <= 0)
                break;
        }
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
    for (const auto& [k, v] : reply.headers)
        out += k + ": " + v + "\r\n";
    // Always the full body size, even when cutAfter is smaller. For a 100-byte body with cutAfter
    // 40, the header says 100 but only 40 bytes are sent before the close.
    if (reply.announceLength)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!conn.write(out.data(), out.size()))
        return;
    const size_t bodyBytes =
        reply.cutAfter >= 0 ? std::min(reply.body.size(), size_t(reply.cutAfter)) : reply.body.size();
    // With pieceBytes 0, the body goes as one piece; the max with 1 keeps the step from being
    // zero.
    const size_t piece = reply.pieceBytes ? reply.pieceBytes : std::max<size_t>(bodyBytes, 1);
    for (size_t at = 0; at < bodyBytes && !stop_; at += piece) {
        if (!conn.write(reply.body.data() + at, std::min(piece, bodyBytes - at)))
            return;
        if (reply.afterPiece)
            reply.afterPiece();
        // Pauses only between pieces. For a 10-byte body in 4-byte pieces, it writes at 0, 4 and 8
        // and pauses after the first two pieces only.
        if (reply.pauseMs > 0 && at + piece < bodyBytes && clientLeftWithin(conn, reply.pauseMs))
            return;
    }
}

}  // namespace zib::test
