#include "av/media_helpers.h"

#include <curl/curl.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace zib {

void GrabFrameWithMediaDet(const std::string& path, int64_t timeMs, Bitmap32& picture, int32_t width,
                           int32_t height, av::Library& library)
{
    picture = Bitmap32();
    int64_t ticks = -1;
    if (timeMs >= 0)
        ticks = std::min<int64_t>(timeMs, av::kMaxTicks / av::kTicksPerMs) * av::kTicksPerMs;
    Bitmap32 frame;
    if (!library.grabFrameAt(path, ticks, frame) || frame.empty())
        return;
    if (width <= 0 || height <= 0 || (width == frame.width() && height == frame.height())) {
        picture = std::move(frame);
        return;
    }
    if (!Bitmap32::sizeAllowed(width, height))
        return;
    const QImage scaled =
        frame.constView().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = Bitmap32::fromImage(scaled);
}

namespace {

std::vector<std::string> split(const std::string& text, char sep, bool dropEmpty)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!piece.empty() || !dropEmpty)
            parts.push_back(std::move(piece));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    return parts;
}

int32_t portOf(const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return 80;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 80;
    const int v = std::atoi(text.c_str());
    return v >= 1 && v <= 65535 ? v : 80;
}

bool hostAndPort(const std::string& entry, std::string& host, int32_t& port)
{
    const std::vector<std::string> parts = split(entry, ':', false);
    if (parts.empty() || parts[0].empty())
        return false;
    host = parts[0];
    port = parts.size() >= 2 ? portOf(parts[1]) : 80;
    return true;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ParseProxyServer(const std::string& server, std::string& host, int32_t& port)
{
    for (const std::string& entry : split(server, ';', true)) {
        const std::vector<std::string> parts = split(entry, '=', false);
        if (parts.size() == 1)
            return hostAndPort(entry, host, port);
        if (upper(parts[0]) == "HTTP")
            return hostAndPort(parts[1], host, port);
    }
    return false;
}

bool ReadProxy(std::string& host, int32_t& port, const ProxySettings* settings)
{
    if (settings) {
        if (settings->server.empty() || !settings->enabled)
            return false;
        return ParseProxyServer(settings->server, host, port);
    }
    const char* env = std::getenv("http_proxy");
    if (!env || !*env)
        env = std::getenv("HTTP_PROXY");
    if (!env || !*env)
        return false;
    std::string text = env;
    if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
        if (upper(text.substr(0, scheme)) != "HTTP")
            return false;
        text.erase(0, scheme + 3);
    }
    if (const size_t slash = text.find('/'); slash != std::string::npos)
        text.erase(slash);
    if (const size_t at = text.rfind('@'); at != std::string::npos)
        text.erase(0, at + 1);
    if (text.empty() || text.find_first_of(";=") != std::string::npos)
        return false;
    return hostAndPort(text, host, port);
}

bool ApplyProxy(void* curlEasyHandle, const ProxySettings* settings)
{
    if (!curlEasyHandle)
        return false;
    std::string host;
    int32_t port = 0;
    if (!ReadProxy(host, port, settings))
        return false;
    CURL* curl = static_cast<CURL*>(curlEasyHandle);
    if (curl_easy_setopt(curl, CURLOPT_PROXY, host.c_str()) != CURLE_OK)
        return false;
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(port));
    return true;
}

}  // namespace zib
