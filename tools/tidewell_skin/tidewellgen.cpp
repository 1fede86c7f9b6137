// Paints the pictures of the updater Tidewell in the suite's own look (the
// window's background, its picture buttons, the picture scroll bar's
// arrows, thumb and track, the file tree's icons and the side panel),
// writes each as PNG into the output folder and also as a C++ source that
// embeds the PNG bytes.
//
// usage: zib_tidewellgen <output folder>
#include "tools/picture_gen/picture_gen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

using zib::picgen::blank;
using zib::picgen::Picture;
using zib::picgen::uiFont;

const QColor kNight(0x10, 0x14, 0x1C);
const QColor kSlate(0x2A, 0x31, 0x3E);
const QColor kSlateLight(0x3C, 0x45, 0x55);
const QColor kPaper(0xE9, 0xEC, 0xF1);
const QColor kPaperDark(0xC9, 0xCE, 0xD8);
const QColor kSea(0x1F, 0xB5, 0xC8);
const QColor kSeaDark(0x0E, 0x6E, 0x7D);
const QColor kAccent(0xFF, 0x9D, 0x14);
const QColor kGlyph(0xE8, 0xEA, 0xEF);

// The updater's mark: a wave over a down arrow.
void mark(QPainter& p, QPointF at, double size)
{
    p.save();
    p.translate(at);
    p.scale(size / 20.0, size / 20.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kSea);
    p.drawEllipse(QRectF(0, 0, 20, 20));
    QPen pen(kNight, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(4, 8);
    wave.cubicTo(6.5, 5, 8.5, 11, 10, 8);
    wave.cubicTo(11.5, 5, 13.5, 11, 16, 8);
    p.drawPath(wave);
    p.drawLine(QPointF(10, 10.5), QPointF(10, 16));
    p.drawLine(QPointF(7.5, 13.5), QPointF(10, 16));
    p.drawLine(QPointF(12.5, 13.5), QPointF(10, 16));
    p.restore();
}

void sunkenBox(QPainter& p, const QRectF& r, QColor fill)
{
    p.setPen(QPen(QColor(0x06, 0x08, 0x0C), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// The whole window: caption strip, the working column at the left and the
// place of the side panel at the right.
QImage background()
{
    QImage img = blank(483, 344, kNight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Caption.
    QLinearGradient cap(0, 0, 0, 25);
    cap.setColorAt(0, kSlateLight);
    cap.setColorAt(1, kSlate);
    p.fillRect(QRect(0, 0, 272, 25), cap);
    p.setPen(QColor(255, 255, 255, 40));
    p.drawLine(0, 0, 271, 0);
    mark(p, QPointF(7, 4), 17);
    p.setFont(uiFont(12, true));
    p.setPen(kGlyph);
    p.drawText(QRect(30, 0, 200, 25), Qt::AlignVCenter | Qt::AlignLeft, "Tidewell");
    // Column below the caption.
    QLinearGradient body(0, 25, 0, 344);
    body.setColorAt(0, QColor(0x1A, 0x20, 0x2B));
    body.setColorAt(1, kNight);
    p.fillRect(QRect(0, 25, 272, 319), body);
    // The status strip behind lblInfo (light, so that its grey text reads).
    sunkenBox(p, QRectF(10, 31, 252, 21), kPaper);
    // Tree and its scroll bar.
    sunkenBox(p, QRectF(10, 55, 252, 137), Qt::white);
    // Description.
    sunkenBox(p, QRectF(10, 197, 230, 66), kPaperDark);
    // Progress grooves.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x05, 0x06, 0x09));
    p.drawRect(QRectF(11, 271, 187, 6));
    p.drawRect(QRectF(11, 281, 187, 8));
    p.setPen(QColor(0x6B, 0x74, 0x84));
    p.setFont(uiFont(9));
    // A thin line above the time.
    p.setPen(QColor(255, 255, 255, 28));
    p.drawLine(12, 296, 259, 296);
    // The edge between the column and the side panel.
    p.setPen(QColor(0x05, 0x06, 0x09));
    p.drawLine(271, 0, 271, 343);
    return img;
}

// The side panel: the suite's name over a sea of soft waves.
QImage side()
{
    QImage img = blank(211, 344, kNight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 344);
    sky.setColorAt(0, QColor(0x14, 0x2A, 0x3A));
    sky.setColorAt(0.55, QColor(0x0F, 0x4C, 0x5C));
    sky.setColorAt(1, QColor(0x08, 0x1A, 0x24));
    p.fillRect(img.rect(), sky);
    QRadialGradient glow(150, 70, 90);
    glow.setColorAt(0, QColor(0xFF, 0xD2, 0x8A, 150));
    glow.setColorAt(1, QColor(0xFF, 0xD2, 0x8A, 0));
    p.fillRect(img.rect(), glow);
    for (int i = 0; i < 6; ++i) {
        QPainterPath wave;
        const double y = 190 + i * 26;
        wave.moveTo(-10, y);
        for (int x = -10; x <= 221; x += 4)
            wave.lineTo(x, y + 6 * std::sin((x + i * 23) / 18.0));
        wave.lineTo(221, 344);
        wave.lineTo(-10, 344);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0xB5, 0xC8, 30 + i * 12));
        p.drawPath(wave);
    }
    mark(p, QPointF(20, 34), 40);
    p.setFont(uiFont(20, true));
    p.setPen(kGlyph);
    p.drawText(QRect(70, 34, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, "Tidewell");
    p.setFont(uiFont(10));
    p.setPen(QColor(0xB8, 0xD8, 0xE0));
    p.drawText(QRect(70, 57, 140, 16), Qt::AlignLeft | Qt::AlignVCenter, "LB Video Suite");
    return img;
}

// A small square button: kind 0 up, 1 down, 2 hover, 3 disabled.
QImage squareButton(int w, int h, int kind, char glyph)
{
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kind == 1 ? kAccent : kind == 2 ? QColor(0x55, 0x60, 0x72) : kind == 3 ? QColor(0x33, 0x38, 0x42)
                                                                                            : kSlateLight;
    p.setPen(QPen(QColor(0x08, 0x0A, 0x0F), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    QPen pen(kind == 1 ? kNight : kind == 3 ? QColor(0x6A, 0x70, 0x7C) : kGlyph, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const double cx = w / 2.0, cy = h / 2.0;
    switch (glyph) {
    case '_':
        p.drawLine(QPointF(cx - 3.5, cy + 2.5), QPointF(cx + 3.5, cy + 2.5));
        break;
    case '^':
        p.drawLine(QPointF(cx - 4, cy + 2), QPointF(cx, cy - 2));
        p.drawLine(QPointF(cx, cy - 2), QPointF(cx + 4, cy + 2));
        break;
    case 'v':
        p.drawLine(QPointF(cx - 4, cy - 2), QPointF(cx, cy + 2));
        p.drawLine(QPointF(cx, cy + 2), QPointF(cx + 4, cy - 2));
        break;
    default:
        p.drawLine(QPointF(cx - 3, cy - 3), QPointF(cx + 3, cy + 3));
        p.drawLine(QPointF(cx + 3, cy - 3), QPointF(cx - 3, cy + 3));
        break;
    }
    return img;
}

// Five frames of a scroll bar arrow, 11 x 16 each: normal, pressed, hover,
// hover and pressed, disabled.
QImage arrowStrip(bool up)
{
    QImage img = blank(55, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 5; ++k) {
        const QColor fill = k == 4 ? QColor(0xD6, 0xDA, 0xE1) : (k == 1 || k == 3) ? kSeaDark : k == 2 ? kSea : kSlateLight;
        const QRectF r(k * 11 + 0.5, 0.5, 10, 15);
        p.setPen(QPen(k == 4 ? kPaperDark : QColor(0x08, 0x0A, 0x0F), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 2, 2);
        QPainterPath tri;
        const double cx = k * 11 + 5.5, cy = 8;
        if (up) {
            tri.moveTo(cx - 3, cy + 2);
            tri.lineTo(cx + 3, cy + 2);
            tri.lineTo(cx, cy - 2.5);
        } else {
            tri.moveTo(cx - 3, cy - 2);
            tri.lineTo(cx + 3, cy - 2);
            tri.lineTo(cx, cy + 2.5);
        }
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(k == 4 ? QColor(0xAA, 0xB0, 0xBA) : kGlyph);
        p.drawPath(tri);
    }
    return img;
}

// Two frames of the thumb, 11 x 42 each: normal, hover.
QImage thumbStrip()
{
    QImage img = blank(22, 42);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 2; ++k) {
        QLinearGradient g(k * 11, 0, k * 11 + 11, 0);
        g.setColorAt(0, k ? kSea : QColor(0x5A, 0x66, 0x78));
        g.setColorAt(1, k ? kSeaDark : kSlate);
        p.setPen(QPen(QColor(0x08, 0x0A, 0x0F), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(k * 11 + 0.5, 0.5, 10, 41), 3, 3);
        p.setPen(QColor(255, 255, 255, 90));
        for (int y = 17; y <= 25; y += 4)
            p.drawLine(QPointF(k * 11 + 3, y), QPointF(k * 11 + 8, y));
    }
    return img;
}

// The track, drawn as nine slices with a bevel of 3.
QImage track()
{
    QImage img = blank(14, 40, kPaper);
    QPainter p(&img);
    p.setPen(kPaperDark);
    p.drawRect(0, 0, 13, 39);
    p.setPen(QColor(0xD8, 0xDC, 0xE3));
    p.drawLine(6, 3, 6, 36);
    return img;
}

// Tree icons, 16 x 16: the product, a file, the file being worked on.
QImage treeIcon(int kind)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {
        mark(p, QPointF(1, 1), 14);
        return img;
    }
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(kind == 2 ? kSeaDark : QColor(0x6A, 0x73, 0x82), 1));
    p.setBrush(kind == 2 ? QColor(0xD5, 0xF4, 0xF8) : Qt::white);
    p.drawPath(page);
    p.setPen(kind == 2 ? kSea : QColor(0xB0, 0xB7, 0xC3));
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    const zib::picgen::Embedding embedding{"zib_tidewellgen", "updater/tidewell_skin.h", "zib::tidewell_skin_data",
                                           "tidewell_skin_data.cpp"};
    return zib::picgen::run(argc, argv, embedding, [] {
        return std::vector<Picture>{
            {"back", background()},
            {"side", side()},
            {"min_up", squareButton(16, 14, 0, '_')},
            {"min_down", squareButton(16, 14, 1, '_')},
            {"min_hover", squareButton(16, 14, 2, '_')},
            {"memo_up_up", squareButton(18, 31, 0, '^')},
            {"memo_up_down", squareButton(18, 31, 1, '^')},
            {"memo_up_hover", squareButton(18, 31, 2, '^')},
            {"memo_up_disable", squareButton(18, 31, 3, '^')},
            {"memo_down_up", squareButton(18, 31, 0, 'v')},
            {"memo_down_down", squareButton(18, 31, 1, 'v')},
            {"memo_down_hover", squareButton(18, 31, 2, 'v')},
            {"memo_down_disable", squareButton(18, 31, 3, 'v')},
            {"quit_up", squareButton(16, 14, 0, 'x')},
            {"quit_down", squareButton(16, 14, 1, 'x')},
            {"quit_hover", squareButton(16, 14, 2, 'x')},
            {"quit_disable", squareButton(16, 14, 3, 'x')},
            {"sb_up", arrowStrip(true)},
            {"sb_down", arrowStrip(false)},
            {"sb_thumb", thumbStrip()},
            {"sb_track", track()},
            {"tree_root", treeIcon(0)},
            {"tree_file", treeIcon(1)},
            {"tree_file_selected", treeIcon(2)},
        };
    });
}
