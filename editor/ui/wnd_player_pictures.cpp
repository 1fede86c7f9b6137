/*
 * Paints the preview player's and the gauges' pictures at run time with QPainter and wraps some of
 * them in widgets. Each picture function starts from a transparent image made by blank(), turns on
 * antialiasing and draws shapes scaled to that image. playerGlyphPicture paints a gradient rounded
 * button and hands an inset box to drawGlyph, which sizes every glyph in units of half the box's
 * shorter side. makePlayerButton and makeMarker turn these images into ImageButton and QLabel
 * widgets, and PaintBox with paintGaugeFrame lets a caller paint the range gauge through a
 * callback.
 */
#include "editor/ui/wnd_player_pictures.h"

#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zib {

namespace {

// Colours shared by the button states, the cut picture and the markers; playerGlyphPicture starts
// from the slate ones and swaps in others per state.
const QColor kSlateTop(0x5D, 0x63, 0x71);
const QColor kSlateBottom(0x46, 0x4A, 0x55);
const QColor kBorder(0x33, 0x37, 0x42);
const QColor kAccent(0xFF, 0x9D, 0x14);
const QColor kAccentDark(0xA3, 0x3A, 0x00);
const QColor kGlyph(0xE8, 0xEA, 0xEF);
const QColor kYellow(0xFF, 0xD8, 0x2A);
const QColor kGreen(0x3C, 0xC8, 0x5A);

// A fully transparent ARGB32 image, so whatever lies outside the rounded corners and glyph shapes
// shows the widget behind it.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Draws one glyph centred in r, filled or stroked in c. Lengths are multiples of s, so the same
// code scales to any button size.
void drawGlyph(QPainter& p, PlayerGlyph g, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double cx = r.center().x(), cy = r.center().y();
    const double s = std::min(r.width(), r.height()) * 0.5;  // half size of the glyph box
    // A filled triangle with its upright edge at x0, height 2h, and its tip 1.2h away in direction
    // dir (1 right, -1 left). For the default 28 x 24 button the box is 22 x 18, s = 9, and Play's
    // tip lands at cx - 4.05 + 8.1 = cx + 4.05, so the triangle is centred.
    auto tri = [&](double x0, double dir, double h) {
        QPainterPath path;
        path.moveTo(x0, cy - h);
        path.lineTo(x0 + dir * h * 1.2, cy);
        path.lineTo(x0, cy + h);
        path.closeSubpath();
        p.drawPath(path);
    };
    // Round-capped stroke used by the outlined glyphs; the filled ones (Play, Pause, the arrows)
    // keep the brush set above.
    QPen pen(c, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    switch (g) {
    case PlayerGlyph::Play:
        tri(cx - s * 0.45, 1, s * 0.75);
        break;
    case PlayerGlyph::Pause:
        // Two bars 0.38s wide with a gap of 0.34s between them, spanning 1.4s in height.
        p.drawRect(QRectF(cx - s * 0.55, cy - s * 0.7, s * 0.38, s * 1.4));
        p.drawRect(QRectF(cx + s * 0.17, cy - s * 0.7, s * 0.38, s * 1.4));
        break;
    case PlayerGlyph::Back:
        tri(cx, -1, s * 0.6);
        // The second left-pointing triangle sits 0.72s to the right, so the pair reads as a double
        // arrow.
        tri(cx + s * 0.72, -1, s * 0.6);
        break;
    case PlayerGlyph::Forward:
        tri(cx, 1, s * 0.6);
        tri(cx - s * 0.72, 1, s * 0.6);
        break;
    case PlayerGlyph::SetStart:
    case PlayerGlyph::SetEnd: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // d flips the bracket: for SetStart the upright is at cx - 0.5s with its arms and the
        // green dot to the right; for SetEnd everything is mirrored.
        const double d = g == PlayerGlyph::SetStart ? 1 : -1;
        const double x = cx - d * s * 0.5;
        p.drawLine(QPointF(x, cy - s * 0.75), QPointF(x, cy + s * 0.75));
        p.drawLine(QPointF(x, cy - s * 0.75), QPointF(x + d * s * 0.4, cy - s * 0.75));
        p.drawLine(QPointF(x, cy + s * 0.75), QPointF(x + d * s * 0.4, cy + s * 0.75));
        // The dot is filled in kGreen whatever colour c is, so it stays green in every state.
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(cx + d * s * 0.35, cy), s * 0.28, s * 0.28);
        break;
    }
    case PlayerGlyph::Reset: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF arc(cx - s * 0.65, cy - s * 0.65, s * 1.3, s * 1.3);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and runs 280,
        // leaving an 80-degree gap near the top right where the arrowhead goes.
        p.drawArc(arc, 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath head;
        const double hx = cx + s * 0.33, hy = cy - s * 0.56;
        head.moveTo(hx - s * 0.1, hy - s * 0.38);
        head.lineTo(hx + s * 0.42, hy + s * 0.05);
        head.lineTo(hx - s * 0.16, hy + s * 0.28);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case PlayerGlyph::RangeEntry: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A clock face: a circle with a hand pointing up and a shorter one pointing right and
        // slightly down.
        p.drawEllipse(QPointF(cx, cy), s * 0.7, s * 0.7);
        p.drawLine(QPointF(cx, cy), QPointF(cx, cy - s * 0.45));
        p.drawLine(QPointF(cx, cy), QPointF(cx + s * 0.35, cy + s * 0.1));
        break;
    }
    case PlayerGlyph::Previous:
        tri(cx + s * 0.35, -1, s * 0.6);
        break;
    case PlayerGlyph::Next:
        tri(cx - s * 0.35, 1, s * 0.6);
        break;
    case PlayerGlyph::ZoomIn:
    case PlayerGlyph::ZoomOut: {
        // A magnifier with a minus (smaller picture) or a plus (larger).
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF o(cx - s * 0.15, cy - s * 0.15);
        p.drawEllipse(o, s * 0.5, s * 0.5);
        p.drawLine(QPointF(o.x() + s * 0.36, o.y() + s * 0.36), QPointF(cx + s * 0.7, cy + s * 0.7));
        p.drawLine(QPointF(o.x() - s * 0.25, o.y()), QPointF(o.x() + s * 0.25, o.y()));
        if (g == PlayerGlyph::ZoomOut)
            p.drawLine(QPointF(o.x(), o.y() - s * 0.25), QPointF(o.x(), o.y() + s * 0.25));
        break;
    }
    case PlayerGlyph::Actual: {
        QFont f("DejaVu Sans");
        // The "1:1" text scales with the box: for s = 9 the pixel size is int(9.9) = 9.
        f.setPixelSize(int(s * 1.1));
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, "1:1");
        break;
    }
    case PlayerGlyph::Fit: {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Four corner marks at plus or minus a from the centre; each draws two arms of length b
        // back toward the centre, one horizontal and one vertical.
        const double a = s * 0.75, b = s * 0.3;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const QPointF corner(cx + sx * a, cy + sy * a);
                p.drawLine(corner, QPointF(corner.x() - sx * b, corner.y()));
                p.drawLine(corner, QPointF(corner.x(), corner.y() - sy * b));
            }
        break;
    }
    }
}

}  // namespace

QImage markerPicture(MarkerKind kind)
{
    // The points are inset by 0.3 px so the antialiased outline stays inside the 7 x 8 image, and
    // the tip at x = 3.5 is the centre of column 3, the hot spot.
    QImage img = blank(7, 8);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = kind == MarkerKind::Progress ? kYellow : kGreen;
    // The outline is the fill made darker, so yellow and green markers each get a matching edge.
    p.setPen(QPen(fill.darker(170), 0.8));
    p.setBrush(fill);
    QPainterPath path;
    if (kind == MarkerKind::Progress) {
        // Under the gauge, pointing up at it.
        path.moveTo(3.5, 0.3);
        path.lineTo(6.7, 4.2);
        path.lineTo(6.7, 7.7);
        path.lineTo(0.3, 7.7);
        path.lineTo(0.3, 4.2);
    } else {
        // Over the gauge, pointing down at it.
        path.moveTo(0.3, 0.3);
        path.lineTo(6.7, 0.3);
        path.lineTo(6.7, 3.8);
        path.lineTo(3.5, 7.7);
        path.lineTo(0.3, 3.8);
    }
    path.closeSubpath();
    p.drawPath(path);
    return img;
}

QImage playerGlyphPicture(PlayerGlyph glyph, int state, int width, int height)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // States other than 1, 2 and 3 keep these up colours; the disabled state keeps the normal
    // border.
    QColor top = kSlateTop, bottom = kSlateBottom, border = kBorder, glyphColour = kGlyph;
    if (state == 1) {
        top = kAccent;
        bottom = kAccent.darker(115);
        border = kAccentDark;
        glyphColour = Qt::white;
    } else if (state == 2) {
        top = QColor(0x6B, 0x72, 0x82);
        bottom = QColor(0x52, 0x58, 0x66);
        border = kAccent;
    } else if (state == 3) {
        top = QColor(0x8A, 0x8D, 0x94);
        bottom = QColor(0x7A, 0x7D, 0x84);
        glyphColour = QColor(0xB4, 0xB6, 0xBB);
    }
    // A vertical gradient from top to bottom over the image's full height.
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(border, 1));
    // The half-pixel inset puts the 1 px pen on pixel centres, so the border is crisp and wholly
    // inside the image.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    // The glyph box is inset 3 px from each edge, leaving room for the border.
    drawGlyph(p, glyph, QRectF(3, 3, width - 6, height - 6), glyphColour);
    return img;
}

ImageButton* makePlayerButton(QWidget* parent, const char* name, PlayerGlyph glyph, const QString& tip, int width,
                             int height)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    // The four state pictures map onto ImageButton's up, down, active (hovered) and disabled
    // images, in playerGlyphPicture's state numbering 0 to 3.
    b->setImageUp(playerGlyphPicture(glyph, 0, width, height));
    b->setImageDown(playerGlyphPicture(glyph, 1, width, height));
    b->setImageActive(playerGlyphPicture(glyph, 2, width, height));
    b->setImageDisable(playerGlyphPicture(glyph, 3, width, height));
    // Zero offsets keep the picture in place while the button is pressed.
    b->setOffsetX(0);
    b->setOffsetY(0);
    b->setCursor(Qt::PointingHandCursor);
    // An empty tip leaves the button's tool tip as it was.
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// Same rounded-button look as playerGlyphPicture at a fixed 29 x 28; blink swaps the slate
// gradient and border for the accent ones and draws the scissors in white.
QImage cutPicture(bool blink)
{
    QImage img = blank(29, 28);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 28);
    g.setColorAt(0, blink ? kAccent : kSlateTop);
    g.setColorAt(1, blink ? kAccent.darker(120) : kSlateBottom);
    p.setBrush(g);
    p.setPen(QPen(blink ? kAccentDark : kBorder, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, 28, 27), 5, 5);
    // Scissors.
    const QColor c = blink ? Qt::white : kGlyph;
    QPen pen(c, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 19), 3.2, 3.2);
    p.drawEllipse(QPointF(20, 19), 3.2, 3.2);
    p.drawLine(QPointF(11.3, 16.6), QPointF(19.5, 5.5));
    p.drawLine(QPointF(17.7, 16.6), QPointF(9.5, 5.5));
    return img;
}

QImage idlePicture()
{
    QImage img = blank(120, 86);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A film frame with a play mark, in soft greys on the panel.
    const QColor frame(0x9A, 0x9D, 0xA4), hole(0xDD, 0xDD, 0xDD);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(QRectF(20, 6, 80, 56), 6, 6);
    p.setBrush(hole);
    // Six sprocket holes along the top and bottom edges of the frame, 12.5 px apart.
    for (int i = 0; i < 6; ++i) {
        p.drawRoundedRect(QRectF(25 + i * 12.5, 9, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(25 + i * 12.5, 54, 7, 5), 1.5, 1.5);
    }
    // The play triangle is filled with the hole colour, since the brush is still the one set for
    // the holes.
    QPainterPath tri;
    tri.moveTo(52, 23);
    tri.lineTo(71, 34);
    tri.lineTo(52, 45);
    tri.closeSubpath();
    p.drawPath(tri);
    QFont f("DejaVu Sans");
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    // The caption is drawn in the frame colour in the 18 px strip below the frame.
    p.setPen(frame);
    p.drawText(QRect(0, 66, 120, 18), Qt::AlignCenter, "Kinemark");
    return img;
}

QLabel* makeColourLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                        const QColor& colour)
{
    // The label comes from makeLabel; only its WindowText colour is changed afterwards.
    QLabel* l = makeLabel(parent, name, text, geometry);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

QLabel* makeMarker(QWidget* parent, const char* name, MarkerKind kind, int tag, const QString& toolTip)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(QPixmap::fromImage(markerPicture(kind)));
    l->resize(7, 8);
    // The tag is kept as a dynamic property, so handlers can read it back with property("tag") to
    // tell the markers apart.
    l->setProperty("tag", tag);
    l->setToolTip(toolTip);
    // The horizontal-resize cursor over the marker.
    l->setCursor(Qt::SizeHorCursor);
    return l;
}

PaintBox::PaintBox(QWidget* parent, const char* name, std::function<void(QPainter&, const QRect&)> paint)
    : QWidget(parent), paint_(std::move(paint))
{
    setObjectName(name);
}

// Each paint hands the callback a painter on this widget and the widget's whole rectangle; the
// callback draws everything, including the background.
void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_(p, rect());
}

void paintGaugeFrame(QPainter& p, const QRect& r)
{
    // The left and top edges are drawn in one colour and the right and bottom in another over the
    // filled background, which gives the frame its sunken look.
    p.fillRect(r, QColor(winColorRgb(0x71635D)));
    p.setPen(QColor(winColorRgb(0x554A46)));
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(QColor(winColorRgb(0x7A6966)));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

QString longHint(const char* hint)
{
    // For example "Play|Starts playback" has its bar at index 4 and yields "Starts playback"; a
    // hint with no bar is returned whole.
    const QString h = QString::fromUtf8(hint);
    const int bar = h.indexOf('|');
    return bar < 0 ? h : h.mid(bar + 1);
}

}  // namespace zib
