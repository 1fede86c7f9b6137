/*
 * Draws the editor's own widget pictures with QPainter onto transparent premultiplied-ARGB images.
 * These are a three-state gradient button, a pill-shaped service label, the video list's title bar
 * and its empty-list hint, and the list/grid view toggle. Each function except fileListTip starts
 * from blank(), and every one calls prepare(), so all drawing is antialiased. Colours come from
 * the palette namespace plus a few fixed greys, and captions use one Korean font at a size chosen
 * per picture.
 */
#include "editor/ui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zib {

using namespace palette;

namespace {

QImage blank(int w, int h)
{
    // Filled transparent, so the areas outside rounded corners stay see-through.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

}  // namespace

QFont koreanFont(int pixelSize, bool bold)
{
    // The family is chosen by name; when it is not installed, Qt substitutes another font.
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QImage roundedButtonPicture(const QString& caption, int width, int height, int state)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    prepare(p);
    QLinearGradient g(0, 0, 0, height);
    QColor border, text = QColor(0xEE, 0xF0, 0xF4);
    // State 1 is accent-coloured with dark text, state 2 is a lighter grey with an accent border,
    // and any other value gives the plain slate look.
    if (state == 1) {
        g.setColorAt(0, kAccent);
        g.setColorAt(1, kAccent.darker(115));
        border = kAccentDark;
        text = kSlateDark;
    } else if (state == 2) {
        g.setColorAt(0, QColor(0x6B, 0x72, 0x82));
        g.setColorAt(1, QColor(0x52, 0x58, 0x66));
        border = kAccent;
    } else {
        g.setColorAt(0, kSlateLight);
        g.setColorAt(1, kSlate);
        border = kSlateDark;
    }
    p.setBrush(g);
    p.setPen(QPen(border, 1));
    // Offset by half a pixel and one pixel smaller, so the 1-pixel border falls on whole pixels
    // and is not cut off at the right and bottom.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    p.setPen(text);
    // Text about half the height, never below 10 pixels: height 24 gives 11, while height 18 gives
    // 10 through the minimum.
    p.setFont(koreanFont(std::max(10, height / 2 - 1), true));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, caption);
    return img;
}

QImage servicePicture(bool hot)
{
    QImage img = blank(96, 19);
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(hot ? kAccent : kAccentDark, 1));
    p.setBrush(hot ? kAccent : QColor(0x5D, 0x45, 0x2A));
    // A corner radius of 9, half of the 18-pixel height, gives fully round ends.
    p.drawRoundedRect(QRectF(0.5, 0.5, 95, 18), 9, 9);
    p.setPen(hot ? kSlateDark : QColor(0xFF, 0xD2, 0x8A));
    p.setFont(koreanFont(11, true));
    p.drawText(QRect(0, 0, 96, 19), Qt::AlignCenter, QStringLiteral("룸브룩 서비스"));
    return img;
}

QImage fileListTitle(int width, int height)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    prepare(p);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x4A, 0x50, 0x5E));
    g.setColorAt(1, kSlateDark);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // A 10-pixel square centred vertically at x = 8; the title starts at x = 26, to the right of
    // it.
    p.drawRoundedRect(QRectF(8, height / 2.0 - 5, 10, 10), 2, 2);
    p.setPen(QColor(0xE8, 0xEA, 0xEF));
    p.setFont(koreanFont(12, true));
    p.drawText(QRect(26, 0, width - 30, height), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("동영상 목록"));
    return img;
}

QImage fileListTip(int width, int height)
{
    // Opaque white, unlike the other pictures, because it fills the whole empty list.
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    prepare(p);
    // A film frame with an arrow into it.
    const QRectF frame(width / 2.0 - 34, 24, 68, 50);
    p.setPen(QPen(QColor(0xC4, 0xC8, 0xD0), 2));
    p.setBrush(QColor(0xF4, 0xF5, 0xF7));
    p.drawRoundedRect(frame, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC4, 0xC8, 0xD0));
    // Five sprocket holes along the top and bottom, 12 pixels apart, starting 6 pixels in from the
    // frame's left edge.
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(frame.left() + 6 + i * 12, frame.top() + 4, 6, 5));
        p.drawRect(QRectF(frame.left() + 6 + i * 12, frame.bottom() - 9, 6, 5));
    }
    p.setBrush(kAccent);
    QPainterPath tri;
    // A play triangle around the frame's centre, from 8 pixels left to 12 pixels right and 20
    // pixels tall.
    tri.moveTo(frame.center() + QPointF(-8, -10));
    tri.lineTo(frame.center() + QPointF(12, 0));
    tri.lineTo(frame.center() + QPointF(-8, 10));
    tri.closeSubpath();
    p.drawPath(tri);

    p.setPen(kText);
    p.setFont(koreanFont(13, true));
    p.drawText(QRect(0, 86, width, 20), Qt::AlignCenter, QStringLiteral("편집할 동영상을 불러오세요"));
    p.setPen(QColor(0x70, 0x74, 0x7C));
    p.setFont(koreanFont(11));
    // Word-wrapped body text below the title, with 8-pixel side margins, filling the rest of the
    // height.
    p.drawText(QRect(8, 110, width - 16, height - 114), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("\"열기\" 버튼을 누르거나 다른 프로그램에서 동영상 파일을 보내면 이 목록에 "
                              "들어옵니다. 목록의 동영상을 누르면 오른쪽 플레이어에서 재생됩니다."));
    return img;
}

QImage viewButtonPicture(bool list, int state)
{
    QImage img = blank(22, 20);
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(state == 1 ? kAccentDark : kSlateDark, 1));
    p.setBrush(state == 1 ? kAccent : state == 2 ? QColor(0x6B, 0x72, 0x82) : kSlateLight);
    p.drawRoundedRect(QRectF(0.5, 0.5, 21, 19), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(state == 1 ? kSlateDark : QColor(0xE8, 0xEA, 0xEF));
    // The list icon is three rows of a dot and a bar, 4 pixels apart; the other icon is a 2 × 2
    // grid of 5-pixel squares.
    if (list) {
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(5, 5 + i * 4, 2, 2));
            p.drawRect(QRectF(9, 5 + i * 4, 8, 2));
        }
    } else {
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(5 + (i % 2) * 7, 4 + (i / 2) * 6, 5, 5));
    }
    return img;
}

}  // namespace zib
