// A small HTTP and HTTPS server on 127.0.0.1 for tests of the HTTP client
// and its users, and test certificates made at test time.
//
// The server answers one connection at a time on its own thread with what
// a handler gives for each request, and closes the connection after each
// reply.  It stops when it is destroyed, or by itself when its lifetime
// ends, so that a test that forgets it cannot hang.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zib::test {

// A self-signed certificate and its key as PEM files, made now.
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
    // For the names 127.0.0.1 and localhost, valid from an hour ago for a
    // day; the files are written into dir as <name>.crt and <name>.key.
    static TestCertificate make(const std::string& dir, const std::string& name = "server");
};

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The value of a header (name without regard to case), "" when absent.
    std::string header(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
    std::string body;
    bool announceLength = true;  // send Content-Length (else the end is the close)
    int64_t cutAfter = -1;       // close after this many body bytes (-1: send all)
    bool hold = false;           // never answer; keep the connection until it closes
    size_t pieceBytes = 0;       // send the body in pieces of this size ...
    int pauseMs = 0;             // ... with this pause between them (the reply ends when the client hangs up)
    std::function<void()> afterPiece;  // called on the server's thread after each piece is sent

    static HttpReply text(std::string body, int status = 200);
    static HttpReply redirect(const std::string& location, int status = 302);
};

class LocalServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // Listens on 127.0.0.1 at a free port; with a certificate it speaks TLS.
    explicit LocalServer(Handler handler, const TestCertificate* tls = nullptr, int lifetimeMs = 600'000);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    // "http(s)://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    std::vector<HttpRequest> requests() const;
    size_t requestCount() const;
    void setHandler(Handler handler);

private:
    void run();
    void serve(int fd);

    Handler handler_;
    void* ssl_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    int lifetimeMs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

}  // namespace zib::test
