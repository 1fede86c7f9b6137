// The capture program's Korean texts: captions, hints and messages are held
// as UTF-16 and converted to code page 949, the code page the program shows
// its texts in.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zib::capture {

// The text in code page 949 (characters that page lacks become '?').
std::string wideToAnsi(std::u16string_view text);
// Code page 949 bytes back to a string for the widgets.
QString ansiToQString(const std::string& cp949);
// A caption as the windows show it: through code page 949 and back.
QString caption(std::u16string_view text);

}  // namespace zib::capture
