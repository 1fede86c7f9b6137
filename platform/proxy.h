// The HTTP proxy of the suite's requests: the suite's own setting first,
// then the environment's proxy variables.
#pragma once

#include <cstdint>
#include <string>

namespace zib {

class IniFile;

// The proxy that the user set in the suite's settings: the server text (one
// "host:port" for every protocol, or entries "protocol=host:port" separated
// by ";") and whether it is switched on.  Kept in the [Proxy] section of
// <user config folder>/network.ini as ProxyServer= and ProxyEnable=; a
// missing ProxyEnable counts as switched off.
struct ProxySettings {
    std::string server;
    bool enabled = false;

    static ProxySettings fromIni(const IniFile& ini);
    static ProxySettings load();
    static std::string settingsPath();
};

// Finds the HTTP proxy in a server text: the first entry without a protocol,
// or the first "http=" entry (protocol in any case).  The entry's text up to
// its first ":" is the host (it may be empty, as in ":8080"), the text after
// it the port, 80 when it is missing or not a number from 1 to 65535.  True
// with host and port set; false, leaving both untouched, when no entry names
// an HTTP proxy.
bool ParseProxyServer(const std::string& server, std::string& host, int32_t& port);

// The proxy of the settings: false (host and port untouched) when the server
// text is empty, the proxy is switched off or no entry names an HTTP proxy.
bool ReadProxy(const ProxySettings& settings, std::string& host, int32_t& port);

// The proxy that the environment gives for requests of a scheme ("http" or
// "https"): <scheme>_proxy, then its upper-case name, then all_proxy and
// ALL_PROXY; only HTTP proxies ("[http://][user:password@]host[:port][/]"),
// and the credentials are not used.  False when none is set.
bool ReadEnvironmentProxy(const std::string& scheme, std::string& host, int32_t& port);

// Hosts that the environment says to reach without a proxy (no_proxy, then
// NO_PROXY), in the comma-separated form that libcurl reads; "" when none.
std::string EnvironmentNoProxy();

// Gives a libcurl easy handle the proxy for a request of the scheme: the
// settings' proxy when they name one, otherwise the environment's
// (CURLOPT_PROXY, CURLOPT_PROXYPORT and CURLOPT_NOPROXY); when neither names
// one, the handle is told to use none, so that the request does not pick up
// a proxy by another rule.  A settings entry with an empty host names no
// server: the request then goes direct.  Returns whether a proxy server was
// set.
bool ApplyProxy(void* curlEasyHandle, const std::string& scheme, const ProxySettings& settings);

}  // namespace zib
