// Paints the pictures of the skinned windows (caption strip, frame edges,
// frame buttons, push buttons) in the suite's own look, writes each as PNG
// into the output folder and also as a C++ source that embeds the PNG bytes.
//
// The look: a dark slate caption with a soft vertical gradient, thin slate
// frame edges, light glyph buttons, and rounded push buttons with an orange
// accent when pressed, matching the progress gauge's colours.
//
// usage: zib_skingen <output folder>
#include "tools/picture_gen/picture_gen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

using zib::picgen::blank;
using zib::picgen::Picture;

const QColor kSlateTop(0x4A, 0x50, 0x5E);
const QColor kSlateBottom(0x33, 0x37, 0x42);
const QColor kEdge(0x46, 0x4A, 0x55);
const QColor kAccent(0xFF, 0x9D, 0x14);
const QColor kAccentDark(0xA3, 0x3A, 0x00);
const QColor kGlyph(0xE8, 0xEA, 0xEF);

void captionGradient(QPainter& p, int w, int h)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kSlateTop);
    g.setColorAt(1, kSlateBottom);
    p.fillRect(0, 0, w, h, g);
    p.setPen(QColor(255, 255, 255, 40));
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(kEdge.darker(130));
    p.drawLine(0, h - 1, w - 1, h - 1);
}

QImage caption()
{
    QImage img = blank(234, 31);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    captionGradient(p, img.width(), img.height());
    // Mark: an orange film frame with a play triangle.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(9, 7, 22, 17), 3, 3);
    p.setBrush(kSlateBottom);
    QPainterPath tri;
    tri.moveTo(17, 11);
    tri.lineTo(25, 15.5);
    tri.lineTo(17, 20);
    tri.closeSubpath();
    p.drawPath(tri);
    p.setFont(zib::picgen::uiFont(13, true));
    p.setPen(kGlyph);
    p.drawText(QRect(40, 0, 190, 31), Qt::AlignVCenter | Qt::AlignLeft, "Kinemark");
    return img;
}

QImage topFrame()
{
    QImage img = blank(8, 31);
    QPainter p(&img);
    captionGradient(p, img.width(), img.height());
    return img;
}

QImage edge(int w, int h)
{
    QImage img = blank(w, h);
    QPainter p(&img);
    p.fillRect(img.rect(), kSlateBottom);
    p.setPen(kEdge.darker(140));
    if (w < h) {
        p.drawLine(0, 0, 0, h - 1);
        p.drawLine(w - 1, 0, w - 1, h - 1);
    } else {
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
    return img;
}

// 12 x 11 frame buttons: a glyph on the caption colour, pressed = accent.
QImage frameButton(char glyph, bool down)
{
    QImage img = blank(12, 11);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? kAccent : QColor(0x5D, 0x63, 0x71));
    p.drawRoundedRect(QRectF(0.5, 0.5, 11, 10), 2, 2);
    QPen pen(down ? kSlateBottom : kGlyph, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case '_':
        p.drawLine(QPointF(3.5, 7.5), QPointF(8.5, 7.5));
        break;
    case 'o':
        p.drawRect(QRectF(3.5, 2.5, 5, 5.5));
        break;
    default:
        p.drawLine(QPointF(3.5, 2.5), QPointF(8.5, 8));
        p.drawLine(QPointF(8.5, 2.5), QPointF(3.5, 8));
        break;
    }
    return img;
}

// Push button pictures (caption drawn by the button itself).
QImage pushButton(int w, int h, int kind)  // 0 up, 1 down, 2 hover, 3 disabled
{
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    QColor top, bottom, border;
    switch (kind) {
    case 1:
        top = kAccent;
        bottom = kAccent.darker(115);
        border = kAccentDark;
        break;
    case 2:
        top = QColor(0x6B, 0x72, 0x82);
        bottom = QColor(0x52, 0x58, 0x66);
        border = kAccent;
        break;
    case 3:
        top = QColor(0xB8, 0xBB, 0xC2);
        bottom = QColor(0xA6, 0xA9, 0xB0);
        border = QColor(0x9A, 0x9D, 0xA4);
        break;
    default:
        top = QColor(0x5D, 0x63, 0x71);
        bottom = QColor(0x46, 0x4A, 0x55);
        border = QColor(0x33, 0x37, 0x42);
        break;
    }
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    const zib::picgen::Embedding embedding{"zib_skingen", "controls/skin.h", "zib::skin_data", "skin_data.cpp"};
    return zib::picgen::run(argc, argv, embedding, [] {
        return std::vector<Picture>{
            {"caption", caption()},
            {"top_frame", topFrame()},
            {"left_frame", edge(5, 8)},
            {"right_frame", edge(5, 8)},
            {"bottom_frame", edge(8, 5)},
            {"btn_min_up", frameButton('_', false)},
            {"btn_min_down", frameButton('_', true)},
            {"btn_max_up", frameButton('o', false)},
            {"btn_max_down", frameButton('o', true)},
            {"btn_close_up", frameButton('x', false)},
            {"btn_close_down", frameButton('x', true)},
            {"push_up", pushButton(96, 28, 0)},
            {"push_down", pushButton(96, 28, 1)},
            {"push_hover", pushButton(96, 28, 2)},
            {"push_disable", pushButton(96, 28, 3)},
        };
    });
}
