// Where the tool bar and the preview window go on the screen.  The screen
// size is that of the primary screen; tests put in their own.
#pragma once

#include <QPoint>
#include <QSize>

#include <functional>

namespace zib::capture {

// The size of the primary screen (through the provider when one is set).
QSize screenSize();
// Replaces the provider (an empty one restores the real screen); returns the
// previous one.
std::function<QSize()> setScreenSizeProvider(std::function<QSize()> provider);

// The tool bar in the bottom-right corner.
QPoint placeBottomRight(QSize screen, QSize main);

struct CentredPlacement {
    QPoint view;  // top-left of the preview window
    QPoint main;  // top-left of the tool bar, under the preview window
};
// The preview window and the tool bar under it, centred together.
CentredPlacement placeWindowsCentred(QSize screen, QSize view, QSize main);

}  // namespace zib::capture
