// Content links: the link settings, finding and decoding the scrambled tail
// of a shop address, and which download addresses may be fetched.
#include "editor/content/content_link.h"
#include "platform/ini.h"

#include <gtest/gtest.h>

using namespace zib;

namespace {

// A shop link as the shop builds it: any address with the scrambled
// download address appended.
QString linkTo(const QString& prefix, const QString& download, const ContentLinkSettings& s)
{
    return prefix + QString::fromLatin1(Encrypt(download.toStdString(), s.key(), s.constants));
}

}  // namespace

TEST(ContentLinkSettings, DefaultsAndIni)
{
    const ContentLinkSettings d;
    EXPECT_EQ(d.key(), 27183);
    EXPECT_EQ(d.marker().size(), 8);
    EXPECT_EQ(d.marker(), QString::fromLatin1(Encrypt("https:", 27183)));
    EXPECT_EQ(d.allowedHost(), "shop.lbvideo.invalid");
    EXPECT_EQ(d.shopPage("mode=drama&grd=").toString(),
              "https://shop.lbvideo.invalid/td_contents.jsp?mode=drama&grd=");
    EXPECT_EQ(d.downloadPage().toString(), "https://shop.lbvideo.invalid/download.jsp");
    EXPECT_EQ(d.pageTimeoutMs, 15000);

    IniFile ini;
    ini.parse("[shop]\nShopAddress=http://127.0.0.1:8080/svc\nLinkKey= 513 \nLinkMarker=AbCdEfGh\n"
              "Multiplier=3\nAddend=1\nMaxBytes=1000\nTimeoutMs=250\nDownloadHost=Cdn.Example\nPageTimeoutMs=400\n");
    const ContentLinkSettings s = ContentLinkSettings::fromIni(ini);
    EXPECT_EQ(s.key(), 513);
    EXPECT_EQ(s.marker(), "AbCdEfGh");
    EXPECT_EQ(s.constants.multiplier, 3);
    EXPECT_EQ(s.constants.addend, 1);
    EXPECT_EQ(s.maxBytes, 1000);
    EXPECT_EQ(s.timeoutMs, 250);
    EXPECT_EQ(s.connectTimeoutMs, d.connectTimeoutMs);
    EXPECT_EQ(s.pageTimeoutMs, 400);
    EXPECT_EQ(s.allowedHost(), "cdn.example");
    EXPECT_EQ(s.shopPage("mode=icon&grd=").toString(), "http://127.0.0.1:8080/svc/td_contents.jsp?mode=icon&grd=");
}

// The key is decimal text; anything else is key 0.
TEST(ContentLinkSettings, KeyText)
{
    const struct {
        const char* text;
        int key;
    } cases[] = {{"0", 0}, {"65535", 65535}, {"65536", 0}, {"-1", 0}, {"12ab", 0}, {"", 0}, {"0x10", 0}, {" 77 ", 77}};
    for (const auto& c : cases) {
        ContentLinkSettings s;
        s.linkKey = QString::fromLatin1(c.text);
        EXPECT_EQ(s.key(), c.key) << c.text;
    }
}

TEST(ContentLink, DecodingStartsAtTheMarker)
{
    const ContentLinkSettings s;
    const QString download = "https://shop.lbvideo.invalid/files/icon_12.zimg";
    const QString link = linkTo("https://shop.lbvideo.invalid/td_contents.jsp?go=", download, s);
    ASSERT_TRUE(link.contains(s.marker()));
    EXPECT_EQ(DecodeContentLink(link, s), download);
    // Text before the marker is ignored, blanks around the tail are trimmed.
    EXPECT_EQ(DecodeContentLink("  javascript:void(0)/" + link.mid(link.indexOf(s.marker())) + "  ", s), download);
    // Without the marker the address is no content link.
    EXPECT_FALSE(DecodeContentLink("https://shop.lbvideo.invalid/td_contents.jsp?mode=icon", s));
    EXPECT_FALSE(ContentLinkTail("abc", ""));
    // An http address packs to another start and needs its own marker.
    EXPECT_FALSE(DecodeContentLink(linkTo("x:", "http://shop.lbvideo.invalid/a.zimg", s), s));
    ContentLinkSettings h = s;
    h.linkMarker = QString::fromLatin1(Encrypt("http:/", s.key()));
    EXPECT_EQ(DecodeContentLink(linkTo("x:", "http://shop.lbvideo.invalid/a.zimg", h), h),
              "http://shop.lbvideo.invalid/a.zimg");
}

TEST(ContentLink, DownloadAddressesThatMayBeFetched)
{
    ContentLinkSettings s;
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://shop.lbvideo.invalid/a.zimg", true},
        {"http://shop.lbvideo.invalid:8080/a.zimg?x=1", true},
        {"HTTPS://SHOP.LBVIDEO.INVALID/a.zimg", true},
        {"https://other.example/a.zimg", false},
        {"https://shop.lbvideo.invalid.evil.example/a.zimg", false},
        {"https://user:pw@shop.lbvideo.invalid/a.zimg", false},
        {"file:///etc/passwd", false},
        {"ftp://shop.lbvideo.invalid/a.zimg", false},
        {"javascript:alert(1)", false},
        {"/a.zimg", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckContentAddress(QUrl(QString::fromLatin1(c.url)), s).isEmpty(), c.ok) << c.url;
    s.downloadHost = "cdn.example";
    EXPECT_TRUE(CheckContentAddress(QUrl("https://cdn.example/a.zimg"), s).isEmpty());
    EXPECT_FALSE(CheckContentAddress(QUrl("https://shop.lbvideo.invalid/a.zimg"), s).isEmpty());
}
