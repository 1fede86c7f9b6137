// The proxy helpers: the server text, the settings and the environment, and
// which proxy a request really goes through (a local server stands in for
// the proxy).
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/proxy.h"
#include "tests/common/local_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace zib {
namespace {

TEST(Proxy, ParsesTheServerText)
{
    const struct {
        const char* text;
        bool found;
        const char* host;
        int port;
    } cases[] = {
        {"proxy.example:8080", true, "proxy.example", 8080},
        {"ftp=a:21;http=b:3128", true, "b", 3128},
        {"http=b", true, "b", 80},
        {"HTTP=b:x", true, "b", 80},
        {"Http=b:99999", true, "b", 80},
        {"ftp=a:21", false, "", 0},
        {";;ftp=a:21;;https=c:443;", false, "", 0},
        {"", false, "", 0},
        {"hostonly", true, "hostonly", 80},
        {";b:81;http=c:82", true, "b", 81},
        {"ftp=a:21;plain:3129", true, "plain", 3129},
        // The host is the text before the first colon, also when it is empty.
        {":8080", true, "", 8080},
        {"http=:3128", true, "", 3128},
        {"a:1:2", true, "a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host = "untouched";
        int32_t port = -7;
        EXPECT_EQ(ParseProxyServer(c.text, host, port), c.found);
        if (c.found) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_EQ(host, "untouched");
            EXPECT_EQ(port, -7);
        }
    }
}

TEST(Proxy, SettingsFromTheIniFile)
{
    IniFile ini;
    ini.parse("[proxy]\nProxyServer = http=cache:3128\nProxyEnable=1\n");
    ProxySettings s = ProxySettings::fromIni(ini);
    EXPECT_EQ(s.server, "http=cache:3128");
    EXPECT_TRUE(s.enabled);
    std::string host;
    int32_t port = 0;
    ASSERT_TRUE(ReadProxy(s, host, port));
    EXPECT_EQ(host, "cache");
    EXPECT_EQ(port, 3128);

    // A server without the switch counts as switched off.
    ini.parse("[Proxy]\nProxyServer=cache:3128\n");
    s = ProxySettings::fromIni(ini);
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(ReadProxy(s, host, port));
    EXPECT_FALSE(ReadProxy(ProxySettings{"", true}, host, port));
}

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

class ProxyEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : kProxyVariables) {
            const char* v = std::getenv(n);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kProxyVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kProxyVariables[i]);
        }
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(ProxyEnv, EnvironmentVariablesByScheme)
{
    std::string host;
    int32_t port = 0;
    EXPECT_FALSE(ReadEnvironmentProxy("http", host, port));
    setenv("HTTP_PROXY", "http://user:secret@cache.example:3128/", 1);
    ASSERT_TRUE(ReadEnvironmentProxy("http", host, port));
    EXPECT_EQ(host, "cache.example");
    EXPECT_EQ(port, 3128);
    setenv("http_proxy", "lower.example", 1);
    ASSERT_TRUE(ReadEnvironmentProxy("http", host, port));
    EXPECT_EQ(host, "lower.example");
    EXPECT_EQ(port, 80);
    // https requests read their own variable, then all_proxy.
    EXPECT_FALSE(ReadEnvironmentProxy("https", host, port));
    setenv("all_proxy", "all.example:1", 1);
    ASSERT_TRUE(ReadEnvironmentProxy("https", host, port));
    EXPECT_EQ(host, "all.example");
    setenv("https_proxy", "secure.example:8443", 1);
    ASSERT_TRUE(ReadEnvironmentProxy("https", host, port));
    EXPECT_EQ(host, "secure.example");
    EXPECT_EQ(port, 8443);
    // Only HTTP proxies.
    setenv("https_proxy", "socks5://s.example:1080", 1);
    EXPECT_FALSE(ReadEnvironmentProxy("https", host, port));
    setenv("no_proxy", "intra.example", 1);
    EXPECT_EQ(EnvironmentNoProxy(), "intra.example");
}

// Requests for a host that does not exist, through a local server standing
// in for the proxy: an HTTP proxy gets the whole address in its request line.
TEST_F(ProxyEnv, RequestsGoThroughTheSettingsThenTheEnvironment)
{
    test::LocalServer fromSettings([](const test::HttpRequest&) { return test::HttpReply::text("settings"); });
    test::LocalServer fromEnvironment([](const test::HttpRequest&) { return test::HttpReply::text("environment"); });
    const std::string target = "http://lbvideo.invalid/update/a.ini";
    const std::string settingsProxy = "127.0.0.1:" + std::to_string(fromSettings.port());
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(fromEnvironment.port())).c_str(), 1);

    http::Policy policy;
    policy.plainHttp = http::PlainHttp::Allowed;
    policy.connectTimeoutMs = 3000;
    http::Request request;
    request.url = target;

    const struct {
        const char* what;
        ProxySettings settings;
        const char* reply;  // nullptr: no proxy used, the host cannot be reached
    } cases[] = {
        {"settings switched on", {settingsProxy, true}, "settings"},
        {"an http entry of the settings", {"ftp=x:1;http=" + settingsProxy, true}, "settings"},
        {"settings switched off", {settingsProxy, false}, "environment"},
        {"no http entry in the settings", {"ftp=x:1", true}, "environment"},
        {"an entry with an empty host: no proxy at all", {":8080", true}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = fromSettings.requestCount() + fromEnvironment.requestCount();
        policy.proxySettings = c.settings;
        const http::Result r = http::get(request, policy);
        if (c.reply) {
            ASSERT_TRUE(r.ok()) << r.message;
            EXPECT_EQ(r.body, c.reply);
            const auto& server = std::string(c.reply) == "settings" ? fromSettings : fromEnvironment;
            EXPECT_EQ(server.requests().back().target, target);
        } else {
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(fromSettings.requestCount() + fromEnvironment.requestCount(), before);
        }
    }

    // A request that may not use a proxy goes direct whatever is set.
    policy.proxySettings = ProxySettings{settingsProxy, true};
    policy.useProxy = false;
    const size_t before = fromSettings.requestCount() + fromEnvironment.requestCount();
    EXPECT_FALSE(http::get(request, policy).ok());
    EXPECT_EQ(fromSettings.requestCount() + fromEnvironment.requestCount(), before);
}

}  // namespace
}  // namespace zib
