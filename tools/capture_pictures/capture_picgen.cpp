// Paints the pictures of the capture program Grabbet: the tool bar's
// background (with the strip panel below it), its picture buttons, the
// recording stand-in of the strip, and the nine frame pieces and two title
// buttons of the preview window.  Writes each as PNG into the output folder
// and a C++ source that embeds the PNG bytes.
//
// Pixels of colour #FF00FF (fuchsia) are outside the window: the program cuts
// them out of its window shape.  All other pixels are opaque.
//
// usage: zib_capture_picgen <output folder>
#include "tools/picture_gen/picture_gen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

using zib::picgen::blank;
using zib::picgen::opaque;
using zib::picgen::Picture;
using zib::picgen::uiFont;

// The tool bar: 350 wide, 64 high when folded, 176 with the strip panel.
constexpr int kBarWidth = 350;
constexpr int kBarHeight = 64;
constexpr int kBackHeight = 176;

const QColor kFuchsia(0xFF, 0x00, 0xFF);
const QColor kSlateTop(0x4E, 0x55, 0x64);
const QColor kSlateBottom(0x30, 0x34, 0x3E);
const QColor kPanel(0x3A, 0x3F, 0x4A);
const QColor kPanelDark(0x2A, 0x2E, 0x37);
const QColor kAccent(0xFF, 0x9D, 0x14);
const QColor kGlyph(0xE8, 0xEA, 0xEF);
const QColor kRecord(0xE0, 0x2B, 0x2B);
const QColor kSilverTop(0xEE, 0xF0, 0xF4);
const QColor kSilverBottom(0xC6, 0xCB, 0xD5);
const QColor kSilverEdge(0x8E, 0x94, 0xA1);

// Every pixel that is not well inside the shape becomes fuchsia, every other
// one opaque: antialiased edges would leave pink seams on the cut-out.
void cutOutside(QImage& img, const QPainterPath& shape)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!shape.contains(QPointF(x + 0.5, y + 0.5)))
                img.setPixelColor(x, y, kFuchsia);
}

QPainterPath roundedRect(const QRectF& r, double tl, double tr, double br, double bl)
{
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

// The tool bar and its strip panel.  The bar is a rounded slab; the panel
// hangs below it, a little narrower, so that the folded bar keeps its shape.
// It is painted on its own dark rim colour, so that the smoothed edges of the
// rounded corners blend into that rim and never into the cut-out colour;
// what lies outside is cut out afterwards.
QImage back()
{
    QImage img = opaque(kBarWidth, kBackHeight, kPanelDark.darker(130));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath bar = roundedRect(QRectF(0, 0, kBarWidth, kBarHeight), 12, 12, 12, 12);
    const QPainterPath panel = roundedRect(QRectF(8, kBarHeight - 14, kBarWidth - 16, kBackHeight - kBarHeight + 14),
                                           0, 0, 10, 10);

    QLinearGradient pg(0, kBarHeight, 0, kBackHeight);
    pg.setColorAt(0, kPanelDark);
    pg.setColorAt(0.15, kPanel);
    pg.setColorAt(1, kPanel.darker(115));
    p.fillPath(panel, pg);
    p.setPen(QPen(kPanelDark.darker(130), 1));
    p.drawPath(panel);

    QLinearGradient g(0, 0, 0, kBarHeight);
    g.setColorAt(0, kSlateTop);
    g.setColorAt(1, kSlateBottom);
    p.fillPath(bar, g);
    // A thin highlight on the top edge and an orange line under the buttons.
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    p.drawLine(QPointF(12, 1.5), QPointF(kBarWidth - 12, 1.5));
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(70, kBarHeight - 6), QPointF(214, kBarHeight - 6));

    // Word mark.
    p.setFont(uiFont(13, true));
    p.setPen(kGlyph);
    p.drawText(QRect(252, 30, 92, 20), Qt::AlignLeft | Qt::AlignVCenter, "Grabbet");

    // Recesses behind the four thumbnail boxes.
    p.setPen(Qt::NoPen);
    p.setBrush(kPanelDark);
    for (int k = 0; k < 4; ++k)
        p.drawRoundedRect(QRectF(34 + 73 * k - 2, 74 - 2, 67 + 4, 46 + 4), 3, 3);
    p.end();

    QPainterPath shape = bar.united(panel);
    cutOutside(img, shape);
    return img;
}

// A round glass button face (up or hot) on which a glyph is drawn.
void buttonFace(QPainter& p, const QRectF& r, bool hot, const QColor& base)
{
    QRadialGradient g(r.center().x(), r.top() + r.height() * 0.3, r.width() * 0.7);
    g.setColorAt(0, hot ? base.lighter(140) : base.lighter(115));
    g.setColorAt(1, hot ? base : base.darker(120));
    p.setBrush(g);
    p.setPen(QPen(hot ? kAccent : base.darker(160), hot ? 1.6 : 1));
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
}

QImage recordButton(bool hot)
{
    QImage img = blank(44, 44);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    buttonFace(p, img.rect(), hot, QColor(0x5A, 0x60, 0x6E));
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? kRecord.lighter(125) : kRecord);
    p.drawEllipse(QRectF(12, 12, 20, 20));
    return img;
}

QImage glyphButton(char glyph, bool hot)
{
    QImage img = blank(34, 34);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    buttonFace(p, img.rect(), hot, QColor(0x5A, 0x60, 0x6E));
    QPen pen(hot ? kAccent.lighter(120) : kGlyph, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case 'c': {  // camera: a still picture
        p.drawRoundedRect(QRectF(8, 12, 18, 12), 2, 2);
        p.drawRect(QRectF(13, 9, 6, 3));
        p.drawEllipse(QPointF(17, 18), 3.5, 3.5);
        break;
    }
    case 'e': {  // pencil
        QPainterPath path;
        path.moveTo(10, 24);
        path.lineTo(11, 20);
        path.lineTo(21, 10);
        path.lineTo(24, 13);
        path.lineTo(14, 23);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(19, 12), QPointF(22, 15));
        break;
    }
    case 'm': {  // envelope
        p.drawRect(QRectF(8, 11, 18, 12));
        p.drawLine(QPointF(8, 11), QPointF(17, 18));
        p.drawLine(QPointF(26, 11), QPointF(17, 18));
        break;
    }
    default: {  // gear
        const QPointF c(17, 17);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(c + QPointF(6 * std::cos(a), 6 * std::sin(a)),
                       c + QPointF(9 * std::cos(a), 9 * std::sin(a)));
        }
        p.drawEllipse(c, 6, 6);
        p.drawEllipse(c, 2.2, 2.2);
        break;
    }
    }
    return img;
}

// Small square buttons on the bar: minimise, close, fold/unfold.
QImage smallButton(int size, char glyph, int state)  // 0 up, 1 hot or pressed
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(state ? kAccent : QColor(0x5D, 0x63, 0x71));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
    QPen pen(state ? kSlateBottom : kGlyph, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const double s = size;
    switch (glyph) {
    case '_':
        p.drawLine(QPointF(s * 0.28, s * 0.68), QPointF(s * 0.72, s * 0.68));
        break;
    case 'x':
        p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
        p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
        break;
    default: {  // a chevron pointing down: unfold the strip
        QPainterPath path;
        path.moveTo(s * 0.28, s * 0.4);
        path.lineTo(s * 0.5, s * 0.62);
        path.lineTo(s * 0.72, s * 0.4);
        p.drawPath(path);
        break;
    }
    }
    return img;
}

// Paging arrows beside the thumbnail boxes (pictures on the panel).
QImage arrow(bool left)
{
    QImage img = opaque(16, 46, kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    QPainterPath path;
    if (left) {
        path.moveTo(11, 15);
        path.lineTo(4, 23);
        path.lineTo(11, 31);
    } else {
        path.moveTo(5, 15);
        path.lineTo(12, 23);
        path.lineTo(5, 31);
    }
    path.closeSubpath();
    p.drawPath(path);
    return img;
}

// Flat buttons under the strip; the program draws their captions.
QImage flatButton(int w, int h, bool hot)
{
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, hot ? QColor(0x6B, 0x72, 0x82) : QColor(0x58, 0x5E, 0x6C));
    g.setColorAt(1, hot ? QColor(0x52, 0x58, 0x66) : QColor(0x44, 0x48, 0x53));
    p.setBrush(g);
    p.setPen(QPen(hot ? kAccent : kPanelDark, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    return img;
}

// A strip of film: stands for a recording in a thumbnail box.
QImage aviIcon()
{
    QImage img = opaque(24, 24, kFuchsia);
    QPainter p(&img);
    p.fillRect(QRect(2, 3, 20, 18), QColor(0x30, 0x34, 0x3E));
    p.fillRect(QRect(6, 6, 12, 12), QColor(0x8F, 0xB8, 0xE8));
    for (int y = 4; y < 20; y += 4) {
        p.fillRect(QRect(3, y, 2, 2), Qt::white);
        p.fillRect(QRect(19, y, 2, 2), Qt::white);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kRecord);
    QPainterPath tri;
    tri.moveTo(10, 8);
    tri.lineTo(16, 12);
    tri.lineTo(10, 16);
    tri.closeSubpath();
    p.drawPath(tri);
    return img;
}

// The preview window's frame: a light title bar (the status text on it is
// black or red) with rounded top corners, and thin silver edges.
QImage titleFill(int w)
{
    QImage img = opaque(w, 29, Qt::white);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 29);
    g.setColorAt(0, kSilverTop);
    g.setColorAt(1, kSilverBottom);
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(kSilverEdge);
    p.drawLine(0, 28, w - 1, 28);
    return img;
}

QImage titleCorner(int w, bool left)
{
    QImage img = titleFill(w);
    {
        QPainter p(&img);
        p.setPen(kSilverEdge);
        if (left)
            p.drawLine(0, 0, 0, 28);
        else
            p.drawLine(w - 1, 0, w - 1, 28);
    }
    const QRectF r(0, 0, w, 29);
    cutOutside(img, left ? roundedRect(r, 8, 0, 0, 0) : roundedRect(r, 0, 8, 0, 0));
    return img;
}

QImage titlePiece()
{
    QImage img = titleFill(173);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Camera mark.
    p.setPen(Qt::NoPen);
    p.setBrush(kSlateBottom);
    p.drawRoundedRect(QRectF(2, 8, 18, 13), 2.5, 2.5);
    p.drawRect(QRectF(7, 5.5, 7, 3));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(11, 14.5), 4, 4);
    p.setBrush(kSlateBottom);
    p.drawEllipse(QPointF(11, 14.5), 1.8, 1.8);
    p.setFont(uiFont(12, true));
    p.setPen(kSlateBottom);
    p.drawText(QRect(26, 0, 140, 28), Qt::AlignLeft | Qt::AlignVCenter, "Grabbet");
    return img;
}

QImage sideEdge(bool left)
{
    QImage img = opaque(15, 8, kSilverBottom);
    QPainter p(&img);
    p.setPen(kSilverEdge);
    p.drawLine(left ? 0 : 14, 0, left ? 0 : 14, 7);
    p.setPen(kSilverEdge.darker(120));
    p.drawLine(left ? 14 : 0, 0, left ? 14 : 0, 7);
    return img;
}

QImage bottomEdge()
{
    QImage img = opaque(8, 14, kSilverBottom);
    QPainter p(&img);
    p.setPen(kSilverEdge.darker(120));
    p.drawLine(0, 0, 7, 0);
    p.setPen(kSilverEdge);
    p.drawLine(0, 13, 7, 13);
    return img;
}

QImage bottomCorner(bool left)
{
    QImage img = opaque(15, 14, kSilverBottom);
    {
        QPainter p(&img);
        p.setPen(kSilverEdge);
        p.drawLine(0, 13, 14, 13);
        p.drawLine(left ? 0 : 14, 0, left ? 0 : 14, 13);
        p.setPen(kSilverEdge.darker(120));
        if (left)
            p.drawLine(14, 0, 14, 0);
        else
            p.drawLine(0, 0, 0, 0);
    }
    const QRectF r(0, 0, 15, 14);
    cutOutside(img, left ? roundedRect(r, 0, 0, 0, 3) : roundedRect(r, 0, 0, 3, 0));
    return img;
}

QImage titleButton(int w, char glyph)
{
    QImage img = opaque(w, 14, kSilverBottom);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 14);
    g.setColorAt(0, kSilverTop);
    g.setColorAt(1, kSilverBottom);
    p.setBrush(g);
    p.setPen(QPen(kSilverEdge, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, 13), 2.5, 2.5);
    QPen pen(kSlateBottom, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double cx = w / 2.0;
    if (glyph == '_') {
        p.drawLine(QPointF(cx - 3.5, 9.5), QPointF(cx + 3.5, 9.5));
    } else {
        p.drawLine(QPointF(cx - 3.5, 3.5), QPointF(cx + 3.5, 10.5));
        p.drawLine(QPointF(cx + 3.5, 3.5), QPointF(cx - 3.5, 10.5));
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    const zib::picgen::Embedding embedding{"zib_capture_picgen", "capture/pictures.h", "zib::capture::picture_data",
                                           "capture_pictures.cpp"};
    return zib::picgen::run(argc, argv, embedding, [] {
        return std::vector<Picture>{
            {"back", back()},
            {"capture_up", recordButton(false)},
            {"capture_hot", recordButton(true)},
            {"snapshot_up", glyphButton('c', false)},
            {"snapshot_hot", glyphButton('c', true)},
            {"edit_up", glyphButton('e', false)},
            {"edit_hot", glyphButton('e', true)},
            {"mail_up", glyphButton('m', false)},
            {"mail_hot", glyphButton('m', true)},
            {"config_up", glyphButton('g', false)},
            {"config_hot", glyphButton('g', true)},
            {"minimize_up", smallButton(16, '_', 0)},
            {"minimize_down", smallButton(16, '_', 1)},
            {"close_up", smallButton(16, 'x', 0)},
            {"close_down", smallButton(16, 'x', 1)},
            {"expand_up", smallButton(22, 'v', 0)},
            {"expand_hot", smallButton(22, 'v', 1)},
            {"prev", arrow(true)},
            {"next", arrow(false)},
            {"flat_up", flatButton(80, 22, false)},
            {"flat_hot", flatButton(80, 22, true)},
            {"avi", aviIcon()},
            {"view_lt", titleCorner(15, true)},
            {"view_title", titlePiece()},
            {"view_t", titleFill(8)},
            {"view_rt", titleCorner(46, false)},
            {"view_left", sideEdge(true)},
            {"view_right", sideEdge(false)},
            {"view_bottom", bottomEdge()},
            {"view_lb", bottomCorner(true)},
            {"view_rb", bottomCorner(false)},
            {"view_minimize", titleButton(15, '_')},
            {"view_close", titleButton(16, 'x')},
        };
    });
}
