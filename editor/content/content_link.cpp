/*
 * Reads the shop settings from the Shop section of an ini file. From them it derives the shop's
 * page addresses, the one host that fetches may use, and the marker that identifies a content
 * link. DecodeContentLink finds the marker in an address and decrypts the text from there, using
 * the settings' key and constants, into a download address. CheckContentAddress then returns an
 * empty string when that address may be fetched, or a reason to refuse it.
 */
#include "editor/content/content_link.h"

#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/ini.h"

namespace zib {

namespace {

const char* const kSection = "Shop";

QString iniText(const IniFile& ini, const char* key, const QString& def)
{
    return QString::fromStdString(ini.readString(kSection, key, def.toStdString()));
}

uint16_t iniWord(const IniFile& ini, const char* key, uint16_t def)
{
    // Values outside 0 .. 65535 fall back to the default instead of being truncated; for example,
    // 70000 keeps def.
    const int v = ini.readInteger(kSection, key, def);
    return v >= 0 && v <= 0xFFFF ? uint16_t(v) : def;
}

// The page at a name under the base address (a base without a final "/" is
// taken as a folder all the same).
QUrl pageUnder(const QString& base, const QString& name)
{
    QString b = base.trimmed();
    // Without the added slash, resolving would replace the last path segment: a base ending in
    // /shop with name x.jsp would resolve to /x.jsp instead of /shop/x.jsp.
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    return QUrl(b).resolved(QUrl(name));
}

}  // namespace

ContentLinkSettings ContentLinkSettings::fromIni(const IniFile& ini)
{
    ContentLinkSettings s;
    s.shopAddress = iniText(ini, "ShopAddress", s.shopAddress);
    s.downloadHost = iniText(ini, "DownloadHost", s.downloadHost);
    s.linkKey = iniText(ini, "LinkKey", s.linkKey);
    s.linkMarker = iniText(ini, "LinkMarker", s.linkMarker);
    s.constants.multiplier = iniWord(ini, "Multiplier", s.constants.multiplier);
    s.constants.addend = iniWord(ini, "Addend", s.constants.addend);
    // A missing key reads as the current default, and zero or negative values are ignored, so each
    // limit stays positive.
    const int maxBytes = ini.readInteger(kSection, "MaxBytes", int(s.maxBytes));
    if (maxBytes > 0)
        s.maxBytes = maxBytes;
    const int connect = ini.readInteger(kSection, "ConnectTimeoutMs", s.connectTimeoutMs);
    if (connect > 0)
        s.connectTimeoutMs = connect;
    const int timeout = ini.readInteger(kSection, "TimeoutMs", s.timeoutMs);
    if (timeout > 0)
        s.timeoutMs = timeout;
    const int page = ini.readInteger(kSection, "PageTimeoutMs", s.pageTimeoutMs);
    if (page > 0)
        s.pageTimeoutMs = page;
    return s;
}

ContentLinkSettings ContentLinkSettings::load()
{
    IniFile ini;
    const std::string dir = userConfigDir();
    // With no user config folder the ini stays empty, and every setting keeps its default.
    if (!dir.empty())
        ini.load(dir + "/editor.ini");
    return fromIni(ini);
}

uint16_t ContentLinkSettings::key() const
{
    bool ok = false;
    // Only decimal text is accepted; text that is not a number, or a value above 65535, gives key
    // 0.
    const uint v = linkKey.trimmed().toUInt(&ok, 10);
    return ok && v <= 0xFFFF ? uint16_t(v) : 0;
}

QString ContentLinkSettings::marker() const
{
    // A marker set in the ini wins; otherwise the marker is "https:" encrypted with the link key
    // and constants.
    if (!linkMarker.trimmed().isEmpty())
        return linkMarker.trimmed();
    return QString::fromLatin1(Encrypt("https:", key(), constants));
}

QUrl ContentLinkSettings::shopPage(const QString& query) const
{
    QUrl u = pageUnder(shopAddress, QStringLiteral("td_contents.jsp"));
    u.setQuery(query);
    return u;
}

QUrl ContentLinkSettings::downloadPage() const
{
    return pageUnder(shopAddress, QStringLiteral("download.jsp"));
}

QString ContentLinkSettings::allowedHost() const
{
    const QString h = downloadHost.trimmed();
    // Both sources are lowered because CheckContentAddress compares against the lowered host of
    // the address.
    if (!h.isEmpty())
        return h.toLower();
    return QUrl(shopAddress.trimmed()).host().toLower();
}

std::optional<QString> ContentLinkTail(const QString& address, const QString& marker)
{
    // An empty marker would be found at the start of every address, so it matches none.
    if (marker.isEmpty())
        return std::nullopt;
    const qsizetype at = address.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // The tail starts at the first occurrence of the marker and includes the marker, so the marker
    // is decrypted along with the rest.
    return address.mid(at).trimmed();
}

std::optional<QString> DecodeContentLink(const QString& address, const ContentLinkSettings& s)
{
    const auto tail = ContentLinkTail(address, s.marker());
    if (!tail)
        return std::nullopt;
    // The cipher works on ANSI code-page bytes rather than UTF-8, so the tail is converted before
    // decrypting and the result converted back.
    const std::string packed = toAnsi(tail->toStdString());
    const std::string plain = Decrypt(packed, s.key(), s.constants);
    return QString::fromStdString(fromAnsi(plain));
}

QString CheckContentAddress(const QUrl& url, const ContentLinkSettings& s)
{
    if (!url.isValid() || url.isRelative())
        return QStringLiteral("not an address");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("scheme %1 is not fetched").arg(scheme);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("an address with a user name is not fetched");
    const QString allowed = s.allowedHost();
    // An empty allowed host refuses every address instead of allowing any; host case is ignored on
    // both sides.
    if (allowed.isEmpty() || url.host().toLower() != allowed)
        return QStringLiteral("host %1 is not the shop's").arg(url.host());
    return {};
}

}  // namespace zib
