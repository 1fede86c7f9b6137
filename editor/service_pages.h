// Pages of the service's web site that the editor opens in the user's
// browser (the download page of the picture and border dialogs).
//
// The site's address is a setting: Address= in the [Service] section of
// the editor's settings file (<user config folder>/editor.ini), an http or
// https address; the default names no real host.
#pragma once

#include <QString>
#include <QUrl>

namespace zib {

class IniFile;

QString serviceAddress(const IniFile& ini);
// The page's address under the service's address, read from the settings
// file; an invalid URL when the setting is not an http or https address.
QUrl servicePageUrl(const QString& page);
QUrl servicePageUrl(const IniFile& ini, const QString& page);

// Opens the page in the user's browser; false when there is no valid
// address or no browser took it.
bool openServicePage(const QString& page);

}  // namespace zib
