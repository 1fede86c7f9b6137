// Qt's own texts (the buttons of message boxes, the file dialog) in Korean,
// as the programs' own texts are.  Each program installs the translation
// once, right after its application object exists.
#pragma once

#include <QString>

class QTranslator;

namespace zib {

// Where Debian keeps Qt 6's translations (Qt's own translations path).
QString qtTranslationsFolder();

// Loads Qt's Korean translation (qtbase_ko.qm) from folder into the running
// application.  The translator belongs to the application; it is returned
// so that a caller may take it out again.  A missing or unreadable file is
// no error: Qt's texts stay English, and null is returned.
QTranslator* installQtKorean(const QString& folder = qtTranslationsFolder());

}  // namespace zib
