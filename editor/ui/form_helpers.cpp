/*
 * Creates named child widgets with fixed geometry for the hand-laid forms. Panels and backgrounds
 * are coloured through the Window palette role. Push buttons take four skin images by name. Glyph
 * buttons take four images painted by glyphButtonImage, one per look index: a rounded box with a
 * vertical gradient and a light glyph centred on it.
 */
#include "editor/ui/form_helpers.h"

#include "controls/image_button.h"
#include "controls/skin.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace zib {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

void fillBackground(QWidget* w, const QColor& colour)
{
    // Without auto-fill, a plain child QWidget does not paint the palette's Window colour.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

QWidget* makePanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    fillBackground(w, colour);
    return w;
}

ImageButton* makePushButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(skinImage("push_up"));
    b->setImageDown(skinImage("push_down"));
    b->setImageActive(skinImage("push_hover"));
    b->setImageDisable(skinImage("push_disable"));
    b->setCaption(caption);
    b->setOffsetX(1);
    b->setOffsetY(1);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QImage glyphButtonImage(Glyph glyph, QSize size, int look)
{
    // The transparent fill keeps the corners outside the rounded box clear.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // look must be 0 to 3, because it indexes these four-entry colour arrays.
    const QColor top[] = {QColor(0x5A, 0x60, 0x6E), QColor(0xFF, 0x9D, 0x14), QColor(0x6A, 0x72, 0x84),
                          QColor(0xB8, 0xBB, 0xC2)};
    const QColor bottom[] = {QColor(0x33, 0x37, 0x42), QColor(0xA3, 0x3A, 0x00), QColor(0x44, 0x4A, 0x58),
                             QColor(0x9C, 0x9F, 0xA8)};
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top[look]);
    g.setColorAt(1, bottom[look]);
    // The half-pixel inset puts the 1-pixel outline on pixel centres inside the image.
    const QRectF box = QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    p.setPen(QColor(0x26, 0x29, 0x31));
    p.setBrush(g);
    p.drawRoundedRect(box, 3, 3);

    const QColor glyphColour = look == 3 ? QColor(0xE6, 0xE6, 0xE6) : QColor(0xF2, 0xF3, 0xF6);
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColour);
    // The pressed look shifts the glyph half a pixel right and down.
    const double cx = size.width() / 2.0 + (look == 1 ? 0.5 : 0.0);
    const double cy = size.height() / 2.0 + (look == 1 ? 0.5 : 0.0);
    // The glyph scale is 32% of the shorter side; a 24 x 20 button gives h = 6.4.
    const double h = std::min(size.width(), size.height()) * 0.32;
    // The tip is at x + dir x 0.9h and the base is 2h tall at x - dir x 0.6h, so dir 1 points
    // right and -1 points left. With x = 12 and h = 6.4, dir 1 puts the tip at 17.76 and the base
    // at 8.16.
    auto triangle = [&](double x, double dir) {
        QPainterPath t;
        t.moveTo(x + dir * h * 0.9, cy);
        t.lineTo(x - dir * h * 0.6, cy - h);
        t.lineTo(x - dir * h * 0.6, cy + h);
        t.closeSubpath();
        p.drawPath(t);
    };
    // The same shape turned upright: dir 1 points down, because y grows downwards, and -1 points
    // up.
    auto vertical = [&](double dir) {
        QPainterPath t;
        t.moveTo(cx, cy + dir * h * 0.9);
        t.lineTo(cx - h, cy - dir * h * 0.6);
        t.lineTo(cx + h, cy - dir * h * 0.6);
        t.closeSubpath();
        p.drawPath(t);
    };
    switch (glyph) {
    case Glyph::First:
        // The bar spans cx - 1.2h to cx - 0.85h. The triangle is shifted 0.2h right, so its left
        // tip at cx - 0.7h sits just right of the bar.
        p.drawRect(QRectF(cx - h * 1.2, cy - h, h * 0.35, 2 * h));
        triangle(cx + h * 0.2, -1);
        break;
    case Glyph::Prev: triangle(cx, -1); break;
    case Glyph::Next: triangle(cx, 1); break;
    case Glyph::Last:
        // This mirrors First: the bar spans cx + 0.85h to cx + 1.2h and the tip reaches cx + 0.7h.
        p.drawRect(QRectF(cx + h * 0.85, cy - h, h * 0.35, 2 * h));
        triangle(cx - h * 0.2, 1);
        break;
    case Glyph::Up: vertical(-1); break;
    case Glyph::Down: vertical(1); break;
    // Play draws the same triangle as Next.
    case Glyph::Play: triangle(cx, 1); break;
    // A square 1.6h on a side, centred.
    case Glyph::Stop: p.drawRect(QRectF(cx - h * 0.8, cy - h * 0.8, h * 1.6, h * 1.6)); break;
    }
    return img;
}

ImageButton* makeGlyphButton(QWidget* parent, const char* name, Glyph glyph, QSize size)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(glyphButtonImage(glyph, size, 0));
    b->setImageDown(glyphButtonImage(glyph, size, 1));
    b->setImageActive(glyphButtonImage(glyph, size, 2));
    b->setImageDisable(glyphButtonImage(glyph, size, 3));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace zib
