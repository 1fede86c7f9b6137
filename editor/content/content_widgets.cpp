/*
 * Building blocks the content dialogs share. BitmapBox paints a bitmap it refers to but does not
 * own, and PictureBox paints its own copy stretched over the box and calls back on a click.
 * makeConnectingNotice puts a white panel with two labels over a shop browser; a small event
 * filter keeps the panel centred whenever the browser's panel is resized, and the browser's
 * loadFinished signal hides it. The two painted pictures are drawn with QPainter into an ARGB32
 * QImage that is then turned into a Bitmap32. The built-in border files are read from Qt
 * resources, with an empty result for a bad number or a missing file.
 */
#include "editor/content/content_widgets.h"

#include "editor/content/shop_browser.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace zib {

// Only a reference is stored, so the bitmap must live at least as long as the box. Changes to it
// appear at the next repaint; the owner calls update() to trigger one.
BitmapBox::BitmapBox(QWidget* parent, const Bitmap32& bitmap) : QWidget(parent), bitmap_(bitmap) {}

void BitmapBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole box is filled first, so any area the bitmap does not cover shows the panel colour.
    // The bitmap itself is drawn unscaled and is clipped when it is larger than the box.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!bitmap_.empty())
        p.drawImage(QPoint(0, 0), bitmap_.constView());
}

PictureBox::PictureBox(QWidget* parent, std::function<void()> clicked) : QWidget(parent)
{
    // The hand cursor is set even when there is no callback; the click is only wired when a
    // callback is given.
    setCursor(Qt::PointingHandCursor);
    if (clicked)
        onClick(this, std::move(clicked));
}

void PictureBox::setPicture(const Bitmap32& picture)
{
    picture_ = picture;
    // Schedules a repaint so the new picture shows.
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (picture_.empty()) {
        // A box with no picture is plain mid grey.
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        return;
    }
    // Stretched over the client rectangle, nearest pixel.
    p.drawImage(rect(), picture_.constView());
}

namespace {

// Keeps the notice in the middle of its panel, whatever the panel's size.
class NoticeCentring : public QObject {
public:
    // The notice is the QObject parent, so the filter is deleted together with the notice. The
    // filter watches the notice's parent, because resizing that panel is what moves the centre.
    explicit NoticeCentring(QWidget* notice) : QObject(notice), notice_(notice)
    {
        notice->parentWidget()->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            place();
        // Returning false lets the resize event still reach the panel.
        return false;
    }

private:
    void place()
    {
        const QSize room = notice_->parentWidget()->size();
        // The notice is 220 wide but never wider than the panel minus 16. For a 500-wide panel w
        // is 220 and x is 140. For a 200-wide panel w is 184 and x is 8.
        const int w = std::min(220, room.width() - 16);
        notice_->setGeometry((room.width() - w) / 2, (room.height() - 64) / 2, w, 64);
        // Raising keeps the notice above its sibling widgets, such as the browser's widget.
        notice_->raise();
    }

    QWidget* notice_;
};

}  // namespace

QWidget* makeConnectingNotice(QWidget* browserPanel, ShopBrowser& browser)
{
    // The empty rectangle is only a starting value; NoticeCentring sets the real geometry.
    QWidget* notice = makePanel(browserPanel, "pnlTipOpen", QRect(), Qt::white);
    notice->setStyleSheet(QStringLiteral("#pnlTipOpen { border: 1px solid rgb(200, 200, 200); }"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(12, 10, 12, 10);
    for (const char* text : {"서버에 접속중입니다.", "잠시만 기다리십시오."}) {
        auto* l = new QLabel(QString::fromUtf8(text), notice);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    // Nothing keeps this pointer; the notice owns the object as its QObject parent.
    new NoticeCentring(notice);
    // The page (or the browser's own page about a failure) is there.
    QObject::connect(&browser, &ShopBrowser::loadFinished, notice, &QWidget::hide);
    return notice;
}

Bitmap32 sampleVideoFrame()
{
    constexpr int w = 400, h = 300;
    // Layers are painted back to front, in this order: sky, sun, distant hills, sea, reflection
    // bars, then shore. Each layer covers part of the ones before it.
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient ends at 0.62 × 300 = 186, which is the y where the sea begins.
    QLinearGradient sky(0, 0, 0, h * 0.62);
    sky.setColorAt(0, QColor(58, 112, 190));
    sky.setColorAt(1, QColor(250, 196, 140));
    p.fillRect(QRectF(0, 0, w, h), sky);
    QRadialGradient sun(QPointF(292, 150), 70);
    sun.setColorAt(0, QColor(255, 246, 210));
    sun.setColorAt(0.35, QColor(255, 214, 120));
    sun.setColorAt(1, QColor(255, 214, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(292, 150), 70, 70);
    QPainterPath far;
    far.moveTo(0, 182);
    far.cubicTo(60, 130, 120, 150, 170, 168);
    far.cubicTo(220, 120, 300, 140, 400, 172);
    far.lineTo(400, 300);
    far.lineTo(0, 300);
    p.setBrush(QColor(92, 108, 150));
    p.drawPath(far);
    QLinearGradient sea(0, 186, 0, h);
    sea.setColorAt(0, QColor(86, 138, 176));
    sea.setColorAt(1, QColor(28, 60, 96));
    p.setBrush(sea);
    p.drawRect(QRectF(0, 186, w, h - 186));
    // Alpha 150 lets the sea show through the bars. Each bar is 4 pixels further left, 12 lower
    // and 8 wider than the one above it; bar 6 is at x 238, y 264, width 108.
    p.setBrush(QColor(255, 226, 170, 150));
    for (int i = 0; i < 7; ++i)
        p.drawRoundedRect(QRectF(262 - i * 4, 192 + i * 12, 60 + i * 8, 3), 1.5, 1.5);
    QPainterPath shore;
    shore.moveTo(0, 250);
    shore.cubicTo(90, 232, 150, 262, 230, 300);
    shore.lineTo(0, 300);
    p.setBrush(QColor(38, 44, 40));
    p.drawPath(shore);
    // Painting is ended before the image is converted.
    p.end();
    return Bitmap32::fromImage(img);
}

Bitmap32 downloadBanner(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32);
    // Starting from transparent keeps the corners outside the rounded rectangle transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border pen on pixel centres, inside the image.
    const QRectF r(0.5, 0.5, width - 1.0, height - 1.0);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(255, 168, 76));
    g.setColorAt(1, QColor(226, 110, 30));
    p.setPen(QPen(QColor(190, 90, 20), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    // A down arrow into a tray.
    const double cx = height * 0.55, cy = height / 2.0, s = height * 0.28;
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(cx, cy - s), QPointF(cx, cy + s * 0.45));
    p.drawPolyline(QPolygonF({QPointF(cx - s * 0.5, cy), QPointF(cx, cy + s * 0.5), QPointF(cx + s * 0.5, cy)}));
    p.drawPolyline(QPolygonF({QPointF(cx - s * 0.9, cy + s * 0.55), QPointF(cx - s * 0.9, cy + s),
                              QPointF(cx + s * 0.9, cy + s), QPointF(cx + s * 0.9, cy + s * 0.55)}));
    QFont f("Tahoma");
    f.setBold(true);
    // The font is two fifths of the height, never under 10 pixels; at height 40 it is 16.
    f.setPixelSize(std::max(10, height * 2 / 5));
    p.setFont(f);
    p.setPen(Qt::white);
    // The text starts right of the arrow at 1.1 × height (44 at height 40) and is given width
    // minus 1.2 × height.
    p.drawText(QRectF(height * 1.1, 0, width - height * 1.2, height), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("DOWNLOAD"));
    p.end();
    return Bitmap32::fromImage(img);
}

namespace {
QByteArray builtinResource(int n, const char* suffix)
{
    // The range check keeps the resource path within BORDER1 to BORDER8.
    if (n < 1 || n > kBuiltinBorderCount)
        return {};
    QFile f(QStringLiteral(":/borders/BORDER%1_%2").arg(n).arg(QLatin1String(suffix)));
    // A missing resource gives the same empty result as a bad number.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
}  // namespace

// The number runs from 1 to 8; the result is the raw bytes of the BMP file.
QByteArray builtinBorderPreview(int n) { return builtinResource(n, "P.bmp"); }
// The number runs from 1 to 8; the result is the raw bytes of the content image body.
QByteArray builtinBorderContent(int n) { return builtinResource(n, "D.zimg"); }

}  // namespace zib
