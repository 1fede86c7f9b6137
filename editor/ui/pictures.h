// Pictures of the editor's windows (the caption strip's service button, the
// file list's title, tip and view buttons, link buttons), painted by the
// program itself in the colours of the skin.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace zib {

namespace palette {
inline const QColor kSlate(0x46, 0x4A, 0x55);
inline const QColor kSlateDark(0x33, 0x37, 0x42);
inline const QColor kSlateLight(0x5D, 0x63, 0x71);
inline const QColor kAccent(0xFF, 0x9D, 0x14);
inline const QColor kAccentDark(0xA3, 0x3A, 0x00);
inline const QColor kText(0x34, 0x34, 0x34);
inline const QColor kPaper(0xF3, 0xF3, 0xF3);
}  // namespace palette

// The Korean sans face of the suite at a pixel size.
QFont koreanFont(int pixelSize, bool bold = false);

// A rounded button picture with its caption painted in (state 0 up, 1 down
// or pressed, 2 hot).
QImage roundedButtonPicture(const QString& caption, int width, int height, int state);

// The service button of the main window's caption strip.
QImage servicePicture(bool hot);

// The file list: its title strip, the tip shown while it is empty, and the
// two view buttons (thumbnails, list; state as above).
QImage fileListTitle(int width, int height);
QImage fileListTip(int width, int height);
QImage viewButtonPicture(bool list, int state);

}  // namespace zib
