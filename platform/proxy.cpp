/*
 * Works out which HTTP proxy a libcurl request uses, from the suite's ProxySettings or else from
 * the environment. Settings come from network.ini through fromIni; ParseProxyServer and
 * parseProxyUrl reduce a server text or a proxy URL to a host and port through hostAndPort.
 * ApplyProxy combines ReadProxy, ReadEnvironmentProxy and EnvironmentNoProxy to set the handle's
 * proxy options.
 */
#include "platform/proxy.h"

#include "platform/folders.h"
#include "platform/ini.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace zib {

namespace {

const char* const kSection = "Proxy";

// With dropEmpty "a;;b" gives {"a","b"}, without it {"a","","b"}; an empty text without dropping
// gives {""}, so such a caller always gets at least one piece.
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
    // More than five characters cannot be a port, and the limit keeps atoi far from overflow;
    // "8080" gives 8080, while "99999" or "80a" give 80.
    if (text.empty() || text.size() > 5)
        return 80;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 80;
    const int v = std::atoi(text.c_str());
    return v >= 1 && v <= 65535 ? v : 80;
}

// "host:port", "host" or ":port": the host is the text before the first ":"
// (possibly empty), the port the text after it.
void hostAndPort(const std::string& entry, std::string& host, int32_t& port)
{
    const std::vector<std::string> parts = split(entry, ':', false);
    // parts[0] always exists because split without dropping yields at least one piece; in "h:1:2"
    // the third piece is ignored.
    host = parts[0];
    port = parts.size() >= 2 ? portOf(parts[1]) : 80;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* env(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    return v && *v ? v : nullptr;
}

// "[http://][user:password@]host[:port][/...]": false for other schemes and
// for texts that name no host.
bool parseProxyUrl(std::string text, std::string& host, int32_t& port)
{
    if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
        if (upper(text.substr(0, scheme)) != "HTTP")
            return false;
        text.erase(0, scheme + 3);
    }
    if (const size_t slash = text.find('/'); slash != std::string::npos)
        text.erase(slash);
    if (const size_t at = text.rfind('@'); at != std::string::npos)
        text.erase(0, at + 1);
    if (text.empty() || text.front() == ':' || text.find_first_of(";=") != std::string::npos)
        return false;
    hostAndPort(text, host, port);
    return true;
}

}  // namespace

ProxySettings ProxySettings::fromIni(const IniFile& ini)
{
    ProxySettings s;
    s.server = ini.readString(kSection, "ProxyServer", "");
    s.enabled = ini.readBool(kSection, "ProxyEnable", false);
    return s;
}

std::string ProxySettings::settingsPath()
{
    const std::string dir = userConfigDir();
    return dir.empty() ? std::string() : dir + "/network.ini";
}

ProxySettings ProxySettings::load()
{
    IniFile ini;
    // Without a user config folder the empty IniFile yields an empty server that is switched off.
    if (const std::string path = settingsPath(); !path.empty())
        ini.load(path);
    return fromIni(ini);
}

bool ParseProxyServer(const std::string& server, std::string& host, int32_t& port)
{
    for (const std::string& entry : split(server, ';', true)) {
        const std::vector<std::string> parts = split(entry, '=', false);
        // An entry without "=" applies to every protocol; in "ftp=f:21;http=p:8080" the ftp entry
        // is skipped and p with 8080 is returned.
        if (parts.size() == 1) {
            hostAndPort(entry, host, port);
            return true;
        }
        if (upper(parts[0]) == "HTTP") {
            hostAndPort(parts[1], host, port);
            return true;
        }
    }
    return false;
}

bool ReadProxy(const ProxySettings& settings, std::string& host, int32_t& port)
{
    if (settings.server.empty() || !settings.enabled)
        return false;
    return ParseProxyServer(settings.server, host, port);
}

bool ReadEnvironmentProxy(const std::string& scheme, std::string& host, int32_t& port)
{
    const std::string s = lower(scheme);
    for (const std::string& name : {s + "_proxy", upper(s) + "_PROXY", std::string("all_proxy"),
                                    std::string("ALL_PROXY")}) {
        if (const char* v = env(name))
            return parseProxyUrl(v, host, port);
    }
    return false;
}

std::string EnvironmentNoProxy()
{
    const char* v = env("no_proxy");
    if (!v)
        v = env("NO_PROXY");
    return v ? std::string(v) : std::string();
}

bool ApplyProxy(void* curlEasyHandle, const std::string& scheme, const ProxySettings& settings)
{
    CURL* curl = static_cast<CURL*>(curlEasyHandle);
    if (!curl)
        return false;
    std::string host;
    int32_t port = 0;
    std::string noProxy = "localhost,127.0.0.1,::1";
    bool found = ReadProxy(settings, host, port);
    if (!found) {
        found = ReadEnvironmentProxy(scheme, host, port);
        // The environment's no_proxy list is added only when the environment also gave the proxy;
        // a proxy from the settings keeps just the local addresses.
        if (const std::string more = EnvironmentNoProxy(); found && !more.empty())
            noProxy += "," + more;
    }
    // An empty proxy text tells libcurl to use no proxy at all, also none
    // from the environment by its own rules.
    if (curl_easy_setopt(curl, CURLOPT_PROXY, found ? host.c_str() : "") != CURLE_OK)
        return false;
    // A found entry with an empty host, such as ":8080", has already set an empty proxy above, so
    // the request goes direct.
    if (!found || host.empty())
        return false;
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(port));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    return true;
}

}  // namespace zib
