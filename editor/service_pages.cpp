/*
 * Builds web page addresses under the service address read from the settings file, and opens them
 * in the user's browser.
 */
#include "editor/service_pages.h"

#include "editor/upload.h"
#include "platform/ini.h"

#include <QDesktopServices>

namespace zib {

namespace {
const char* const kDefaultAddress = "https://www.lbvideo.invalid/";
}

QString serviceAddress(const IniFile& ini)
{
    return QString::fromStdString(ini.readString("Service", "Address", kDefaultAddress));
}

QUrl servicePageUrl(const IniFile& ini, const QString& page)
{
    QString base = serviceAddress(ini);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base + page);
    const QString scheme = url.scheme().toLower();
    // A URL with no host or a scheme other than http or https gives an empty URL, which
    // openServicePage treats as no address.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    return url;
}

QUrl servicePageUrl(const QString& page)
{
    IniFile ini;
    const QString path = UploadSettings::settingsPath();
    if (!path.isEmpty())
        ini.load(path.toStdString());
    return servicePageUrl(ini, page);
}

bool openServicePage(const QString& page)
{
    const QUrl url = servicePageUrl(page);
    // The check on validity keeps an empty URL away from QDesktopServices.
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace zib
