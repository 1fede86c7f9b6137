// Content links of the shop pages.
//
// A shop page offers a content file through an address that carries its
// download address scrambled (see encrypt.h): the link contains the marker,
// and the letters from the marker's first character to the end decode to the
// download address.  The key, the scrambler's constants and the marker are
// shared with the shop, so they are settings ([Shop] in the editor's
// settings file) whose defaults match the shop's.  The scrambling hides
// addresses from casual reading and nothing more: a decoded address is
// outside data and is fetched only when it passes CheckContentAddress.
#pragma once

#include "editor/content/encrypt.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace zib {

class IniFile;

struct ContentLinkSettings {
    // ShopAddress=  the web service's base address; the shop page and the
    // download page lie under it.  The default host is a placeholder.
    QString shopAddress = QStringLiteral("https://shop.lbvideo.invalid/");
    // DownloadHost=  the only host content files are fetched from; empty
    // means the shop's own host.
    QString downloadHost;
    // LinkKey=  decimal text; anything that is not a number from 0 to 65535
    // counts as 0.
    QString linkKey = QStringLiteral("27183");
    // LinkMarker=  eight letters; empty means the packed form of "https:"
    // under the key, which every scrambled https address starts with.
    QString linkMarker;
    // Multiplier=, Addend=  the scrambler's constants.
    ScramblerConstants constants;
    // MaxBytes=  largest content file fetched.
    qint64 maxBytes = 8 * 1024 * 1024;
    // ConnectTimeoutMs=, TimeoutMs=  for connecting and for the whole fetch.
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
    // PageTimeoutMs=  how long the shop page may take to arrive before the
    // dialogs show that the shop cannot be reached.
    int pageTimeoutMs = 15000;

    static ContentLinkSettings fromIni(const IniFile& ini);
    // The [Shop] section of <user config folder>/editor.ini.
    static ContentLinkSettings load();

    uint16_t key() const;
    QString marker() const;
    // The shop page "td_contents.jsp" with the query, e.g. "mode=drama&grd=".
    QUrl shopPage(const QString& query) const;
    // The service's download page "download.jsp".
    QUrl downloadPage() const;
    // The host content may come from (lower case).
    QString allowedHost() const;
};

// The part of an address from the first character of the marker to its end,
// trimmed of surrounding blanks; nothing when the address does not contain
// the marker.
std::optional<QString> ContentLinkTail(const QString& address, const QString& marker);

// The download address scrambled into a content link: its tail from the
// marker, in the ANSI code page, decrypted with the settings' key.  Nothing
// when the address is not a content link.
std::optional<QString> DecodeContentLink(const QString& address, const ContentLinkSettings& s);

// Whether a content file may be fetched from this address: http or https,
// a host equal to the allowed host, no user name or password.  Returns an
// empty text when it may, else why not.
QString CheckContentAddress(const QUrl& url, const ContentLinkSettings& s);

}  // namespace zib
