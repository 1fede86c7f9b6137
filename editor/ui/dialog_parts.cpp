/*
 * Builds the pieces placed with fixed coordinates: a skinned push button moved to a point, and the
 * row of four zoom tool buttons laid out left to right. makeZoomButtons writes each new button
 * through its out-pointers and returns the row's width. The magnifier icons are painted at run
 * time into an 18 x 18 image.
 */
#include "editor/ui/dialog_parts.h"

#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"

#include <QPainter>
#include <QToolButton>

namespace zib {

namespace {

// A magnifier with a minus (zoom in makes the picture smaller) or a plus.
QIcon magnifier(bool plus)
{
    // The lens circle spans 1.5 to 12.5 and the handle runs from its rim to the corner. The
    // horizontal bar is always drawn; the vertical bar is added only for plus.
    QImage img(18, 18, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    p.setPen(QPen(QColor(60, 60, 60), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.5, 11.5), QPointF(16, 16));
    p.setPen(QPen(QColor(30, 30, 30), 1.4));
    p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
    if (plus)
        p.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

QToolButton* speedButton(QWidget* parent, const char* name, const QString& text, const QRect& g)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setGeometry(g);
    // With auto-raise off, the button frame is drawn at all times, not only on hover.
    b->setAutoRaise(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ImageButton* makePushButtonAt(QWidget* parent, const char* name, const QString& caption, QPoint pos)
{
    ImageButton* b = makePushButton(parent, name, caption);
    b->move(pos);
    return b;
}

int makeZoomButtons(QWidget* parent, QPoint pos, QToolButton** actual, QToolButton** fit,
                    QToolButton** zoomIn, QToolButton** zoomOut)
{
    const int h = 26;
    int x = pos.x();
    *actual = speedButton(parent, "btnActual", QStringLiteral("1:1"), QRect(x, pos.y(), 40, h));
    // Each step is the button width plus a 2-pixel gap: 40 + 2.
    x += 42;
    *fit = speedButton(parent, "btnFit", QStringLiteral("Fit"), QRect(x, pos.y(), 40, h));
    x += 42;
    *zoomIn = speedButton(parent, "btnZoomIn", QString(), QRect(x, pos.y(), 30, h));
    (*zoomIn)->setIcon(magnifier(false));
    x += 32;
    *zoomOut = speedButton(parent, "btnZoomOut", QString(), QRect(x, pos.y(), 30, h));
    (*zoomOut)->setIcon(magnifier(true));
    // The last button adds only its width, with no trailing gap, so the row is 42 + 42 + 32 + 30 =
    // 146 pixels wide.
    x += 30;
    return x - pos.x();
}

}  // namespace zib
