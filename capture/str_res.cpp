/*
 * Converts between UTF-16 texts and code page 949 bytes, going through UTF-8 with convertCodePage.
 * caption makes the round trip so widgets show only what that page holds.
 */
#include "capture/str_res.h"

#include "platform/codepage.h"

namespace zib::capture {

std::string wideToAnsi(std::u16string_view text)
{
    const QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
    return convertCodePage(s.toStdString(), "UTF-8", "CP949");
}

QString ansiToQString(const std::string& cp949)
{
    return QString::fromStdString(convertCodePage(cp949, "CP949", "UTF-8"));
}

QString caption(std::u16string_view text) { return ansiToQString(wideToAnsi(text)); }

}  // namespace zib::capture
