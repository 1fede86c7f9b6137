/*
 * Sends the editor's links to one replaceable opener and builds addresses on the service's web
 * site. openUrl lets through only valid http or https addresses that have a host. It then calls
 * the opener kept in a function-local static, or QDesktopServices when that opener is empty.
 * serviceAddress reads editor.ini on every call, and serviceUrl joins a page onto the path of that
 * address.
 */
#include "editor/url_opener.h"

#include "platform/folders.h"
#include "platform/ini.h"

#include <QDesktopServices>

#include <utility>

namespace zib {

namespace {
UrlOpener& openerRef()
{
    static UrlOpener opener;
    return opener;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
}  // namespace

UrlOpener setUrlOpener(UrlOpener opener) { return std::exchange(openerRef(), std::move(opener)); }

void openUrl(const QUrl& url)
{
    if (!isWebAddress(url))
        return;
    // An empty std::function tests false, so after setUrlOpener({}) links go to QDesktopServices.
    if (const UrlOpener& o = openerRef()) {
        o(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

QString serviceAddress()
{
    QString address = QString::fromUtf8(kDefaultServiceAddress);
    const std::string dir = userConfigDir();
    if (!dir.empty()) {
        IniFile ini;
        if (ini.load(dir + "/editor.ini")) {
            const QString set = QString::fromStdString(ini.readString("Service", "Address")).trimmed();
            if (isWebAddress(QUrl(set)))
                address = set;
        }
    }
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QUrl serviceUrl(const QString& path)
{
    // The page goes at the end of the address's path; a query or a fragment
    // of the address stays behind it.
    QUrl url(serviceAddress());
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path, QUrl::TolerantMode);
    return url;
}

}  // namespace zib
