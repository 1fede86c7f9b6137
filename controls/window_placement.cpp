#include "controls/window_placement.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace zib {

namespace {

// The area a test put in place; null for the screens' own.
QRect& areaOverrideRef()
{
    static QRect area;
    return area;
}

// Where a span of `length` starting at `start` lies within [low, low + room):
// moved in from the far edge first, then from the near one.
int clampSpan(int start, int length, int low, int room)
{
    start = std::min(start, low + room - length);
    return std::max(start, low);
}

// The window a new window belongs to: its parent's window, else the active
// one; none when neither is on the screen.
QWidget* ownerOf(const QWidget& window)
{
    QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        owner = QApplication::activeWindow();
    if (owner == &window || (owner && !owner->isVisible()))
        return nullptr;
    return owner;
}

}  // namespace

QPoint placedTopLeft(const QSize& size, const QRect& owner, const QRect& available)
{
    const QPoint centred = owner.topLeft() + QPoint((owner.width() - size.width()) / 2,
                                                   (owner.height() - size.height()) / 2);
    return {clampSpan(centred.x(), size.width(), available.x(), available.width()),
            clampSpan(centred.y(), size.height(), available.y(), available.height())};
}

QRect availableArea(const QScreen* screen)
{
    if (!areaOverrideRef().isNull())
        return areaOverrideRef();
    return screen ? screen->availableGeometry() : QRect();
}

void placeOverParent(QWidget& window)
{
    if (!window.isWindow())
        return;
    // The size the window is shown with, as showing it would settle it.
    window.ensurePolished();
    if (!window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
        window.setAttribute(Qt::WA_Resized, false);
    }
    const QWidget* owner = ownerOf(window);
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = availableArea(screen);
    if (available.isEmpty())
        return;
    const QRect over = owner ? owner->frameGeometry() : available;
    window.move(placedTopLeft(window.frameGeometry().size(), over, available));
}

ScopedAvailableArea::ScopedAvailableArea(const QRect& area) : previous_(std::exchange(areaOverrideRef(), area)) {}

ScopedAvailableArea::~ScopedAvailableArea() { areaOverrideRef() = previous_; }

}  // namespace zib
