// Single-frame grabs, the thumbnail grab and the proxy helpers.
#include "tests/av/av_test_support.h"

#include "av/media_helpers.h"
#include "av/zibav.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace zib::avtest {
namespace {

using av::kTicksPerSecond;

// The frame that a full decode gives at (or first after) time t.
Bitmap32 frameAt(const std::string& path, int64_t t)
{
    auto r = av::ffmpegLibrary().openReader(path);
    if (!r)
        return {};
    Decoded d = decode(*r, t, t + kTicksPerSecond, true, false, true);
    return d.frames.empty() ? Bitmap32() : d.frames.front();
}

TEST(Grab, FirstFrameAndFrameAtTime)
{
    ZIB_REQUIRE_CLIP(clip("red_blue.avi"));
    Bitmap32 b;
    ASSERT_TRUE(av::ffmpegLibrary().grabFrame(clip("red_blue.avi"), b));
    ASSERT_EQ(b.width(), 320);
    ASSERT_EQ(b.height(), 240);
    EXPECT_GT(redOf(b.pixel(160, 30)), 200);
    EXPECT_GT(blueOf(b.pixel(160, 210)), 200);

    const std::string avi = clip("avi_mpeg4_mp3.avi");
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(avi, 12 * kTicksPerSecond / 10, b));
    EXPECT_TRUE(b == frameAt(avi, 12 * kTicksPerSecond / 10));
    // Past the end: the last frame.
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(avi, 60 * kTicksPerSecond, b));
    auto r = av::ffmpegLibrary().openReader(avi);
    const Decoded all = decode(*r, 0, av::kMaxTicks, true, false, true);
    ASSERT_FALSE(all.frames.empty());
    EXPECT_TRUE(b == all.frames.back());
}

// A negative time asks for the middle of the file cut down to a whole second:
// 5 s of a 10.8 s file.
TEST(Grab, MiddleOfTheFile)
{
    const std::string path = clip("long_small.avi");
    ZIB_REQUIRE_CLIP(path);
    Bitmap32 b;
    ASSERT_TRUE(av::ffmpegLibrary().grabFrameAt(path, -1, b));
    EXPECT_TRUE(b == frameAt(path, 5 * kTicksPerSecond));
    EXPECT_FALSE(b == frameAt(path, 54 * kTicksPerSecond / 10));

    Bitmap32 thumb;
    GrabFrameWithMediaDet(path, -1, thumb, 128, 128);
    EXPECT_EQ(thumb.width(), 128);
    EXPECT_EQ(thumb.height(), 128);
    GrabFrameWithMediaDet(path, 2000, thumb, 0, 0);
    EXPECT_TRUE(thumb == frameAt(path, 2 * kTicksPerSecond));
    GrabFrameWithMediaDet(path, 2000, thumb, 64, 0);  // one side 0: the video's own size
    EXPECT_EQ(thumb.width(), 160);
    EXPECT_EQ(thumb.height(), 120);
    GrabFrameWithMediaDet(path, INT64_MAX, thumb, 0, 0);  // clamped, the last frame
    EXPECT_FALSE(thumb.empty());
}

TEST(Grab, FailuresLeaveThePictureEmpty)
{
    QTemporaryDir dir;
    const std::string text = (dir.path() + "/notes.avi").toStdString();
    std::ofstream(text) << "not a movie";
    for (const std::string& p : {text, (dir.path() + "/missing.avi").toStdString(), clip("tone.mp3"),
                                 std::string("/dev/zero"), dir.path().toStdString()}) {
        SCOPED_TRACE(p);
        Bitmap32 b(10, 10);
        EXPECT_FALSE(av::ffmpegLibrary().grabFrame(p, b));
        EXPECT_TRUE(b.empty());
        b = Bitmap32(10, 10);
        EXPECT_FALSE(av::ffmpegLibrary().grabFrameAt(p, kTicksPerSecond, b));
        EXPECT_TRUE(b.empty());
        b = Bitmap32(10, 10);
        GrabFrameWithMediaDet(p, -1, b, 128, 128);
        EXPECT_TRUE(b.empty());
    }
}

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

class ProxyEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : {"http_proxy", "HTTP_PROXY"}) {
            const char* v = std::getenv(n);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n);
        }
    }
    void TearDown() override
    {
        const char* names[] = {"http_proxy", "HTTP_PROXY"};
        for (size_t i = 0; i < 2; ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(ProxyEnv, SettingsOrEnvironment)
{
    std::string host;
    int32_t port = 0;
    ProxySettings off{"a:1", false};
    EXPECT_FALSE(ReadProxy(host, port, &off));
    ProxySettings on{"a:1", true};
    ASSERT_TRUE(ReadProxy(host, port, &on));
    EXPECT_EQ(host, "a");
    EXPECT_EQ(port, 1);

    EXPECT_FALSE(ReadProxy(host, port));
    setenv("HTTP_PROXY", "http://user:secret@cache.example:3128/", 1);
    ASSERT_TRUE(ReadProxy(host, port));
    EXPECT_EQ(host, "cache.example");
    EXPECT_EQ(port, 3128);
    setenv("http_proxy", "lower.example", 1);
    ASSERT_TRUE(ReadProxy(host, port));
    EXPECT_EQ(host, "lower.example");
    EXPECT_EQ(port, 80);
    setenv("http_proxy", "socks5://s.example:1080", 1);
    EXPECT_FALSE(ReadProxy(host, port));
    // Settings switched off win over the environment.
    EXPECT_FALSE(ReadProxy(host, port, &off));

    CURL* curl = curl_easy_init();
    ASSERT_TRUE(curl);
    EXPECT_TRUE(ApplyProxy(curl, &on));
    EXPECT_FALSE(ApplyProxy(curl, &off));
    EXPECT_FALSE(ApplyProxy(nullptr, &on));
    curl_easy_cleanup(curl);
}

}  // namespace
}  // namespace zib::avtest
