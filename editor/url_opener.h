// Pages of the service's web site open in the desktop's browser.  Every link
// of the editor goes through one opener, which tests replace to see the
// address.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace zib {

using UrlOpener = std::function<void(const QUrl&)>;

// Replaces the opener (an empty one restores the desktop's browser);
// returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);
// Opens the address (QDesktopServices unless replaced).  Only http and https
// addresses are opened.
void openUrl(const QUrl& url);

// The address of the service's web site without a trailing "/": Address= in
// the [Service] section of the editor's settings file, when it is an http or
// https address; otherwise the placeholder kDefaultServiceAddress.
inline constexpr const char* kDefaultServiceAddress = "https://www.lbvideo.invalid";
QString serviceAddress();
// A page of the service's web site: the path ("/contents.jsp") added to the
// address's path; the address's query and fragment stay as they are
// ("https://svc.example/app?lang=ko" gives
// "https://svc.example/app/contents.jsp?lang=ko").
QUrl serviceUrl(const QString& path);

}  // namespace zib
