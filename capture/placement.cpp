/*
 * Places the tool bar and the preview window on the screen. The screen size comes from a settable
 * provider, otherwise from the primary screen, otherwise a fixed 1024 x 768.
 */
#include "capture/placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace zib::capture {

namespace {
std::function<QSize()>& providerRef()
{
    static std::function<QSize()> p;
    return p;
}
}  // namespace

QSize screenSize()
{
    if (const auto& p = providerRef())
        return p();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return QSize(1024, 768);
}

std::function<QSize()> setScreenSizeProvider(std::function<QSize()> provider)
{
    // std::exchange puts the new provider in and returns the old one, so a test can restore it
    // afterwards.
    return std::exchange(providerRef(), std::move(provider));
}

QPoint placeBottomRight(QSize screen, QSize main)
{
    return QPoint(screen.width() - main.width(), screen.height() - main.height());
}

CentredPlacement placeWindowsCentred(QSize screen, QSize view, QSize main)
{
    // Integer division toward zero, as the layout rules ask.
    const int w = std::max(view.width(), main.width());
    CentredPlacement p;
    // Example: a 1024x768 screen, a 640x480 view and a 600x100 tool bar give view (192, 94) and
    // tool bar (212, 574). A tool bar wider than the view starts left of it.
    p.view.setX((screen.width() - w) / 2);
    p.view.setY((screen.height() - (view.height() + main.height())) / 2);
    p.main.setX(p.view.x() + (view.width() - main.width()) / 2);
    p.main.setY(p.view.y() + view.height());
    return p;
}

}  // namespace zib::capture
